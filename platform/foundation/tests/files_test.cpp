/*
 * Checks the file helpers against real files in a temporary folder made for each test: atomic
 * writes, bounded reads, moves that never replace, lock files, removal of leftover temporary
 * files, and finding the home folder. Failures are compared by errno value, since callers tell the
 * cases apart by it. Several tests also look at what remains on disk, because a stray temporary
 * file or a file created through a link would not show in a return value.
 */
#include "platform/foundation/files.h"

#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "environment_variable.h"
#include "platform/foundation/file_lock.h"
#include "platform/foundation/preferences_storage.h"
#include "temporary_folder.h"

using namespace pellucor::platform;
using pellucor::platform::testing::EnvironmentVariable;
using pellucor::platform::testing::TemporaryFolder;

namespace {

// Counts hidden entries too, which matters because temporary files have names that start with a
// dot.
size_t entriesIn(const std::string& folder) {
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
        ++count;
    return count;
}

TEST(FilesTest, AtomicWriteReplacesContentsWithTheAskedMode) {
    TemporaryFolder folder;
    std::string path = folder / "doc.json";
    ASSERT_TRUE(writeFileAtomically(path, "old", 0644));
    // The explicit length keeps the nul and what follows it; a plain literal would end after
    // "new". The second write also has to replace the mode 0644, not keep it.
    ASSERT_TRUE(writeFileAtomically(path, std::string("new\0bytes", 9), 0600));
    EXPECT_EQ(readFile(path, 1 << 20).value(), std::string("new\0bytes", 9));
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(entriesIn(folder.path()), 1u) << "a temporary file was left behind";

    // The write does not create missing parent folders, it reports ENOENT.
    auto missingFolder = writeFileAtomically(folder / "absent/doc.json", "x");
    ASSERT_FALSE(missingFolder);
    EXPECT_EQ(missingFolder.error().code, ENOENT);
    EXPECT_EQ(readFile(folder / "absent.json", 1 << 20).error().code, ENOENT);
}

TEST(FilesTest, ReadsOnlyRegularFilesWithinTheBoundAndNeverBlocks) {
    TemporaryFolder folder;
    ASSERT_TRUE(writeFileAtomically(folder / "plain", "12345678"));
    ASSERT_EQ(::symlink((folder / "plain").c_str(), (folder / "link").c_str()), 0);
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);  // opened for reading, it would wait for a writer
    ASSERT_EQ(::symlink("/dev/zero", (folder / "zero").c_str()), 0);
    ASSERT_EQ(::mkdir((folder / "folder").c_str(), 0700), 0);
    struct Case {
        const char* name;
        size_t bound;
        int error;  // 0: read
    };
    // The bound is inclusive: eight bytes pass at 8 and fail at 7. Links are followed, so "zero"
    // is refused for being a device and not for being a link.
    const Case cases[] = {
        {"plain", 8, 0},     {"link", 8, 0},      {"plain", 7, EFBIG},
        {"fifo", 8, EINVAL}, {"zero", 8, EINVAL}, {"folder", 8, EINVAL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto read = readFile(folder / c.name, c.bound);
        if (c.error == 0) {
            EXPECT_EQ(read.value(), "12345678");
        } else {
            ASSERT_FALSE(read);
            EXPECT_EQ(read.error().code, c.error);
        }
    }
}

TEST(FilesTest, MoveRefusesToReplace) {
    TemporaryFolder folder;
    ASSERT_TRUE(writeFileAtomically(folder / "a", "A"));
    ASSERT_TRUE(writeFileAtomically(folder / "b", "B"));
    // Both files must keep their contents, so a refused move has changed nothing on either side.
    auto refused = moveWithoutReplacing(folder / "a", folder / "b");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, EEXIST);
    EXPECT_EQ(readFile(folder / "a", 1 << 20).value(), "A");
    EXPECT_EQ(readFile(folder / "b", 1 << 20).value(), "B");

    ASSERT_TRUE(moveWithoutReplacing(folder / "a", folder / "c"));
    EXPECT_EQ(readFile(folder / "c", 1 << 20).value(), "A");
    EXPECT_FALSE(std::filesystem::exists(folder / "a"));
}

TEST(FilesTest, LockIsExclusiveUntilReleased) {
    TemporaryFolder folder;
    std::string path = folder / ".doc.lock";
    auto held = FileLock::acquire(path);
    ASSERT_TRUE(held);
    // The same process asks again and is still refused, so two parts of one program exclude each
    // other as two programs would.
    auto second = FileLock::tryAcquire(path);
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error().code, EWOULDBLOCK);

    // Moving hands the lock over without letting go of it, as the next attempt shows.
    FileLock moved = std::move(held).value();
    EXPECT_FALSE(FileLock::tryAcquire(path));
    moved.release();
    EXPECT_FALSE(moved.isHeld());
    EXPECT_TRUE(FileLock::tryAcquire(path));

    // The lock file is still there after the release, and only its owner may open it.
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_FALSE(FileLock::acquire(folder / "absent/x.lock"));
}

TEST(FilesTest, LockGivesUpAtItsDeadline) {
    TemporaryFolder folder;
    const std::string path = folder / ".doc.lock";
    auto held = FileLock::acquire(path);
    ASSERT_TRUE(held);
    auto waited = FileLock::acquire(path, std::chrono::steady_clock::now() + std::chrono::milliseconds(20));
    ASSERT_FALSE(waited);
    EXPECT_EQ(waited.error().code, EWOULDBLOCK);
    held->release();
    // This deadline has already passed by the time it is checked; a free lock is still taken, so a
    // deadline only limits waiting.
    EXPECT_TRUE(FileLock::acquire(path, std::chrono::steady_clock::now()));
}

TEST(FilesTest, LockWaitEndsAtTheFirstPollThatFindsItCancelled) {
    TemporaryFolder folder;
    const std::string path = folder / ".doc.lock";
    // An hour away, so only the cancellation can end the wait within the test.
    const auto never = std::chrono::steady_clock::now() + std::chrono::hours(1);
    int polls = 0;
    // Answers false twice and true the third time. The count of exactly 3 shows that the wait
    // stops at once and does not ask again.
    const auto cancelledAtThird = [&] { return ++polls >= 3; };
    auto held = FileLock::acquire(path);
    ASSERT_TRUE(held);
    auto waited = FileLock::acquire(path, never, cancelledAtThird);
    ASSERT_FALSE(waited);
    EXPECT_EQ(waited.error().code, ECANCELED);
    EXPECT_EQ(polls, 3);
    // A free lock is taken whatever the cancellation says.
    held->release();
    EXPECT_TRUE(FileLock::acquire(path, never, [] { return true; }));
}

TEST(FilesTest, LockNeverFollowsALink) {
    TemporaryFolder folder;
    const std::string path = folder / ".doc.lock";
    const std::string planted = folder / "planted";
    // The link points at nothing yet. Opening it with O_CREAT in the ordinary way would create the
    // target.
    ASSERT_EQ(::symlink(planted.c_str(), path.c_str()), 0);
    EXPECT_FALSE(FileLock::acquire(path));
    EXPECT_FALSE(FileLock::tryAcquire(path));
    EXPECT_FALSE(std::filesystem::exists(planted)) << "the link's target was created";

    // Now the target exists, so the link could be opened without creating anything; it must be
    // refused all the same.
    ASSERT_TRUE(writeFileAtomically(planted, "someone else's"));
    EXPECT_FALSE(FileLock::acquire(path)) << "locked through the link";
    EXPECT_EQ(readFile(planted, 100).value(), "someone else's");
}

TEST(FilesTest, TemporaryFilesOfEndedWritersAreRemoved) {
    TemporaryFolder folder;
    // A child that exits at once supplies the process id of a writer that has ended. It must be
    // waited for, because until then the id still belongs to a zombie and would look alive.
    const pid_t ended = ::fork();
    if (ended == 0) _exit(0);
    ASSERT_GT(ended, 0);
    ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
    const auto temporary = [&](const std::string& document, pid_t writer) {
        // The shape of a temporary name: a dot, the document, ".tmp-", the writer's process id,
        // and a six-character tail.
        return folder / ("." + document + ".tmp-" + std::to_string(writer) + "-Ab12Cd");
    };
    const std::string stale = temporary("doc.plist", ended);
    const std::string live = temporary("doc.plist", ::getpid());
    const std::string otherDocument = temporary("other.plist", ended);
    // The writer has ended, but the tail is longer than six characters, so the name is not one of
    // ours and the file stays.
    const std::string notOurs = folder / (".doc.plist.tmp-" + std::to_string(ended) + "-long-tail");
    for (const auto& path : {stale, live, otherDocument, notOurs})
        ASSERT_TRUE(writeFileAtomically(path, "half"));

    // Only the first file goes: the others have a living writer, belong to another document, or do
    // not fit the name's shape.
    EXPECT_EQ(removeStaleTemporaryFiles(folder / "doc.plist"), 1u);
    EXPECT_FALSE(std::filesystem::exists(stale));
    for (const auto& path : {live, otherDocument, notOurs})
        EXPECT_TRUE(std::filesystem::exists(path)) << path;
    ASSERT_TRUE(writeFileAtomically(folder / "doc.plist", "whole"));
    // The three spared files and doc.plist itself.
    EXPECT_EQ(entriesIn(folder.path()), 4u) << "a write leaves nothing of its own behind";
}

TEST(FilesTest, CreateFoldersMakesParentsAndAcceptsExisting) {
    TemporaryFolder folder;
    EXPECT_TRUE(createFolders(folder / "a/b/c"));
    // The second call finds everything in place, which counts as success.
    EXPECT_TRUE(createFolders(folder / "a/b/c"));
    EXPECT_TRUE(std::filesystem::is_directory(folder / "a/b/c"));
    ASSERT_TRUE(writeFileAtomically(folder / "file", ""));
    // A regular file where the folder should be is a failure, although the path exists.
    EXPECT_FALSE(createFolders(folder / "file"));
}

TEST(FilesTest, TheHomeFolderIsTheAccountsUnlessHomeIsAbsolute) {
    const passwd* account = ::getpwuid(::getuid());
    ASSERT_TRUE(account && account->pw_dir && account->pw_dir[0] == '/');
    // Copied at once, because getpwuid returns storage that a later call may overwrite, and
    // looking up the home folder may call it again.
    const std::string accounts = account->pw_dir;
    const EnvironmentVariable home("HOME");
    // Unset, empty and relative values all fall back to the account's folder; an absolute one is
    // used without its trailing slash.
    const std::pair<std::optional<std::string>, std::string> cases[] = {
        {std::nullopt, accounts}, {"", accounts}, {"relhome", accounts}, {"./x", accounts}, {"/srv/me/", "/srv/me"},
    };
    for (const auto& [variable, expected] : cases) {
        home.set(variable);
        EXPECT_EQ(userHomeFolder(), expected) << variable.value_or("<unset>");
    }
    home.set("relhome");
    EXPECT_EQ(PreferencesStorage::folderForHome(), accounts + "/Library/Preferences");
    // The root home's folders have one slash, as every other home's.
    home.set("/");
    EXPECT_EQ(PreferencesStorage::folderForHome(), "/Library/Preferences");
    // The slash ending one part and the slash starting the other become one.
    EXPECT_EQ(pathBelow("/srv/me/", "/.cache"), "/srv/me/.cache");
}

}  // namespace
