#include "app/program/script/mosaq_script.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace pellucor {
namespace {

TEST(MosaqScriptTest, KeyCombinations) {
    struct Case {
        const char* text;
        std::optional<std::pair<std::uint32_t, std::uint32_t>> expected;
    };
    const std::uint32_t ctrlOpt = platform::controlKey | platform::optionKey;
    std::vector<Case> cases = {
        {"ctrl+opt+left", {{123, ctrlOpt}}},
        {"Control+Option+Return", {{36, ctrlOpt}}},
        {"cmd+shift+f5", {{96, platform::cmdKey | platform::shiftKey}}},
        {"ctrl+opt+-", {{27, ctrlOpt}}},
        {"f20", {{90, 0}}},
        {"ctrl+opt", std::nullopt},
        {"ctrl+opt+left+right", std::nullopt},
        {"ctrl++left", std::nullopt},
        {"hyper+left", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        auto parsed = MosaqScript::parseCombination(c.text);
        ASSERT_EQ(parsed.has_value(), c.expected.has_value()) << c.text;
        if (parsed) {
            EXPECT_EQ(parsed->keyCode, c.expected->first) << c.text;
            EXPECT_EQ(parsed->modifiers, c.expected->second) << c.text;
        }
    }
}

TEST(MosaqScriptTest, DurationsAndWords) {
    EXPECT_EQ(MosaqScript::parseDuration("1.5"), 1.5);
    EXPECT_EQ(MosaqScript::parseDuration("2s"), 2.0);
    EXPECT_EQ(MosaqScript::parseDuration("300ms"), 0.3);
    for (const char* bad : {"", "s", "-1", "1e400", "nan", "1.2.3", "soon"})
        EXPECT_FALSE(MosaqScript::parseDuration(bad)) << bad;

    EXPECT_EQ(*MosaqScript::split(R"(connect "Studio Display"  now)"),
              (std::vector<std::string>{"connect", "Studio Display", "now"}));
    EXPECT_FALSE(MosaqScript::split(R"(connect "Studio)"));
}

// The program itself, with a home and a notification bus of its own.
class MosaqProgramTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/mosaq-program-XXXXXX";
        folder = mkdtemp(pattern);
        std::filesystem::create_directories(folder + "/run");
        std::filesystem::permissions(folder + "/run", std::filesystem::perms::owner_all);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::vector<std::string> run(const std::string& script) {
        std::string path = folder + "/script.mosaq";
        std::ofstream(path) << script;
        std::string command = "cd '" + folder + "' && HOME='" + folder + "' XDG_RUNTIME_DIR='" + folder +
                              "/run' '" PELLUCOR_MOSAQ "' '" + path + "' 2>&1";
        std::vector<std::string> lines;
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) return lines;
        char buffer[4096];
        std::string all;
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
            all.append(buffer, n);
        status = pclose(pipe);
        std::istringstream in(all);
        for (std::string line; std::getline(in, line);) {
            // Engine lines carry a time of day; drop it.
            const std::string prefix = "  engine: ";
            if (line.rfind(prefix, 0) == 0) line = "engine: " + line.substr(prefix.size() + 13);
            lines.push_back(line);
        }
        return lines;
    }
    static std::size_t count(const std::vector<std::string>& lines, const std::string& line) {
        return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
    }
    static std::size_t indexOf(const std::vector<std::string>& lines, const std::string& line) {
        return static_cast<std::size_t>(std::find(lines.begin(), lines.end(), line) - lines.begin());
    }

    std::string folder;
    int status = -1;
};

TEST_F(MosaqProgramTest, TheDemonstrationShowsTheCoreAtWork) {
    std::ifstream demo(PELLUCOR_DEMO);
    std::stringstream text;
    text << demo.rdbuf();
    auto lines = run(text.str());
    EXPECT_EQ(status, 0);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "engine: start: 2 displays, accessibility granted");
    EXPECT_EQ(lines[1], "engine: active true");
    EXPECT_EQ(lines[2], "engine: hot keys: 23 registered");

    auto press = indexOf(lines, "> press ctrl+opt+left");
    ASSERT_LT(press + 2, lines.size());
    EXPECT_EQ(lines[press + 1], "engine: shortcut leftHalf");
    EXPECT_EQ(lines[press + 2], "engine: perform leftHalf");

    auto lock = indexOf(lines, "> lock");
    EXPECT_EQ(lines[lock + 1], "engine: active false, paused: locked");
    // The second lock changes nothing; unlocking resumes.
    EXPECT_EQ(count(lines, "engine: active false, paused: locked"), 2u);
    EXPECT_EQ(count(lines, "engine: active false, paused: noAccessibility"), 1u);
    EXPECT_EQ(count(lines, "engine: hot keys: 23 registered, taken by another app: center") >= 1, true);
    EXPECT_EQ(count(lines, "engine: restore Desk (display connected)"), 1u);
    // The burst of three changes settles into one.
    auto burst = indexOf(lines, "> disconnect \"Studio Display\"");
    auto settled = indexOf(lines, "engine: displays changed: [\"Built-in Retina Display\"]");
    EXPECT_LT(burst, settled);
    EXPECT_EQ(lines[settled - 1], "> wait 0.3");
    // The demonstration also shows how a bad line is reported.
    int explode = 0;
    std::istringstream demoLines(text.str());
    std::string line;
    for (int n = 1; std::getline(demoLines, line); ++n)
        if (line.rfind("explode", 0) == 0) explode = n;
    ASSERT_GT(explode, 0);
    EXPECT_EQ(count(lines, "mosaq: line " + std::to_string(explode) + ": unknown command 'explode'"), 1u);
    auto paused = indexOf(lines, "state: Paused while the screen is locked");
    EXPECT_LT(lock, paused);
    EXPECT_EQ(lines[paused + 1], "  enabled yes, accessibility yes, locked yes, Stage Manager no");
    // The picture lands beside the script, where the program was started.
    EXPECT_EQ(count(lines, "picture saved to screen.png"), 1u);
    EXPECT_TRUE(std::filesystem::exists(folder + "/screen.png"));
    EXPECT_EQ(lines.back(), "engine: stop");
}

TEST_F(MosaqProgramTest, BadLinesAreReportedAndTheScriptGoesOn) {
    auto lines = run("press ctrl+banana\nwait soon\nconnect\nfront Nobody\nlock\nquit\nlock\n");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(count(lines, "mosaq: line 1: unknown key combination 'ctrl+banana'"), 1u);
    EXPECT_EQ(count(lines, "mosaq: line 2: not a duration: 'soon'"), 1u);
    EXPECT_EQ(count(lines, "mosaq: line 3: usage: connect DISPLAY"), 1u);
    EXPECT_EQ(count(lines, "mosaq: line 4: no application named 'Nobody'"), 1u);
    EXPECT_EQ(count(lines, "engine: active false, paused: locked"), 1u);
    // Nothing runs after quit.
    EXPECT_EQ(count(lines, "> lock"), 1u);
}

}  // namespace
}  // namespace pellucor
