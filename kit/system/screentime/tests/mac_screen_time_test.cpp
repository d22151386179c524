/*
 * Drives the screen-time store against a real database file, with a virtual clock and an access
 * check the test can override. The fixture writes two usage rows, a request goes to the store, and
 * Answer turns its completion into a future to wait on. The number of access checks shows whether
 * a summary was read again or came from the cache. Time moves only through clock.advance, so the
 * ages of cached answers are exact. The last test leaves the store aside and looks at the settings
 * addresses opened on the shared desktop.
 */
#include "kit/system/screentime/mac_screen_time.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <future>
#include <thread>

#include "knowledge_fixture.h"
#include "platform/desktop/desktop.h"
#include "platform/foundation/tests/temporary_folder.h"

namespace pellucor::kit {
namespace {

using platform::Calendar;
using platform::Date;

using testing::at;
using testing::t;

// Catches one completion. The callback holds a pointer to this object, so the object has to stay
// alive until the answer has arrived. Promise and future each work once: use a new Answer for
// every request and call get() a single time.
template <typename T>
struct Answer {
    std::promise<std::optional<T>> promise;
    // Declared after the promise because its initializer uses it.
    std::future<std::optional<T>> future = promise.get_future();
    std::thread::id thread;
    MacScreenTimeStore::Completion<T> completion() {
        return [this](std::optional<T> value) {
            // Written before set_value, which makes the write visible to a test that has seen the
            // future ready. The other way round, reading the thread would be a race.
            thread = std::this_thread::get_id();
            promise.set_value(std::move(value));
        };
    }
    std::optional<T> get() { return future.get(); }
};

class MacScreenTimeStoreTest : public ::testing::Test {
  protected:
    MacScreenTimeStoreTest() {
        // The current calendar is shared by the process. UTC keeps day boundaries independent of
        // the machine, and the destructor puts the former calendar back.
        previous = Calendar::installCurrent(Calendar(Calendar::Identifier::gregorian, "UTC", "en_US"));
        // The members, the store among them, are already built when this body runs, so the file
        // appears after the store but before the first request. The local fixture closes its
        // connection at the end of the body.
        testing::KnowledgeFixture fixture(path);
        fixture.add("a.app", t("2026-06-01T09:00:00Z"), t("2026-06-01T10:00:00Z"));
        fixture.add("b.app", t("2026-05-30T09:00:00Z"), t("2026-05-30T09:30:00Z"));
    }
    ~MacScreenTimeStoreTest() override { Calendar::installCurrent(previous); }

    std::optional<MacScreenTimeDay> summary(Date date) {
        Answer<MacScreenTimeDay> answer;
        store.summary(date, answer.completion());
        return answer.get();
    }

    std::optional<Calendar> previous;
    platform::testing::TemporaryFolder folder;
    std::string path = folder / "knowledgeC.db";
    platform::VirtualClock clock{at("2026-06-01T12:00:00Z")};
    std::atomic<int> tests{0};
    std::atomic<MacScreenTimeAccess> forced{MacScreenTimeAccess::granted};
    // Declared last, so it is built after the path, clock and counters it uses and destroyed
    // before them. The check counts each call and lets the forced value replace only a real
    // granted; a missing file is still reported as unavailable.
    MacScreenTimeStore store{path, clock, [this](const std::string& location) {
                                 ++tests;
                                 const auto real = MacScreenTime::checkAccess(location);
                                 return real == MacScreenTimeAccess::granted ? forced.load() : real;
                             }};
};

TEST_F(MacScreenTimeStoreTest, ADaysSummaryIsReadOnceInThirtySeconds) {
    const auto first = summary(at("2026-06-01T15:00:00Z"));
    ASSERT_TRUE(first);
    // The request was for 15:00, but the summary belongs to the start of its day. That is why the
    // request for 01:00 below finds the same cached entry.
    EXPECT_EQ(first->day, at("2026-06-01T00:00:00Z"));
    EXPECT_EQ(first->apps, (std::vector<MacScreenTimeApp>{{"a.app", 3600}}));
    EXPECT_EQ(tests, 1);
    clock.advance(29.9);
    EXPECT_EQ(summary(at("2026-06-01T01:00:00Z")), first);
    EXPECT_EQ(tests, 1);
    // The age is now 30 seconds, which is already stale: an entry has to be younger than that to
    // be used.
    clock.advance(0.1);
    EXPECT_TRUE(summary(at("2026-06-01T01:00:00Z")));
    EXPECT_EQ(tests, 2);
    // The clock has not moved since the last read, so only the invalidation can cause the third
    // check.
    store.invalidateCache();
    EXPECT_TRUE(summary(at("2026-06-01T01:00:00Z")));
    EXPECT_EQ(tests, 3);
    // The day to come, with access: empty, not none.
    const auto future = summary(at("2026-06-03T10:00:00Z"));
    ASSERT_TRUE(future);
    EXPECT_TRUE(future->isEmpty());
    EXPECT_EQ(future->totalSeconds, 0);
}

TEST_F(MacScreenTimeStoreTest, RecentDaysAreOldestFirstAndBetweenOneAnd28) {
    Answer<std::vector<MacScreenTimeDay>> one;
    // Zero is raised to one day, today.
    store.recentDays(0, one.completion());
    const auto today = one.get();
    ASSERT_TRUE(today);
    ASSERT_EQ(today->size(), 1u);
    EXPECT_EQ(today->front().day, at("2026-06-01T00:00:00Z"));

    Answer<std::vector<MacScreenTimeDay>> many;
    store.recentDays(100, many.completion());
    const auto days = many.get();
    ASSERT_TRUE(days);
    ASSERT_EQ(days->size(), 28u);
    // The request for 100 days is cut to 28, which run from 5 May to 1 June with both ends
    // included.
    EXPECT_EQ(days->front().day, at("2026-05-05T00:00:00Z"));
    // Index 0 is 5 May, so index 25 is 30 May, the day of the b.app row.
    EXPECT_EQ((*days)[25].apps, (std::vector<MacScreenTimeApp>{{"b.app", 1800}}));
    // Only days with use are averaged: (3600 + 1800) / 2 = 2700. The 26 empty days do not pull it
    // down.
    EXPECT_EQ(MacScreenTime::dailyAverage(*days), 2700);

    // Every day now fresh: answered at once, on the caller's thread.
    Answer<std::vector<MacScreenTimeDay>> again;
    store.recentDays(3, again.completion());
    EXPECT_EQ(again.future.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    EXPECT_EQ(again.thread, std::this_thread::get_id());
    // One check for the request of one day and one for the whole batch of 28; the last request
    // needed none.
    EXPECT_EQ(tests, 2);
}

TEST_F(MacScreenTimeStoreTest, WithoutAccessNothingIsQueuedOrRemembered) {
    forced = MacScreenTimeAccess::needsFullDiskAccess;
    EXPECT_EQ(store.access(), MacScreenTimeAccess::needsFullDiskAccess);
    Answer<std::vector<MacScreenTimeRecord>> records;
    store.records(Date(0), Date(1e9), records.completion());
    // A wait of zero seconds proves that the completion ran before records() returned.
    EXPECT_EQ(records.future.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    EXPECT_EQ(records.thread, std::this_thread::get_id());
    EXPECT_EQ(records.get(), std::nullopt);
    Answer<std::vector<MacKnowledgeStream>> census;
    store.streamCounts(census.completion());
    EXPECT_EQ(census.get(), std::nullopt);
    // The check made by access() was remembered and served both the records and the census.
    EXPECT_EQ(tests, 1);

    // A summary request tests afresh; its none is not kept.
    EXPECT_EQ(summary(at("2026-06-01T10:00:00Z")), std::nullopt);
    EXPECT_EQ(tests, 2);
    forced = MacScreenTimeAccess::granted;
    EXPECT_EQ(store.access(), MacScreenTimeAccess::needsFullDiskAccess);  // remembered 5 s
    // The summary does its own check instead of trusting the remembered refusal. Its result then
    // replaces the remembered one, so access() reports granted although the clock has not moved.
    EXPECT_TRUE(summary(at("2026-06-01T10:00:00Z")));
    EXPECT_EQ(store.access(), MacScreenTimeAccess::granted);
}

TEST_F(MacScreenTimeStoreTest, AccessIsTestedAtMostEveryFiveSeconds) {
    EXPECT_EQ(store.access(), MacScreenTimeAccess::granted);
    clock.advance(4.9);
    EXPECT_EQ(store.access(), MacScreenTimeAccess::granted);
    EXPECT_EQ(tests, 1);
    // Five seconds since the check itself. The read at 4.9 seconds did not renew the age, or the
    // old answer would still be served here.
    clock.advance(0.1);
    std::filesystem::remove(path);
    EXPECT_EQ(store.access(), MacScreenTimeAccess::unavailable);
    EXPECT_EQ(tests, 2);
}

TEST_F(MacScreenTimeStoreTest, RecordsAndTheCensusComeFromTheRecordsQueue) {
    Answer<std::vector<MacScreenTimeRecord>> records;
    store.records(at("2026-06-01T00:00:00Z"), at("2026-06-02T00:00:00Z"), records.completion());
    EXPECT_EQ(records.get(),
              (std::vector<MacScreenTimeRecord>{{"a.app", t("2026-06-01T09:00:00Z"), t("2026-06-01T10:00:00Z")}}));
    // With access granted the read leaves the caller's thread, unlike the refusal above.
    EXPECT_NE(records.thread, std::this_thread::get_id());
    Answer<std::vector<MacKnowledgeStream>> census;
    store.streamCounts(census.completion());
    EXPECT_EQ(census.get(), (std::vector<MacKnowledgeStream>{{"/app/usage", 2}}));
}

TEST_F(MacScreenTimeStoreTest, SummariesAndRecordsRunTogetherFromManyThreads) {
    std::vector<std::thread> threads;
    std::atomic<int> answered{0};
    for (int index = 0; index < 8; ++index) {
        // Odd threads ask for a summary and even ones for records, four of each, and all of them
        // also call access(). Each waits on an Answer of its own, so a lost completion would hang
        // the test rather than fail it.
        threads.emplace_back([&, index] {
            if (index % 2) {
                Answer<MacScreenTimeDay> day;
                store.summary(at("2026-06-01T10:00:00Z"), day.completion());
                if (day.get()) ++answered;
            } else {
                Answer<std::vector<MacScreenTimeRecord>> records;
                store.records(Date(0), Date(1e9), records.completion());
                if (records.get()) ++answered;
            }
            store.access();
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(answered, 8);
}

TEST(MacScreenTimeSettings, OpensTheFirstPaneTheWorkspaceTakes) {
    auto& desktop = platform::Desktop::reset();
    MacScreenTime::openFullDiskAccessSettings();
    MacScreenTime::openSettings();
    // One address per call, in call order. Trying another pane after the first was taken would add
    // a further entry here.
    EXPECT_EQ(desktop.openedURLs(), (std::vector<std::string>{MacScreenTime::fullDiskAccessSettingsURL,
                                                              "x-apple.systempreferences:com.apple.Screen-Time-"
                                                              "Settings.extension"}));
    platform::Desktop::reset();
}

}  // namespace
}  // namespace pellucor::kit
