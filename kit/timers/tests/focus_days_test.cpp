/*
 * Checks how finished focus rounds become daily tallies of minutes and rounds per application,
 * shared through one document. dayTotals turns runs into totals per day, record merges such a
 * total into the stored tallies, and total and week add the applications up again. The recorder
 * tests follow the path from a run to the document: a total that grows is written, a lower one is
 * not, and a refused write is tried again.
 */
#include "kit/timers/focus_days.h"

#include "kit/shared/tests/shared_test_support.h"
#include "platform/foundation/logger.h"
#include "platform/foundation/preferences_storage.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

namespace pellucor::kit {
namespace {

using platform::Date;
using Tally = SharedFocusDays::Tally;
using Total = SharedFocusDays::Total;
using ::testing::ElementsAre;

const DayCalendar utc{"UTC"};

PomodoroRun runOf(const char* day, std::int64_t count, std::vector<std::int64_t> sessions, std::int64_t focus = 25) {
    PomodoroRun run;
    run.day = day;
    run.count = count;
    run.lengths.focus = focus;
    for (auto minutes : sessions)
        run.sessions.push_back({Date(0), minutes});
    return run;
}

TEST(SharedFocusDaysTest, DayTotalsOfRuns) {
    using Totals = std::map<std::string, Total>;
    // Rounds without a session count at the focus length: 25 + 30 plus one round of 25 is 80.
    EXPECT_EQ(FocusDaysRecorder::dayTotals({runOf("2026-12-20", 3, {25, 30})}), (Totals{{"2026-12-20", {80, 3}}}));
    // With more sessions than rounds, the minutes of both sessions are summed but the rounds stay
    // at the count.
    EXPECT_EQ(FocusDaysRecorder::dayTotals({runOf("2026-12-20", 1, {20, 5})}), (Totals{{"2026-12-20", {25, 1}}}));
    // A negative session counts as 0 and a focus length of 0 as 1, so one listed and one missing
    // round give 1 minute. At the other end, the length of 500 below is cut to 180.
    EXPECT_EQ(FocusDaysRecorder::dayTotals({runOf("d", 2, {-10}, 0)}), (Totals{{"d", {1, 2}}}));
    EXPECT_EQ(FocusDaysRecorder::dayTotals({runOf("d", 1, {}, 500)}), (Totals{{"d", {180, 1}}}));
    EXPECT_TRUE(FocusDaysRecorder::dayTotals({runOf("d", 0, {25})}).empty());
    EXPECT_EQ(FocusDaysRecorder::dayTotals({runOf("d", 2, {25, 25}), runOf("d", 1, {25})}), (Totals{{"d", {75, 3}}}));
}

TEST(SharedFocusDaysTest, SumsOfStoredCountsHoldAtTheLargestValue) {
    constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();
    using Totals = std::map<std::string, Total>;
    // largest × 25 would overflow, so the product stops at the largest value; the sums below do
    // the same.
    EXPECT_EQ(FocusDaysRecorder::dayTotals({runOf("d", largest, {})}), (Totals{{"d", {largest, largest}}}));
    EXPECT_EQ(FocusDaysRecorder::dayTotals({runOf("d", 2, {largest, 10})}), (Totals{{"d", {largest, 2}}}));
    EXPECT_EQ(FocusDaysRecorder::dayTotals({runOf("d", largest, {25}), runOf("d", 1, {25})}),
              (Totals{{"d", {largest, largest}}}));
    SharedFocusDays value;
    value.tallies = {{"d", "a", largest, largest}, {"d", "b", 10, 1}, {"e", "a", 1, 1}};
    EXPECT_EQ(value.total("d"), (Total{largest, largest}));
    EXPECT_EQ(value.total("e"), (Total{1, 1}));
}

TEST(SharedFocusDaysTest, RecordNeverLowersAndPrunesToSevenDays) {
    SharedFocusDays value;
    value.tallies = {
        {"2026-12-19", "a", 60, 2}, {"2026-12-13", "b", 5, 1}, {"2026-12-21", "b", 1, 1}, {"2026-12-14", "c", 1, 1}};
    // Minutes and rounds keep their own maximum: 60 and 2 merged with 50 and 3 give 60 and 3. With
    // today on the 20th, the 14th is the oldest day kept, so the 13th goes; the 21st, a day ahead,
    // stays.
    value.record(50, 3, "2026-12-19", "a", "2026-12-20", utc);
    // An empty total adds no tally, and the negative minutes below are stored as 0.
    value.record(0, 0, "2026-12-20", "a", "2026-12-20", utc);
    value.record(-5, 1, "2026-12-18", "a", "2026-12-20", utc);
    EXPECT_THAT(value.tallies, ElementsAre(Tally{"2026-12-14", "c", 1, 1}, Tally{"2026-12-18", "a", 0, 1},
                                           Tally{"2026-12-19", "a", 60, 3}, Tally{"2026-12-21", "b", 1, 1}));

    auto read = SharedFocusDays::fromJson(Json::parse(
        R"({"version":2,"tallies":[{"day":"d","app":"a","minutes":1,"rounds":1},{"day":"d","minutes":1,"rounds":1},)"
        R"({"day":"e","app":"a","minutes":2,"rounds":true},{"day":"f","app":"b","minutes":3,"rounds":1}]})"));
    ASSERT_TRUE(read);
    // The entry without an app and the one with a boolean for rounds are dropped; the other two
    // stay.
    EXPECT_EQ(read->tallies.size(), 2u);
    EXPECT_EQ(read->toJson()["version"], 2);
    EXPECT_TRUE(SharedFocusDays::fromJson(Json::parse(R"({"tallies":null})"))->tallies.empty());
}

TEST(SharedFocusDaysTest, TheWeekFollowsTheFirstWeekday) {
    SharedFocusDays value;
    value.tallies = {{"2026-12-23", "a", 50, 2}, {"2026-12-23", "b", 25, 1}};
    const Date wednesday = *DayStamp::date("2026-12-23", utc) + 12 * 3600;
    // The last argument is the first weekday, 1 for Sunday and 2 for Monday, so index 2 is
    // Wednesday the 23rd.
    auto monday = value.week(wednesday, utc, 2);
    ASSERT_EQ(monday.size(), 7u);
    EXPECT_EQ(monday[0].key, "2026-12-21");
    EXPECT_EQ(monday[6].key, "2026-12-27");
    EXPECT_FALSE(monday[1].isToday || monday[1].isAhead);
    EXPECT_TRUE(monday[2].isToday);
    EXPECT_EQ(monday[2].total, (Total{75, 3}));
    EXPECT_TRUE(monday[3].isAhead);
    EXPECT_EQ(monday[4].total, Total::zero());
    EXPECT_EQ(value.week(wednesday, utc, 1)[0].key, "2026-12-20");
}

class FocusDaysRecorderTest : public testing::SharedFolderFixture, public ::testing::Test {
  protected:
    // Declared before the engine, which is built from it; members are initialized in this order.
    std::shared_ptr<platform::PreferencesStorage> storage =
        std::make_shared<platform::PreferencesStorage>(temporary / "defaults");
    std::shared_ptr<PomodoroEngine> engine =
        PomodoroEngine::make(*platform::UserDefaults::suite("app.ostermere.test", storage), "runs", {}, utc);
    std::shared_ptr<SharedDocument<SharedFocusDays>> document =
        SharedDocument<SharedFocusDays>::create(std::string(SharedFocusDays::documentName), {});
};

TEST_F(FocusDaysRecorderTest, CompletedFocusBecomesThisApplicationsTally) {
    const auto id = platform::UUID::random();
    PomodoroRun run = runOf("2001-01-01", 2, {25});
    engine->update(run, id);
    // The run exists before the recorder does, so making the recorder already writes it: 25 for
    // the session and 25 for the second round.
    auto recorder = FocusDaysRecorder::make(*engine, document, "app.ostermere.orvik", {}, utc);
    EXPECT_THAT(document->value().tallies, ElementsAre(Tally{"2001-01-01", "app.ostermere.orvik", 50, 2}));
    const auto revision = document->revision();
    recorder->record({runOf("2001-01-01", 1, {10})});  // lower in both: nothing written
    EXPECT_EQ(document->revision(), revision);
    EXPECT_EQ(recorder->recorded().at("2001-01-01"), (Total{50, 2}));
}

// A refused write is no write: said once while it lasts, and tried again
// with the next change of the runs until the store takes it.
TEST_F(FocusDaysRecorderTest, ARefusedWriteIsLoggedAndTriedAgain) {
    const std::string lock = sharedFolder() + "/.focus-days.lock";
    std::filesystem::create_directories(lock);  // a lock that cannot be taken
    platform::LogStore::shared().clear();
    auto recorder = FocusDaysRecorder::make(*engine, document, "app.ostermere.orvik", {}, utc);
    recorder->record({runOf("2001-01-01", 1, {25})});
    recorder->record({runOf("2001-01-01", 1, {25})});
    EXPECT_TRUE(document->value().tallies.empty());
    EXPECT_TRUE(recorder->recorded().empty());
    EXPECT_THAT(recorder->refusal(), ::testing::StartsWith("focus-days not changed: its lock cannot be taken"));
    // Two refused attempts give one entry, and recorded stays empty, so the day is not taken as
    // done.
    const auto entries = platform::LogStore::shared().entries("app.ostermere.shared", "focus");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_THAT(entries[0].message, ::testing::HasSubstr("2001-01-01 was not written: focus-days not changed: "));

    std::filesystem::remove(lock);
    // The same run again: it is written now because the refused attempts left nothing recorded.
    recorder->record({runOf("2001-01-01", 1, {25})});
    EXPECT_THAT(document->value().tallies, ElementsAre(Tally{"2001-01-01", "app.ostermere.orvik", 25, 1}));
    EXPECT_EQ(recorder->recorded().at("2001-01-01"), (Total{25, 1}));
    EXPECT_EQ(recorder->refusal(), "");
}

}  // namespace
}  // namespace pellucor::kit
