/*
 * Checks the reader as a whole: which tools it finds in a home, which of two Claude sources it
 * reports, and what it remembers between reads. Helpers write the account file and the status line
 * bridge with chosen modification dates, and read() asks one long-lived reader for all tools.
 * Because that reader skips files whose date has not changed, the longer tests depend on the order
 * of their writes and on the dates they set.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "kit/usage/counters/tests/usage_fixture_home.h"
#include "kit/usage/limits/ai_usage_reader.h"
#include "kit/usage/limits/ai_usage_status_line.h"

namespace pellucor::kit {
namespace {

using platform::Date;

const std::vector<AIUsageTool> allTools(AIUsageTool::allCases().begin(), AIUsageTool::allCases().end());

class ReaderTest : public ::testing::Test {
  protected:
    ReaderTest() {
        auto at = AIUsageHome::at(home_.path());
        // Keeps programs installed on the machine out of the results. The home is changed before
        // the reader is built from it.
        at.systemFolders = {};
        reader_ = std::make_unique<AIUsageReader>(at);
    }
    AIUsageReader::Limits read() { return reader_->readLimits(allTools, std::nullopt); }
    // The two dates do different work: fetchedAt, in seconds and stored as milliseconds, dates the
    // cached report, while modified decides whether the file is read again.
    void account(const std::string& tier, double fetchedAt, Date modified) {
        home_.write(".claude.json", R"({"oauthAccount":{"userRateLimitTier":")" + tier +
                                        R"("},"cachedUsageUtilization":{"fetchedAtMs":)" +
                                        std::to_string(static_cast<long long>(fetchedAt * 1000)) +
                                        R"(,"utilization":{"five_hour":{"utilization":11}}}})");
        home_.setModified(".claude.json", modified);
    }
    // A working bridge takes three files: settings that name the script, the script with its
    // execute bit, and the limits. The limits hold no date of their own, so their modification
    // date stands for the report's.
    void connectBridge(Date limitsModified) {
        const auto at = reader_->home();
        home_.write(".claude/settings.json",
                    R"({"statusLine":{"command":")" + AIUsageStatusLine::scriptURL(at) + R"("}})");
        home_.write(".local/share/Pellucor Vesk/claude-statusline.sh", "");
        chmod(AIUsageStatusLine::scriptURL(at).c_str(), 0755);
        home_.write(".local/share/Pellucor Vesk/claude-limits.json", R"({"five_hour":{"used_percentage":22}})");
        home_.setModified(".local/share/Pellucor Vesk/claude-limits.json", limitsModified);
    }

    testing::UsageFixtureHome home_;
    std::unique_ptr<AIUsageReader> reader_;
};

TEST_F(ReaderTest, InstalledTools) {
    EXPECT_TRUE(read().installed.empty());
    // Nearly empty files and folders are enough, since a tool is recognized by what lies in its
    // place and not by its content.
    home_.write(".claude.json", "{}");
    home_.write(".codex/sessions/.keep", "");
    home_.write(".gemini/tmp/.keep", "");
    home_.write(".local/share/opencode/opencode.db", "");
    home_.write(".copilot/session-store.db", "");
    home_.write(".factory/sessions/.keep", "");
    const auto limits = read();
    EXPECT_EQ(limits.installed.size(), 6u);
    // Claude with no cache and no bridge: the placeholder.
    EXPECT_EQ(limits.claude, AIUsageReport::placeholder(AIUsageTool::claude));
    // Only tools that are asked for are looked at, although six are present.
    EXPECT_EQ(reader_->readLimits({AIUsageTool::gemini}, std::nullopt).installed.size(), 1u);
}

// A folder or a FIFO where a tool keeps its database still shows the tool
// (its counter says it cannot read it); nothing there is opened.
TEST_F(ReaderTest, AStoreThatIsNoRegularFileStillShowsTheTool) {
    std::filesystem::create_directories(home_ / ".local/share/opencode/opencode.db");
    std::filesystem::create_directories(home_ / ".copilot");
    // Opening a FIFO for reading normally waits for a writer, so a reader that tried it would hang
    // here.
    ASSERT_EQ(::mkfifo((home_ / ".copilot/session-store.db").c_str(), 0600), 0);
    EXPECT_EQ(read().installed, (std::set<AIUsageTool>{AIUsageTool::opencode, AIUsageTool::copilot}));
}

TEST_F(ReaderTest, TheNewerOfBridgeAndCacheWinsAndTheAccountNamesThePlan) {
    const Date stamp = Date::fromUnixTime(1767225600);
    account("default_claude_max_5x", stamp.unixTime(), stamp);
    connectBridge(stamp);
    auto limits = read();
    EXPECT_EQ(limits.claude->source, AIUsageReport::Source::statusLine);  // a tie goes to the bridge
    // The bridge's file names no plan; it is filled in from the account file even when the
    // bridge's limits win.
    EXPECT_EQ(limits.claude->plan, "Max 5\u00d7");
    EXPECT_TRUE(limits.statusLine.connected);
    // One second newer than the bridge, so the cache wins. The modification date moves as well, or
    // the new content would go unnoticed.
    account("default_claude_pro", stamp.unixTime() + 1, stamp + 10);
    limits = read();
    EXPECT_EQ(limits.claude->source, AIUsageReport::Source::cache);
    EXPECT_EQ(limits.claude->plan, "Pro");
    // Rewritten with the same modification date: not read again, until forgotten.
    account("default_claude_max_20x", stamp.unixTime() + 1, stamp + 10);
    EXPECT_EQ(read().claude->plan, "Pro");
    reader_->forgetStamps();
    EXPECT_EQ(read().claude->plan, "Max 20\u00d7");
    // Disconnected: the bridge is dropped.
    home_.write(".claude/settings.json", "{}");
    // The cache is now 100 seconds older than the bridge's limits and would lose to them if the
    // bridge still counted.
    account("default_claude_max_20x", stamp.unixTime() - 100, stamp + 20);
    EXPECT_EQ(read().claude->source, AIUsageReport::Source::cache);
    // Claude gone: forgotten.
    std::remove((home_ / ".claude.json").c_str());
    std::remove((home_ / ".claude/settings.json").c_str());
    // A folder can be removed this way only once it is empty, so the settings go first.
    std::remove((home_ / ".claude").c_str());
    limits = read();
    EXPECT_FALSE(limits.claude);
    EXPECT_FALSE(limits.installed.contains(AIUsageTool::claude));
}

TEST_F(ReaderTest, CodexFromItsNewestLog) {
    home_.write(
        ".codex/sessions/2026/01/01/rollout.jsonl",
        R"({"timestamp":"2026-01-01T00:00:00Z","payload":{"type":"token_count","rate_limits":{"primary":{"used_percent":5}}}})"
        "\n");
    // 100 seconds after the event's own timestamp, which shows that the last activity comes from
    // the file's date and not from the line.
    home_.setModified(".codex/sessions/2026/01/01/rollout.jsonl", Date::fromUnixTime(1767225700));
    const auto limits = read();
    ASSERT_TRUE(limits.codex);
    EXPECT_EQ(limits.codex->limits[0].used, 5);
    EXPECT_EQ(limits.codexLastActive, Date::fromUnixTime(1767225700));
}

}  // namespace
}  // namespace pellucor::kit
