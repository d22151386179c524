#include "kit/dev/endpoints/endpoint_watch.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "kit/dev/activity/tests/activity_test_world.h"

namespace pellucor::kit {
namespace {

const std::string shop = "https://shop.invalid/";
const std::string api = "https://api.invalid/";

// Writes its own address into the fixture's pointer while it lives and null when destroyed, so a
// test can both reach the watch's monitor and see that the watch has let go of it.
struct FakeNetwork : NetworkPathMonitor {
    explicit FakeNetwork(FakeNetwork** current) : current(current) { *current = this; }
    ~FakeNetwork() override { *current = nullptr; }
    void start(Handler given) override { handler = std::move(given); }
    void cancel() override { handler = nullptr; }
    FakeNetwork** current;
    Handler handler;
};

class EndpointWatchTest : public ::testing::Test {
  protected:
    struct Asked {
        std::string url;
        bool useGET, retry;
        EndpointProber::Completion completion;
    };
    void SetUp() override {
        activity = PellucorActivity::make(platform::NotificationCenter::workspaceCenter(), *test.bus);
        watch = EndpointWatch::make(
            [this](const std::string& url, bool useGET, bool retry, EndpointProber::Completion completion) {
                asked.push_back({url, useGET, retry, std::move(completion)});
            },
            [this] { return std::make_unique<FakeNetwork>(&network); }, *activity);
        subscription = watch->states.subscribe([this](const auto&) { ++publications; });
        publications = 0;
    }
    // Answers every check still waiting.
    void answer(std::optional<int> status, std::optional<EndpointCheckFailure> failure = std::nullopt,
                bool usedGET = false) {
        // The list is emptied before the completions run, as a completion may lead to a new check;
        // that one lands in the fresh `asked` and waits for the next call instead of disturbing
        // this loop.
        auto waiting = std::move(asked);
        asked.clear();
        for (auto& one : waiting)
            one.completion({platform::Date::now(), status, status ? std::optional(0.05) : std::nullopt, failure},
                           usedGET);
        answered += waiting.size();
    }

    ActivityTestWorld test;
    std::shared_ptr<PellucorActivity> activity;
    std::shared_ptr<EndpointWatch> watch;
    std::vector<Asked> asked;
    size_t answered = 0;
    FakeNetwork* network = nullptr;
    platform::Subscription subscription;
    int publications = 0;
};

TEST_F(EndpointWatchTest, OneCheckPerAddressHoweverManyWidgetsWantIt) {
    watch->setWanted("a", std::vector{shop});
    watch->setWanted("b", std::vector{shop});
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].retry);
    EXPECT_FALSE(asked[0].useGET);
    watch->checkAll();  // still running: skipped
    EXPECT_EQ(asked.size(), 1u);
    answer(200);
    EXPECT_EQ(verdictOf(watch->states->at(shop)), EndpointVerdict::up);
    EXPECT_EQ(publications, 1);

    watch->setWanted("a", std::vector{shop});  // the same list: nothing new
    EXPECT_TRUE(asked.empty());
    watch->setWanted("a", std::vector{shop, api});  // only the new address at once
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].url, api);
    answer(200);

    test.loop.advance(30);
    EXPECT_TRUE(asked.empty());
    test.loop.advance(30);  // the tick at 60 s: both are due
    EXPECT_EQ(asked.size(), 2u);
    answer(200);
    // The first answers for `shop` and for `api` published once each, and the two answered at 60 s
    // once each again.
    EXPECT_EQ(publications, 2 + 2);  // each new result changes `since`'s record

    // No list and an empty list both withdraw a widget's wish. After the last one the timer and
    // the network monitor go, but the results stay.
    watch->setWanted("a", std::nullopt);
    watch->setWanted("b", std::vector<std::string>{});
    EXPECT_FALSE(watch->poller().timer());
    EXPECT_FALSE(watch->isWatchingNetwork());
    EXPECT_EQ(network, nullptr);
    EXPECT_TRUE(watch->states->contains(shop));
}

TEST_F(EndpointWatchTest, DueRuleGetMemoryAndNoSecondChanceWhenDown) {
    watch->setWanted("a", std::vector{shop});
    answer(200, std::nullopt, true);
    EXPECT_TRUE(watch->wantsGET(shop));
    // The check was asked at 0 s, so 44 s is one short of due and the next second, 45, makes it
    // due.
    test.loop.advance(44);
    watch->poller().lookNow();  // asked 44 s ago: not due
    EXPECT_TRUE(asked.empty());
    test.loop.advance(1);
    watch->poller().lookNow();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].useGET);
    EXPECT_TRUE(asked[0].retry);
    answer(500);
    watch->checkAll();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_FALSE(asked[0].retry);  // down: no second chance

    // Forgetting drops the record and the GET memory but does not cancel the check: its late
    // answer opens a new record, which holds that one latency only.
    watch->forget(shop);  // while its check runs
    EXPECT_FALSE(watch->states->contains(shop));
    EXPECT_FALSE(watch->wantsGET(shop));
    answer(200);
    EXPECT_EQ(watch->states->at(shop).latencies.size(), 1u);
}

TEST_F(EndpointWatchTest, OfflineAddressesAreCheckedWhenTheNetworkReturns) {
    watch->setWanted("a", std::vector{shop});
    ASSERT_TRUE(network);
    answer(std::nullopt, EndpointCheckFailure::offline);
    watch->setWanted("a", std::vector{shop, api});
    answer(200);
    EXPECT_EQ(verdictOf(watch->states->at(shop)), EndpointVerdict::unknown);

    // Losing the network asks nothing. Its return asks only `shop`, whose last check failed as
    // offline, and not `api`, which had an answer.
    network->handler(false);
    test.loop.drain();
    EXPECT_TRUE(asked.empty());
    network->handler(true);
    test.loop.drain();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].url, shop);
    answer(200);
    EXPECT_EQ(verdictOf(watch->states->at(shop)), EndpointVerdict::up);
}

TEST_F(EndpointWatchTest, DemonstrationMakesNoRequests) {
    watch->setWanted("a", std::vector{shop});
    EndpointHealth shown;
    shown.record({platform::Date(0), 204, 0.01, std::nullopt}, 180);
    watch->setDemo(EndpointWatch::States{{api, shown}});
    answer(200);  // a check from before the demonstration is dropped
    EXPECT_EQ(*watch->states, (EndpointWatch::States{{api, shown}}));
    test.loop.advance(120);
    watch->checkAll();
    EXPECT_TRUE(asked.empty());
    // Leaving the demonstration clears its states and asks at once for `shop`, which "a" still
    // wants.
    watch->setDemo(std::nullopt);
    EXPECT_TRUE(watch->states->empty());
    EXPECT_EQ(asked.size(), 1u);
}

}  // namespace
}  // namespace pellucor::kit

namespace pellucor::kit {
namespace {

TEST(NetworkPathMonitorTest, TellsThePathAtOnceAndStopsWhenCancelled) {
    auto monitor = NetworkPathMonitor::system();
    std::mutex lock;
    std::condition_variable told;
    std::vector<bool> updates;
    // The handler may run on another thread, so the lock guards `updates`. The predicate of the
    // wait below also covers an update that came before the wait began.
    monitor->start([&](bool satisfied) {
        std::lock_guard guard(lock);
        updates.push_back(satisfied);
        told.notify_all();
    });
    {
        std::unique_lock guard(lock);
        ASSERT_TRUE(told.wait_for(guard, std::chrono::seconds(10), [&] { return !updates.empty(); }));
        EXPECT_EQ(updates.front(), NetworkPathMonitor::hasDefaultRoute());
    }
    // The handler refers to locals that are destroyed before `monitor`, so it is cancelled while
    // they still exist. A second cancel must do no harm.
    monitor->cancel();
    monitor->cancel();
}

}  // namespace
}  // namespace pellucor::kit
