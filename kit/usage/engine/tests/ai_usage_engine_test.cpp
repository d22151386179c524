/*
 * Drives the usage engine on a virtual clock, with fake token counters and a fake Codex app-server
 * over a made-up home folder. A test builds an engine, sets a demand, waits for results that come
 * back from other threads, then moves time by hand and checks the call counts, the snapshot or the
 * debug text. Timers follow the virtual clock while file events and thread hand-offs take real
 * time, so a test must let the latter land before it advances the former.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>

#include "kit/usage/counters/tests/usage_fixture_home.h"
#include "kit/usage/engine/ai_usage_engine.h"
#include "kit/usage/model/tests/usage_test_calendar.h"
#include "platform/foundation/distributed_notification_center.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/virtual_main_loop.h"

namespace pellucor::kit {
namespace {

using platform::Date;
using Tokens = AIUsageEngine::Demand::Tokens;
using namespace std::chrono_literals;

// Books a fixed number of tokens a minute ago and remembers what it was
// asked; its first `busyCounts` counts find its store busy.
class FakeCounter final : public AIUsageTokenCounter {
  public:
    FakeCounter(AIUsageTool tool, std::string folder)
        : tool_(tool), folder_(std::move(folder)), queue_("app.ostermere.ai-usage.test") {}
    AIUsageTool tool() const override { return tool_; }
    platform::SerialQueue& queue() override { return queue_; }
    std::vector<std::string> watchPaths() const override { return {folder_}; }
    // The .keep files that the fixture writes do not match, so they never pass as session logs.
    bool isRelevant(const std::string& path) const override { return path.ends_with(".jsonl"); }
    // An empty `changed` stands for a full pass, a set one for only the changed paths. The 42
    // tokens are returned even when the store is reported busy, so it is up to the engine to
    // withhold them.
    AIUsageTokenUse count(const std::optional<Paths>& changed, Date now) override {
        askedAt = now.unixTime();
        ++counts;
        fullPasses += changed ? 0 : 1;
        // Takes one off on every count: with busyCounts at 1 the first count is busy and the
        // second is not. It then runs below zero, which still reads as not busy.
        unread_ = busyCounts-- > 0 ? std::optional(AIUsageUnread::storeBusy) : std::nullopt;
        AIUsageMinutes minutes{{aiUsageUnixMinute(now.unixTime()) - 1, 42}};
        if (aheadMinutes > 0) minutes[aiUsageUnixMinute(now.unixTime()) + aheadMinutes] = 8;
        return AIUsageTokenUse::fromMinutes(minutes, AIUsageTokenUse::startOfWeek(now), now);
    }
    void reset() override { ++resets; }
    std::optional<AIUsageUnread> unread() const override { return unread_; }

    // These are atomic because the test's thread sets and reads them while a count may be running
    // on the counter's queue.
    std::atomic<int> busyCounts{0};
    // Books 8 tokens this many minutes ahead too.
    std::atomic<int> aheadMinutes{0};
    std::atomic<int> counts{0};
    std::atomic<int> fullPasses{0};
    std::atomic<int> resets{0};
    // Seconds since 1970 of the last count's `now`.
    std::atomic<double> askedAt{0};

  private:
    AIUsageTool tool_;
    std::string folder_;
    platform::SerialQueue queue_;
    std::optional<AIUsageUnread> unread_;
};

// Holds the home folder, clock, notification centers and fakes that an engine needs. The engine's
// callbacks capture the fixture, so an engine must not outlive it; the tests keep theirs in a
// local variable, which goes first.
class EngineTest : public ::testing::Test {
  protected:
    EngineTest() : distributed_(home_ / "bus"), activity_(PellucorActivity::make(workspace_, distributed_)) {
        // Gives Claude a five-hour limit that resets 100 s after the clock's start, and a
        // seven-day one without a reset time. Tests that advance past 100 rely on this.
        home_.write(".claude.json",
                    R"({"oauthAccount":{"userRateLimitTier":"pro"},"cachedUsageUtilization":{"fetchedAtMs":1,)"
                    R"("utilization":{"five_hour":{"utilization":10,"resets_at":)" +
                        std::to_string(loop_.clock().now().unixTime() + 100) +
                        R"(},"seven_day":{"utilization":20}}}})");
        home_.write(".gemini/tmp/x/chats/.keep", "");
        home_.write(".codex/sessions/.keep", "");
        // An empty file made executable is enough, as the app-server call is faked and never runs
        // it.
        home_.write("bin/codex", "");
        chmod((home_ / "bin/codex").c_str(), 0755);
    }

    // Builds an engine that sees only the fixture's home and the fakes. The counters exist once
    // this returns, so a test can set them up before its first demand starts a count.
    std::shared_ptr<AIUsageEngine> makeEngine(std::vector<AIUsageTool> tools) {
        AIUsageEngine::Services services;
        services.home = AIUsageHome::at(home_.path());
        // Emptied so that tools installed on the machine running the tests cannot be found.
        services.home.systemFolders = {};
        services.activity = activity_.get();
        services.makeCounter = [this](AIUsageTool tool,
                                      const AIUsageHome& home) -> std::shared_ptr<AIUsageTokenCounter> {
            // Codex has no token counter here; its figures come from askAppServer alone.
            if (tool == AIUsageTool::codex) return nullptr;
            // Every fake watches the Gemini folder, whichever tool it stands for, because the
            // constructor has made that folder.
            auto counter = std::make_shared<FakeCounter>(tool, home / ".gemini/tmp");
            counters_[tool] = counter;
            return counter;
        };
        services.codexExecutable = [this](const AIUsageHome&) -> std::optional<std::string> {
            return home_ / "bin/codex";
        };
        services.askAppServer = [this](const std::string&, const std::string&, const std::string&,
                                       const AIUsageHome&) -> std::optional<AIUsageReport> {
            // Raised before the gate, so asks_ counts questions put and not answers given.
            ++asks_;
            if (answerGate_.valid()) answerGate_.wait();
            AIUsageReport report = AIUsageReport::placeholder(AIUsageTool::codex);
            report.source = AIUsageReport::Source::live;
            report.asOf = Date::now();
            AIUsageLimit limit;
            limit.used = 33;
            limit.windowMinutes = 300;
            // The Codex tests count from this: an ask at 0 s gives a reset at 100 s, and the
            // engine asks again 5 s later, at 105.
            limit.resetsAt = Date::now() + 100;
            report.limits = {limit};
            return report;
        };
        return AIUsageEngine::make({std::move(tools), "test", "Test"}, std::move(services));
    }

    // Lets the reader's and counters' threads hand their results back.
    void settle(const std::function<bool()>& done) { ASSERT_TRUE(loop_.runUntil(done, 5000ms)); }
    // The condition never holds, so the loop runs for the full 300 ms. It is for events that may
    // or may not come, where there is no result to wait for.
    void pumpEvents() {
        loop_.runUntil([] { return false; }, 300ms);
    }
    // Until the counts handed to the counters so far are back in the engine:
    // a block through each counter's queue to the loop lands after them.
    void flushCounts() {
        // Shared, so that a block landing after a timed-out wait still has a valid number to
        // raise. It needs no atomic, since it is raised on the loop only.
        auto back = std::make_shared<std::size_t>(0);
        for (const auto& [tool, counter] : counters_) {
            counter->queue().async([this, back] { loop_.loop().async([back] { ++*back; }); });
        }
        settle([&] { return *back == counters_.size(); });
    }

    // The user's calendar is the test's, never the machine's.
    testing::FixedCalendar calendar_;
    // Starts on a whole second, so that times reached by adding whole seconds can be compared
    // exactly.
    platform::VirtualMainLoop loop_{Date::fromUnixTime(std::floor(Date::now().unixTime()))};
    // Must stay above distributed_, whose constructor takes a path inside this home; members are
    // built in the order they are declared.
    testing::UsageFixtureHome home_;
    platform::NotificationCenter workspace_;
    platform::DistributedNotificationCenter distributed_;
    std::shared_ptr<PellucorActivity> activity_;
    std::map<AIUsageTool, std::shared_ptr<FakeCounter>> counters_;
    std::atomic<int> asks_{0};
    // When set, the app-server answers only once it is ready.
    std::shared_future<void> answerGate_;
};

TEST_F(EngineTest, AFreshEngineDoesNothingAndSaysSo) {
    auto engine = makeEngine({AIUsageTool::claude, AIUsageTool::gemini});
    EXPECT_EQ(engine->debugLines(),
              (std::vector<std::string>{
                  "engine demands 0 tokens never asksCodex false awake true running false tokensCheck false codexReset "
                  "false",
                  "watching config false settings false bridge false codex false",
                  "tokens claude idle watch false, gemini idle watch false",
                  "reads limits 0 tokens 0 codexAsks 0 askingCodex false demo false"}));
    // Time alone must not start a read while nothing demands one.
    loop_.advance(10);
    EXPECT_EQ(engine->counts().limits, 0);
}

// Droid is asked for but has no files in the home, so it is missing from the installed tools.
// Gemini has no limits and is counted at once, as whenLimitsUnknown asks.
TEST_F(EngineTest, ADemandPublishesTheSnapshotAndCountsTheToolsWithoutLimits) {
    auto engine = makeEngine({AIUsageTool::claude, AIUsageTool::gemini, AIUsageTool::droid});
    engine->setDemand(AIUsageEngine::Demand{Tokens::whenLimitsUnknown, false}, "view");
    settle([&] { return engine->snapshot->looked; });
    const auto& snapshot = *engine->snapshot;
    EXPECT_EQ(snapshot.installed, (std::vector<AIUsageTool>{AIUsageTool::claude, AIUsageTool::gemini}));
    EXPECT_EQ(snapshot.reports.at(AIUsageTool::claude).plan, "Pro");
    settle([&] { return engine->snapshot->counted.contains(AIUsageTool::gemini); });
    EXPECT_EQ(engine->snapshot->reports.at(AIUsageTool::gemini).tokens->week, 42);
    // Claude's two limits are in force: it is not counted until the first resets.
    EXPECT_EQ(counters_[AIUsageTool::claude]->counts, 0);
    EXPECT_TRUE(engine->debugLines()[0].ends_with("tokensCheck true codexReset false"));
    // One second past the five-hour reset at 100 s, after which Claude's limits no longer hold and
    // its tokens are counted.
    loop_.advance(101);
    settle([&] { return engine->snapshot->counted.contains(AIUsageTool::claude); });
    EXPECT_EQ(engine->snapshot->reports.at(AIUsageTool::claude).tokens->week, 42);
    // The last demand gone: idle, the snapshot stays.
    engine->setDemand(std::nullopt, "view");
    EXPECT_FALSE(engine->isRunning());
    EXPECT_EQ(engine->debugLines()[1], "watching config false settings false bridge false codex false");
    EXPECT_TRUE(engine->snapshot->looked);
}

// No figure until a count completes; a busy store is asked again without a
// change to watch.
TEST_F(EngineTest, ACountThatFoundItsStoreBusyShowsNoFigureUntilOneCompletes) {
    auto engine = makeEngine({AIUsageTool::gemini});
    // Set before the demand, which starts the first count.
    counters_[AIUsageTool::gemini]->busyCounts = 1;
    engine->setDemand(AIUsageEngine::Demand{Tokens::always, false}, "view");
    // A busy count still marks the tool as counted: the engine has looked, though it has no figure
    // to show.
    settle([&] { return engine->snapshot->counted.contains(AIUsageTool::gemini); });
    EXPECT_TRUE(engine->hasLookedEverywhere());
    const auto& busy = engine->snapshot->reports.at(AIUsageTool::gemini);
    EXPECT_EQ(busy.tokens, std::nullopt);
    EXPECT_EQ(busy.tokensUnread, AIUsageUnread::storeBusy);
    // No file has changed, so only the engine's own retry can bring the second count.
    loop_.advance(4);
    settle([&] { return engine->snapshot->reports.at(AIUsageTool::gemini).tokens.has_value(); });
    EXPECT_EQ(engine->snapshot->reports.at(AIUsageTool::gemini).tokens->week, 42);
    EXPECT_EQ(engine->snapshot->reports.at(AIUsageTool::gemini).tokensUnread, std::nullopt);
    EXPECT_EQ(counters_[AIUsageTool::gemini]->counts, 2);
}

// The 8 tokens booked ahead stay out of the week's 42 until their minute is near. The count is
// then repeated by a timer, without any file change.
TEST_F(EngineTest, AReplyStampedAheadIsCountedAgainWhenItsMinuteComes) {
    auto engine = makeEngine({AIUsageTool::gemini});
    auto& counter = *counters_[AIUsageTool::gemini];
    counter.aheadMinutes = 10;
    // Time moves on only once each count is back in the engine, which then
    // schedules the next.
    loop_.setSettle([this] { flushCounts(); });
    engine->setDemand(AIUsageEngine::Demand{Tokens::always, false}, "view");
    settle([&] { return engine->snapshot->counted.contains(AIUsageTool::gemini); });
    const AIUsageTokenUse first = *engine->snapshot->reports.at(AIUsageTool::gemini).tokens;
    EXPECT_EQ(first.week, 42);
    const Date held = *first.nextHeld;
    // Its minute less the skew is 7 to 8 minutes away.
    loop_.advance(400);
    pumpEvents();
    EXPECT_EQ(counter.counts, 1);
    // The minute held is 541 to 600 s from the start, so a count at 119 s before it falls 422 to
    // 481 s on: after the 400 checked above and within these 500.
    loop_.advance(100);
    EXPECT_EQ(counter.counts, 2);
    EXPECT_EQ(counter.askedAt, (held - 119).unixTime());
    // A day or more ahead, it waits for the next count.
    counter.aheadMinutes = 2 * 1440;
    loop_.advance(500);
    EXPECT_EQ(counter.counts, 3);
    // The second count ran in the minute that starts 120 s before `held` and booked 10 minutes
    // past it, at held + 480. Less the same 119 s, that gives held + 361.
    EXPECT_EQ(counter.askedAt, (held + 361).unixTime());
    pumpEvents();
    // The third count booked two days ahead, which sets no timer, so even a whole day brings no
    // fourth.
    loop_.advance(86400);
    pumpEvents();
    EXPECT_EQ(counter.counts, 3);
}

TEST_F(EngineTest, TwoChangesWithinASecondGiveOneReadASecondLater) {
    auto engine = makeEngine({AIUsageTool::claude});
    engine->setDemand(AIUsageEngine::Demand{Tokens::never, false}, "view");
    settle([&] { return engine->snapshot->looked; });
    // No ".claude" folder: the settings file cannot be watched yet.
    EXPECT_EQ(engine->debugLines()[1], "watching config true settings false bridge false codex false");
    const long before = engine->counts().limits;
    home_.append(".claude.json", " ");
    // Until the change has set the read on the loop.
    ASSERT_TRUE(loop_.runUntil([&] { return loop_.loop().nextDueUptime().has_value(); }, 5000ms));
    loop_.advance(0.5);
    home_.append(".claude.json", " ");
    // A read is already due, so a pending timer cannot show that the second change has arrived;
    // the loop is simply given time for it.
    pumpEvents();
    // The second change, at 0.5 s, moves the read from 1.0 to 1.5. At 1.4 there is none yet, and
    // at 1.6 exactly one.
    loop_.advance(0.9);
    EXPECT_EQ(engine->counts().limits, before);
    loop_.advance(0.2);
    EXPECT_EQ(engine->counts().limits, before + 1);
}

TEST_F(EngineTest, CodexIsAskedAtMostOnceAMinuteAndAgainAfterItsReset) {
    auto engine = makeEngine({AIUsageTool::codex});
    engine->setDemand(AIUsageEngine::Demand{Tokens::never, true}, "view");
    settle([&] { return engine->snapshot->reports.contains(AIUsageTool::codex); });
    EXPECT_EQ(engine->snapshot->reports.at(AIUsageTool::codex).source, AIUsageReport::Source::live);
    EXPECT_TRUE(engine->snapshot->codexChecked);
    // A second demand within the same minute shares the first one's answer.
    engine->setDemand(AIUsageEngine::Demand{Tokens::never, true}, "other");
    EXPECT_EQ(engine->counts().codexAsks, 1);
    // The reset 100 s on, plus 5 s.
    loop_.advance(104);
    // More than a minute has passed by now, yet that alone causes no new ask; the reset does.
    EXPECT_EQ(engine->counts().codexAsks, 1);
    loop_.advance(2);
    EXPECT_EQ(engine->counts().codexAsks, 2);
    // The engine counts an ask before the fake has necessarily been called, so the fake's own
    // count is waited for.
    settle([&] { return asks_ == 2; });
}

TEST_F(EngineTest, TheFiguresAreWholeOnlyOnceCodexHasAnswered) {
    std::promise<void> answer;
    // Holds the fake app-server back until the test sets the promise, which keeps the ask open for
    // as long as the checks below need.
    answerGate_ = answer.get_future().share();
    auto engine = makeEngine({AIUsageTool::codex, AIUsageTool::gemini});
    engine->setDemand(AIUsageEngine::Demand{Tokens::always, true}, "tool");
    settle([&] { return engine->snapshot->counted.contains(AIUsageTool::gemini); });
    // The limits read found Codex installed while its app-server is still asked.
    EXPECT_TRUE(engine->snapshot->codexChecked);
    EXPECT_FALSE(engine->hasAllFigures());
    answer.set_value();
    settle([&] { return engine->hasAllFigures(); });
    EXPECT_EQ(engine->snapshot->reports.at(AIUsageTool::codex).source, AIUsageReport::Source::live);
}

TEST_F(EngineTest, AReadBetweenCodexsResetAndItsReAskKeepsTheReAsk) {
    auto engine = makeEngine({AIUsageTool::codex});
    engine->setDemand(AIUsageEngine::Demand{Tokens::never, true}, "view");
    settle([&] { return engine->snapshot->reports.contains(AIUsageTool::codex); });
    // The reset is 100 s on and its re-ask due at 105; a session log written at
    // 99 is read at 103 (3 s of watch latency, then 1 s), between the two.
    loop_.advance(99);
    home_.write(".codex/sessions/a.jsonl", "{}\n");
    ASSERT_TRUE(loop_.runUntil([&] { return loop_.loop().nextDueUptime() < 104; }, 5000ms));
    // Time is now 103: the log has been read after the reset at 100, and the re-ask at 105 is
    // still to come.
    loop_.advance(4);
    settle([&] { return engine->snapshot->reports.at(AIUsageTool::codex).lastActive.has_value(); });
    EXPECT_EQ(engine->counts().codexAsks, 1);
    // Reaches 105. Had the read at 103 dropped the pending re-ask, the count would stay at 1.
    loop_.advance(2);
    EXPECT_EQ(engine->counts().codexAsks, 2);
    settle([&] { return asks_ == 2; });
}

TEST_F(EngineTest, APauseStopsTheWorkAndTheWakeStartsIt) {
    auto engine = makeEngine({AIUsageTool::claude, AIUsageTool::gemini});
    engine->setDemand(AIUsageEngine::Demand{Tokens::always, false}, "view");
    settle([&] { return engine->snapshot->counted.size() == 2; });
    // Pausing ends the watches and the running state though the demand is still set, which is why
    // the resume needs no new demand.
    activity_->pause(PellucorActivity::Pause::locked);
    EXPECT_EQ(engine->debugLines()[2], "tokens claude idle watch false, gemini idle watch false");
    EXPECT_FALSE(engine->isRunning());
    const long reads = engine->counts().limits;
    activity_->resume(PellucorActivity::Pause::locked);
    loop_.drain();
    // One wake gives one limits read, not one for each tool.
    EXPECT_EQ(engine->counts().limits, reads + 1);
    settle([&] { return counters_[AIUsageTool::gemini]->counts == 2; });
}

TEST_F(EngineTest, AResetDropsWhatIsInFlight) {
    auto engine = makeEngine({AIUsageTool::claude, AIUsageTool::gemini});
    engine->setDemand(AIUsageEngine::Demand{Tokens::always, false}, "view");
    loop_.drain();  // the read is on its way
    engine->reset();
    settle([&] { return counters_[AIUsageTool::gemini]->resets == 1 && counters_[AIUsageTool::claude]->resets == 1; });
    // Gives a late result of the dropped read time to arrive; the snapshot must still be empty
    // afterwards.
    pumpEvents();
    EXPECT_EQ(*engine->snapshot, AIUsageSnapshot{});
    // The next read starts from nothing and counts in full.
    engine->refresh();
    settle([&] { return engine->snapshot->counted.size() == 2; });
    // Equal numbers mean that no count was given a list of changed paths, so nothing was carried
    // over from before the reset.
    EXPECT_EQ(counters_[AIUsageTool::gemini]->fullPasses, counters_[AIUsageTool::gemini]->counts.load());
}

}  // namespace
}  // namespace pellucor::kit
