/*
 * Opens scripts against a simulated desktop and a virtual main loop, with real files in a
 * temporary folder. Each test gets its own runtime folder through XDG_RUNTIME_DIR and a freshly
 * reset desktop, on which Terminal is missing until the test installs it.
 */
#include "kit/dev/shell/shell_command_terminal.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/desktop/desktop.h"
#include "platform/foundation/virtual_main_loop.h"

namespace pellucor::kit {
namespace {

class ShellCommandTerminalOpenTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so this must be a writable array.
        char pattern[] = "/tmp/terminal-test-XXXXXX";
        runtime = ::mkdtemp(pattern);
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        world = &platform::Desktop::reset();
        command.name = "Build";
        command.folder = "/tmp";
        command.command = "make";
    }
    void TearDown() override {
        ::unsetenv("XDG_RUNTIME_DIR");
        std::filesystem::remove_all(runtime);
    }
    // Spelled out instead of calling `ShellCommandTerminal::folder`, so a change of the path shows
    // up.
    std::string folder() const { return runtime + "/Pellucor Commands"; }

    platform::VirtualMainLoop loop;
    std::string runtime;
    platform::Desktop* world = nullptr;
    ShellCommand command;
};

TEST_F(ShellCommandTerminalOpenTest, WritesTheScriptAsksTerminalAndRemovesItLater) {
    world->installApplication(ShellCommandTerminal::bundleIdentifier, "/System/Applications/Utilities/Terminal.app");
    ASSERT_TRUE(ShellCommandTerminal::open(command));
    ASSERT_EQ(world->openedFiles().size(), 1u);
    const auto& asked = world->openedFiles()[0];
    EXPECT_EQ(asked.application, "/System/Applications/Utilities/Terminal.app");
    EXPECT_TRUE(asked.activates);
    ASSERT_EQ(asked.files.size(), 1u);
    const std::string file = asked.files[0];
    EXPECT_TRUE(file.starts_with(folder() + "/"));
    EXPECT_TRUE(file.ends_with(".command"));
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(folder().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    std::stringstream text;
    text << std::ifstream(file).rdbuf();
    EXPECT_EQ(text.str(), ShellCommandTerminal::script(command));
    // A single entry shows that the temporary file was renamed and not left beside the script.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder()), {}), 1);  // nothing left aside

    // `removalDelay` is 120: at 119 s the script is still there, and one second more removes it.
    loop.advance(119);
    EXPECT_TRUE(std::filesystem::exists(file));
    loop.advance(1);
    EXPECT_FALSE(std::filesystem::exists(file));
    // The timer deletes only the script; the folder itself goes here.
    ShellCommandTerminal::removeFiles();
    EXPECT_FALSE(std::filesystem::exists(folder()));
}

TEST_F(ShellCommandTerminalOpenTest, RefusesWithoutTerminalOrAPrivateFolder) {
    EXPECT_FALSE(ShellCommandTerminal::open(command));
    // Terminal is looked up before anything is made on disk.
    EXPECT_FALSE(std::filesystem::exists(folder()));

    world->installApplication(ShellCommandTerminal::bundleIdentifier, "/Applications/Terminal.app");
    const std::string elsewhere = runtime + "/elsewhere";
    std::filesystem::create_directory(elsewhere);
    ::chmod(elsewhere.c_str(), 0700);
    std::filesystem::create_directory_symlink(elsewhere, folder());
    EXPECT_FALSE(ShellCommandTerminal::open(command));  // a link, even to a folder of ours
    // Removes the link and not its target, making room for a real folder.
    std::filesystem::remove(folder());

    std::filesystem::create_directory(folder());
    ::chmod(folder().c_str(), 0755);
    // An existing folder with a wider mode is refused, not corrected.
    EXPECT_FALSE(ShellCommandTerminal::open(command));
    // Holds for all three refusals: Terminal was asked nothing, and no partial script stayed
    // behind.
    EXPECT_TRUE(world->openedFiles().empty());
    EXPECT_TRUE(std::filesystem::is_empty(folder()));
}

TEST_F(ShellCommandTerminalOpenTest, WithoutARuntimeFolderItUsesOurCacheFolder) {
    ::unsetenv("XDG_RUNTIME_DIR");
    ::setenv("XDG_CACHE_HOME", (runtime + "/cache").c_str(), 1);
    // The cache folder lies inside `runtime`, so TearDown removes what this call creates.
    EXPECT_EQ(ShellCommandTerminal::folder(), runtime + "/cache/pellucor/Pellucor Commands");
    ::unsetenv("XDG_CACHE_HOME");
}

}  // namespace
}  // namespace pellucor::kit
