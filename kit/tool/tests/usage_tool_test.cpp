/*
 * Runs the real pellucor program against temporary home folders and checks what `usage` prints
 * about the AI coding tools whose files it finds there. The fixture writes those files with times
 * relative to the present, and environment() points the child process at them. One group of tests
 * runs the program to its end and compares text and JSON; the other keeps a watch open through
 * UsageWatch and changes files while it runs. In those, each change must wait until the output
 * expected before it has been read.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <optional>

#include <nlohmann/json.hpp>

#include "kit/dev/activity/dev_tool.h"
#include "kit/tool/tests/pellucor_run.h"
#include "kit/usage/counters/tests/usage_fixture_home.h"
#include "platform/foundation/process.h"

namespace pellucor::kit {
namespace {

using platform::Date;

// A home of real files: Claude's account and one session, a Gemini chat,
// a Droid conversation.
class UsageTool : public ::testing::Test {
  protected:
    UsageTool() {
        const double now = std::floor(Date::now().unixTime());
        // fetchedAtMs is in milliseconds and lies 300 s back, which prints as "5 min ago";
        // resets_at is in seconds. The 40 s added to the three hours leave the child time to start
        // while the reset is still a full three hours off.
        home_.write(".claude.json",
                    R"({"oauthAccount":{"userRateLimitTier":"default_claude_max_5x"},"cachedUsageUtilization":{)"
                    R"("fetchedAtMs":)" +
                        std::to_string(static_cast<long long>((now - 300) * 1000)) +
                        R"(,"utilization":{"five_hour":{"utilization":42.5,"resets_at":)" +
                        std::to_string(now + 3 * 3600 + 40) + R"(},"seven_day":{"utilization":91,"resets_at":)" +
                        std::to_string(now + 10 * 86400) + "}}}}");
        start_ = Date::fromUnixTime(now + 2);
        // The two counts add up to the 150 tokens the tests look for.
        home_.write(".claude/projects/app/s.jsonl", testing::claudeLine("m1", "r1", start_, 100, 50));
        home_.write(".gemini/tmp/h/chats/c.jsonl", R"({"id":"g1","type":"gemini","timestamp":")" + start_.iso8601() +
                                                       R"(","tokens":{"total":12}})"
                                                       "\n");
        home_.write(".factory/sessions/a.settings.json", R"({"tokenUsage":{"inputTokens":7}})");
    }

    // Both HOME and XDG_DATA_HOME lead into the fixture, so stores under .local/share are looked
    // for there and not in the real home of whoever runs the tests. The fixed zone and locale keep
    // times and wording the same on different machines.
    DevTool::Environment environment() const {
        return DevTool::environment({{"HOME", home_.path()},
                                     {"XDG_DATA_HOME", home_ / ".local/share"},
                                     {"TZ", "UTC"},
                                     {"LC_ALL", "en_US.UTF-8"},
                                     {"LANG", "en_US.UTF-8"}});
    }

    testing::UsageFixtureHome home_;
    // Dates the usage records in these tests, including the OpenCode row and the line appended
    // during a watch, so that they count towards today and this week.
    Date start_;
};

TEST_F(UsageTool, PrintsEveryInstalledToolsFiguresInItsWords) {
    const auto run = runPellucor({"usage"}, environment());
    EXPECT_EQ(run.status, 0) << run.errors;
    const std::string& out = run.output;
    // 42.5 is printed rounded, as 43%. The searched text stops at "Resets " and the next check
    // resumes at the dot after it, because the clock time between them depends on when the test
    // runs.
    EXPECT_NE(out.find("Claude Code (Max 5\u00d7), figures 5 min ago\n  5 hours: 43%, plenty. Resets "),
              std::string::npos)
        << out;
    EXPECT_NE(out.find(" \u00b7 in 3 hr\n  This week: 91%, nearly gone. Resets "), std::string::npos) << out;
    EXPECT_NE(out.find("  Tokens: today 150, this week 150"), std::string::npos) << out;
    EXPECT_NE(out.find("  Status line: not connected\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Gemini CLI\n  Limits: \u2013. No figures yet\n  Tokens: today 12, this week 12"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("Droid\n"), std::string::npos) << out;
    // The fixture writes nothing for Codex, and a tool without files must be left out rather than
    // listed without figures.
    EXPECT_EQ(out.find("Codex"), std::string::npos) << out;

    const auto parsed = nlohmann::json::parse(runPellucor({"--json", "usage"}, environment()).output);
    EXPECT_EQ(parsed["tools"][0]["rows"][0]["level"], "plenty");
    EXPECT_EQ(parsed["tools"][0]["tokens"]["week"], 150);
}

// OpenCode's store held by its writer past every wait, Copilot's a folder:
// both tools are there, their figures unknown rather than zero.
TEST_F(UsageTool, AStoreThatCannotBeReadShowsItsToolWithoutFigures) {
    // SQLite creates a missing database file but not its folder, so this file is written to make
    // the folder.
    home_.write(".local/share/opencode/.keep", "");
    // Writing a file beneath the database's name turns that name into a folder.
    home_.write(".copilot/session-store.db/.keep", "");
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open((home_ / ".local/share/opencode/opencode.db").c_str(), &writer), SQLITE_OK);
    const std::string at = std::to_string(static_cast<long long>(start_.unixTime() * 1000));
    // The tables and the row are committed one by one before BEGIN EXCLUSIVE opens a transaction
    // that is left open. The 300 tokens are therefore in the store, but other connections cannot
    // read them until the COMMIT further down.
    const std::string script =
        "CREATE TABLE session (id TEXT, time_updated INTEGER);"
        "CREATE TABLE message (id TEXT, session_id TEXT, time_created INTEGER, data TEXT);"
        "INSERT INTO message VALUES ('m', 's', " +
        at + R"(, '{"role":"assistant","tokens":{"input":300}}'); BEGIN EXCLUSIVE;)";
    ASSERT_EQ(sqlite3_exec(writer, script.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    const auto run = runPellucor({"usage"}, environment());
    EXPECT_NE(
        run.output.find("OpenCode\n  Limits: \u2013. No figures yet\n  Tokens: not read yet, the store is busy\n"),
        std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("Copilot CLI\n  Limits: \u2013. No figures yet\n  Tokens: cannot be read, the store is "
                              "not a file\n"),
              std::string::npos)
        << run.output;
    // A second run, which has to meet the same lock, so it too must come before the COMMIT.
    const auto parsed = nlohmann::json::parse(runPellucor({"--json", "usage"}, environment()).output);
    // Why each null, beside it.
    const std::map<std::string, std::string> unread = {{"opencode", "storeBusy"}, {"copilot", "storeNotAFile"}};
    for (const auto& tool : parsed["tools"]) {
        const auto reason = unread.find(tool["tool"].get<std::string>());
        // The fixture's other tools are listed as well and are not this test's concern.
        if (reason == unread.end()) continue;
        EXPECT_TRUE(tool["tokens"].is_null()) << tool;
        EXPECT_EQ(tool["tokensUnread"], reason->second) << tool;
    }
    // With the lock released, the next run must find the 300 tokens: a busy store is a passing
    // state that leaves nothing behind.
    sqlite3_exec(writer, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(writer);
    EXPECT_NE(runPellucor({"usage"}, environment())
                  .output.find("OpenCode\n  Limits: \u2013. No figures yet\n  Tokens: "
                               "today 300"),
              std::string::npos);
}

TEST_F(UsageTool, AnEmptyHomeHasNoTools) {
    // A home of its own, since the fixture's constructor has already filled home_.
    testing::UsageFixtureHome empty;
    const auto run = runPellucor(
        {"usage"}, DevTool::environment({{"HOME", empty.path()}, {"XDG_DATA_HOME", empty / ".local/share"}}));
    EXPECT_EQ(run.output, "No AI coding tools found in the home folder\n");
}

// `pellucor --watch usage` running in its own process group.
class UsageWatch {
  public:
    // A failed start leaves child_ empty, and readUntil dereferences it unchecked, so tests assert
    // started() first.
    explicit UsageWatch(const DevTool::Environment& environment) {
        auto options = pellucorWatching({"usage"}, environment);
        // Nobody reads the errors here, and an unread pipe could fill up and block the watch.
        options.standardError = platform::ProcessStream::null();
        options.grouping = platform::ProcessOptions::Grouping::processGroup;
        if (auto spawned = platform::ChildProcess::spawn(options)) child_.emplace(std::move(spawned).value());
    }
    // A watch does not end by itself, so it is stopped here, also when a failed ASSERT leaves the
    // test early.
    ~UsageWatch() {
        if (child_) child_->terminate(2);
    }
    bool started() const { return child_.has_value(); }
    const std::string& output() const { return output_; }

    // Reads until `text` has appeared after what was read before, for at
    // most 30 s of real time.
    bool readUntil(const std::string& text) {
        // Text from earlier reads does not count, even if it matches, so each call demands fresh
        // output. Whatever arrived in the same read as the last match counts as earlier too, so
        // make a change only after the previous call has returned.
        const std::size_t from = output_.size();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // The search starts again from the same place after each read, so text split between two
        // reads is still found.
        while (output_.find(text, from) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            pollfd readable{child_->standardOutput(), POLLIN, 0};
            // Waiting a second at a time lets the deadline be checked even when the watch prints
            // nothing.
            if (poll(&readable, 1, 1000) <= 0) continue;
            char bytes[4096];
            const ssize_t got = read(child_->standardOutput(), bytes, sizeof bytes);
            // Zero means the watch has closed its output and a negative result means the read
            // failed; neither will bring more text.
            if (got <= 0) break;
            output_.append(bytes, static_cast<std::size_t>(got));
        }
        // The loop ends on a match, at the deadline or at the end of the output, so the answer
        // comes from searching once more.
        return output_.find(text, from) != std::string::npos;
    }

  private:
    std::optional<platform::ChildProcess> child_;
    std::string output_;
};

TEST_F(UsageTool, WatchFollowsALogAsItGrows) {
    UsageWatch watch(environment());
    ASSERT_TRUE(watch.started());
    EXPECT_TRUE(watch.readUntil("Tokens: today 150, this week 150")) << watch.output();
    // Adds 1000 tokens to the 150 already shown, and 1150 prints as 1.15K.
    home_.append(".claude/projects/app/s.jsonl", testing::claudeLine("m2", "r2", start_ + 1, 1000, 0));
    EXPECT_TRUE(watch.readUntil("Tokens: today 1.15K, this week 1.15K")) << watch.output();
}

// Claude's folder made after the watch started, then its projects folder.
TEST_F(UsageTool, WatchSeesClaudeInstalledAfterItStarted) {
    testing::UsageFixtureHome empty;
    UsageWatch watch(DevTool::environment(
        {{"HOME", empty.path()}, {"XDG_DATA_HOME", empty / ".local/share"}, {"TZ", "UTC"}, {"LC_ALL", "en_US.UTF-8"}}));
    ASSERT_TRUE(watch.started());
    // Shows that the watch has looked at the empty home. If the folder were made sooner, the watch
    // might find it at its first look and the test would say nothing about later installs.
    ASSERT_TRUE(watch.readUntil("No AI coding tools found")) << watch.output();
    // The bare folder is enough for the tool to be listed; its tokens follow once the projects
    // folder and a session exist.
    std::filesystem::create_directories(empty / ".claude");
    EXPECT_TRUE(watch.readUntil("Claude Code")) << watch.output();
    empty.write(".claude/projects/app/s.jsonl", testing::claudeLine("m1", "r1", start_, 100, 50));
    EXPECT_TRUE(watch.readUntil("Tokens: today 150, this week 150")) << watch.output();
}

}  // namespace
}  // namespace pellucor::kit
