/*
 * Checks the shared stopwatches: their arithmetic, their texts, the list that holds them, the
 * import from old widgets and changes made by two open documents. A stopwatch is a start date, if
 * it runs, plus the seconds banked by earlier stretches, and its laps are marks of total elapsed
 * time rather than lengths. Changes to the list go through a function applied to one stopwatch,
 * after which an idle one is not kept. Times are small numbers given by hand, so the sums can be
 * followed. The last test uses real shared documents and needs the loop drained for one to see
 * what the other did.
 */
#include "kit/timers/shared_stopwatches.h"

#include "kit/shared/shared_document.h"
#include "kit/shared/tests/shared_test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

namespace pellucor::kit {
namespace {

using platform::Date;
using platform::UUID;
using Precision = SharedStopwatch::Precision;
using ::testing::ElementsAre;

// Fills the last 12 digits with the number, which keeps the ids valid and easy to tell apart.
UUID stopwatchId(int n) {
    char text[40];
    std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012d", n);
    return *UUID::fromString(text);
}

// Puts in a valid id, so that a case needs to spell out only the fields it is about.
SharedStopwatch decoded(const std::string& text) {
    auto json = Json::parse(text);
    json["id"] = stopwatchId(1).uuidString();
    return SharedStopwatch::fromJson(json).value_or(SharedStopwatch{});
}

TEST(SharedStopwatchesTest, DecodingAndEncoding) {
    auto empty = SharedStopwatches::fromJson(Json::object());
    ASSERT_TRUE(empty);
    EXPECT_EQ(*encodeSharedJson(empty->toJson()), R"({"imported":[],"stopwatches":[],"version":1})");

    auto bare = decoded("{}");
    EXPECT_TRUE(bare.isIdle());
    EXPECT_EQ(bare.toJson().dump(), R"({"banked":0.0,"id":"00000000-0000-4000-8000-000000000001","laps":[]})");
    EXPECT_EQ(decoded(R"({"banked":-5})").banked, 0);
    // Marks must be non-negative and must not fall. 1 is dropped for being below 3 and -2 for
    // being negative, while the second 4 stays because equal marks are allowed.
    EXPECT_THAT(decoded(R"({"laps":[3,1,4,4,-2,10]})").laps, ElementsAre(3, 4, 4, 10));
    // One entry that is no number discards the whole list, unlike a mark that is merely out of
    // order.
    EXPECT_TRUE(decoded(R"({"laps":[3,"x"]})").laps.empty());
    EXPECT_FALSE(decoded(R"({"startedAt":"100"})").isRunning());

    // The first entry with an id wins, so 1 second is kept and not 2. The entry with an unreadable
    // id and the imported name that is no text are dropped.
    auto list = SharedStopwatches::fromJson(
        Json::parse(R"({"stopwatches":[{"id":"00000000-0000-4000-8000-000000000001","banked":1},)"
                    R"({"id":"00000000-0000-4000-8000-000000000001","banked":2},{"id":"nope"}],"imported":[1]})"));
    ASSERT_TRUE(list);
    ASSERT_EQ(list->stopwatches.size(), 1u);
    EXPECT_EQ(list->stopwatches[0].banked, 1);
    EXPECT_TRUE(list->imported.empty());
}

TEST(SharedStopwatchesTest, ToggleLapResetAndTheirReadings) {
    SharedStopwatch watch(stopwatchId(1));
    watch.toggle(Date(100));
    // The second toggle pauses and banks 130 - 100 = 30 seconds.
    watch.toggle(Date(130));
    EXPECT_EQ(watch.banked, 30);
    EXPECT_FALSE(watch.isRunning());
    // A lap on a paused stopwatch does nothing.
    watch.lap(Date(140));
    EXPECT_TRUE(watch.laps.empty());
    watch.toggle(Date(200));
    // Elapsed time is the bank plus the present stretch: 30 + (205 - 200) = 35.
    EXPECT_EQ(watch.elapsed(Date(205)), 35);
    // Reset is ignored while the stopwatch runs, so the 30 seconds stay.
    watch.reset();
    EXPECT_EQ(watch.banked, 30);

    SharedStopwatch laps(stopwatchId(2), Date(100));
    laps.lap(Date(110));
    laps.lap(Date(125));
    // The marks 10 and 25 are totals since the start. Lap lengths are their differences, 10 and
    // 15, and the current lap at 130 is 30 - 25 = 5.
    EXPECT_THAT(laps.laps, ElementsAre(10, 25));
    EXPECT_THAT(laps.numberedLaps(), ElementsAre(SharedStopwatch::Lap{1, 10}, SharedStopwatch::Lap{2, 15}));
    EXPECT_EQ(laps.currentLap(Date(130)), 5);
    EXPECT_EQ(laps.elapsed(Date(97)), 0);
    // From a clock behind the start, a lap or a pause counts nothing more:
    // no mark falls below the last, so none is dropped when read again.
    laps.lap(Date(97));
    laps.toggle(Date(96));
    // At 97 the elapsed time reads 0, so the new mark is raised to the last one, 25. The pause
    // banks 25 for the same reason.
    EXPECT_THAT(laps.laps, ElementsAre(10, 25, 25));
    EXPECT_EQ(laps.banked, 25);
    EXPECT_THAT(SharedStopwatch::fromJson(laps.toJson())->laps, ElementsAre(10, 25, 25));
}

TEST(SharedStopwatchesTest, TimeBeyondAnyClockIsHeldAtTheBoundSoItCanBeWritten) {
    // Twice this value is beyond the range of a double. Start and bank together would give
    // infinity, which JSON cannot hold, so elapsed time, laps and bank stop at a finite bound.
    const double huge = 1.7e308;
    SharedStopwatch watch(stopwatchId(1), Date(-huge), huge);
    EXPECT_EQ(watch.elapsed(Date(0)), SharedStopwatch::longestElapsed);
    watch.lap(Date(0));
    EXPECT_THAT(watch.laps, ElementsAre(SharedStopwatch::longestElapsed));
    watch.toggle(Date(0));
    EXPECT_FALSE(watch.isRunning());
    EXPECT_EQ(watch.banked, SharedStopwatch::longestElapsed);
    EXPECT_TRUE(encodeSharedJson(watch.toJson()));
}

TEST(SharedStopwatchesTest, LapExtremesAndTickAnchor) {
    // Builds a paused stopwatch from its marks alone.
    auto withLaps = [](std::vector<double> marks) {
        return SharedStopwatch(stopwatchId(1), std::nullopt, 0, std::move(marks));
    };
    using Extremes = std::pair<std::int64_t, std::int64_t>;
    // The lap lengths are 10, 5, 5, 20 and 20. Numbers count from 1 and the first of equals is
    // taken, so the fastest is 2 and the slowest 4.
    EXPECT_EQ(withLaps({10, 15, 20, 40, 60}).lapExtremes(), Extremes(2, 4));
    // Equal laps, or a single lap, have no fastest and slowest to tell apart.
    EXPECT_FALSE(withLaps({7, 14, 21}).lapExtremes());
    EXPECT_FALSE(withLaps({7}).lapExtremes());

    const Date start(1000);
    // With 2.4 seconds banked the next whole second comes after 0.6, and the anchor lies 0.005
    // beyond it. There a text that cuts off fractions already shows the new second.
    EXPECT_NEAR(*SharedStopwatch(stopwatchId(1), start, 2.4).tickAnchor(1) - start, 0.605, 1e-9);
    EXPECT_NEAR(*SharedStopwatch(stopwatchId(1), start, 3).tickAnchor(1) - start, 0.005, 1e-9);
    // A paused stopwatch has no ticks to line up.
    EXPECT_FALSE(SharedStopwatch(stopwatchId(1), std::nullopt, 3).tickAnchor(1));
}

TEST(SharedStopwatchesTest, ChangeAddsRemovesAndShownFallsBack) {
    SharedStopwatches value;
    // The function is given a new stopwatch when the id is unknown. A lap leaves it idle, so it is
    // not added.
    value.change(stopwatchId(1), [](SharedStopwatch& s) { s.lap(Date(5)); });
    EXPECT_TRUE(value.stopwatches.empty());
    value.change(stopwatchId(1), [](SharedStopwatch& s) { s.toggle(Date(5)); });
    ASSERT_EQ(value.stopwatches.size(), 1u);
    value.change(stopwatchId(1), [](SharedStopwatch& s) { s.toggle(Date(5)); });  // paused at its start: idle
    EXPECT_TRUE(value.stopwatches.empty());
    value.change(stopwatchId(1), [](SharedStopwatch& s) { s.toggle(Date(5)); });
    value.change(stopwatchId(1), [](SharedStopwatch& s) { s.toggle(Date(9)); });
    // Paused with 4 seconds it was kept; the reset makes it idle, and so it is removed.
    value.change(stopwatchId(1), [](SharedStopwatch& s) { s.reset(); });
    EXPECT_TRUE(value.stopwatches.empty());
    // Paused from a clock behind its start: kept, paused at nothing.
    value.change(stopwatchId(1), [](SharedStopwatch& s) { s.toggle(Date(5)); });
    value.change(stopwatchId(1), [](SharedStopwatch& s) { s.toggle(Date(2)); });
    ASSERT_EQ(value.stopwatches.size(), 1u);
    // Refers into the list, so it must not be used after the reset below, which removes the entry.
    const SharedStopwatch& kept = value.stopwatches[0];
    EXPECT_FALSE(kept.isRunning());
    EXPECT_EQ(SharedStopwatch::format(kept.elapsed(Date(2)), Precision::hundredths), "0:00.00");
    // The paused state must also survive being written and read, or a stopwatch showing nothing
    // would vanish from the list.
    const auto decoded = SharedStopwatches::fromJson(*parseSharedJson(*encodeSharedJson(value.toJson())));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, value);
    value.change(stopwatchId(1), [](SharedStopwatch& s) { s.reset(); });
    EXPECT_TRUE(value.stopwatches.empty());

    SharedStopwatches others({SharedStopwatch(stopwatchId(2), Date(10)), SharedStopwatch(stopwatchId(3), Date(15)),
                              SharedStopwatch(stopwatchId(4), std::nullopt, 3)},
                             {});
    // For an unknown id, number 3, running since 15, is chosen over number 2, running since 10,
    // and over number 4, which is last but paused.
    EXPECT_EQ(others.shown(stopwatchId(9)).id, stopwatchId(3));
    SharedStopwatches paused(
        {SharedStopwatch(stopwatchId(2), std::nullopt, 1), SharedStopwatch(stopwatchId(3), std::nullopt, 2)}, {});
    // With none running, the last in the list is shown.
    EXPECT_EQ(paused.shown(stopwatchId(9)).id, stopwatchId(3));
    // An empty list gives a fresh stopwatch with the id that was asked for.
    EXPECT_EQ(SharedStopwatches{}.shown(stopwatchId(9)), SharedStopwatch(stopwatchId(9)));
}

TEST(SharedStopwatchesTest, TextsCutHundredthsAndSaturate) {
    const NumberLocale comma{"de_DE"}, stop{"en_US"};
    // Fractions are cut and not rounded, so 599.999 stays at 9:59,99. From one hour on the
    // hundredths are left out, and negative times read as zero. The huge value stops at
    // 92233720368547758 seconds, the most whose hundredths fit in a signed 64-bit number.
    struct Case {
        double elapsed;
        const char* seconds;
        const char* hundredths;
    } cases[] = {
        {0, "0:00", "0:00,00"},
        {-4, "0:00", "0:00,00"},
        {65.4321, "1:05", "1:05,43"},
        {599.999, "9:59", "9:59,99"},
        {600, "10:00", "10:00,00"},
        {3599.995, "59:59", "59:59,99"},
        {3600, "1:00:00", "1:00:00"},
        {3661.5, "1:01:01", "1:01:01"},
        {360000, "100:00:00", "100:00:00"},
        {1.999, "0:01", "0:01,99"},
        {1e300, "25620477880152:09:18", "25620477880152:09:18"},
        {-1e300, "0:00", "0:00,00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SharedStopwatch::format(c.elapsed, Precision::seconds, comma), c.seconds) << c.elapsed;
        EXPECT_EQ(SharedStopwatch::format(c.elapsed, Precision::hundredths, comma), c.hundredths) << c.elapsed;
    }
    EXPECT_EQ(SharedStopwatch::format(65.4321, Precision::hundredths, stop), "1:05.43");
    // One sample stands for times below an hour, with two digits for the minutes, and one for
    // times from an hour on, which has no hundredths.
    EXPECT_THAT(SharedStopwatch::sampleTexts(Precision::seconds, comma), ElementsAre("00:00", "0:00:00"));
    EXPECT_THAT(SharedStopwatch::sampleTexts(Precision::hundredths, comma), ElementsAre("00:00,00", "0:00:00"));
}

// The run is JSON kept as text inside a widget's settings, so it can fail to parse on its own.
VeskWidgetRecord veskStopwatch(int id, const std::string& run, const std::string& kind = "stopwatch") {
    return VeskWidgetRecord{stopwatchId(id), kind, {{"run", run}}};
}

TEST(SharedStopwatchesTest, VeskImportTakesEachWidgetOnce) {
    // Already owned by widget 7, whose record below must therefore be passed over.
    SharedStopwatches value({SharedStopwatch(stopwatchId(8), Date(1), 0, {}, stopwatchId(7))}, {});
    // Only 1 and 6 are taken. Records 2 to 5 hold no usable time or no JSON, 7 is already owned, 9
    // has a kind with a capital letter and 10 has no run at all.
    const std::vector<VeskWidgetRecord> records = {
        veskStopwatch(1, R"({"startedAt":500,"banked":12.5})"),
        veskStopwatch(2, R"({"banked":-3})"),
        veskStopwatch(3, "{}"),
        veskStopwatch(4, R"({"banked":"5"})"),
        veskStopwatch(5, "not json"),
        veskStopwatch(6, R"({"startedAt":null,"banked":5,"laps":[5,2]})"),
        veskStopwatch(7, R"({"banked":5})"),
        veskStopwatch(9, R"({"banked":5})", "Stopwatch"),
        VeskWidgetRecord{stopwatchId(10), "stopwatch", {}},
    };
    value.importVesk(records, "app.ostermere.vesk");
    ASSERT_EQ(value.stopwatches.size(), 3u);
    EXPECT_EQ(value.stopwatches[1], SharedStopwatch(stopwatchId(1), Date(500), 12.5, {}, stopwatchId(1)));
    // The import takes the marks as they stand, even falling ones; the rule that they must not
    // fall is applied on reading.
    EXPECT_THAT(value.stopwatches[2].laps, ElementsAre(5, 2));
    EXPECT_FALSE(value.stopwatches[2].isRunning());
    value.importVesk(records, "app.ostermere.vesk");
    EXPECT_EQ(value.stopwatches.size(), 3u);
    EXPECT_THAT(value.imported, ElementsAre("app.ostermere.vesk"));
    // Written and read again, the laps that go backwards are gone.
    EXPECT_THAT(SharedStopwatches::fromJson(value.toJson())->stopwatches[2].laps, ElementsAre(5));
}

// Inside this namespace the plain testing means the project's own helpers; the leading colons are
// needed to reach the test library.
class SharedStopwatchesDocumentTest : public testing::SharedFolderFixture, public ::testing::Test {};

TEST_F(SharedStopwatchesDocumentTest, ALapInOneApplicationAndAPauseInAnotherBothHold) {
    // Two documents opened under one name play the two applications.
    auto open = [] {
        return SharedDocument<SharedStopwatches>::create(std::string(SharedStopwatches::documentName), {});
    };
    auto first = open();
    auto second = open();
    // Starts the stopwatch at 100. The drain after it lets the second document see the start; a
    // lap on a stopwatch that is not running would be ignored.
    first->update(
        [](SharedStopwatches& v) { v.change(stopwatchId(1), [](SharedStopwatch& s) { s.toggle(Date(100)); }); });
    loop.drain();
    second->update(
        [](SharedStopwatches& v) { v.change(stopwatchId(1), [](SharedStopwatch& s) { s.lap(Date(110)); }); });
    // The pause follows with no drain after the lap. Both hold only if changes are applied as
    // functions to the shared value and not written as whole copies.
    first->update(
        [](SharedStopwatches& v) { v.change(stopwatchId(1), [](SharedStopwatch& s) { s.toggle(Date(120)); }); });
    loop.drain();
    const auto watch = second->value().stopwatch(stopwatchId(1));
    // The lap is 110 - 100 = 10 and the bank 120 - 100 = 20, read from the document that did not
    // make the pause.
    EXPECT_THAT(watch.laps, ElementsAre(10));
    EXPECT_EQ(watch.banked, 20);
    EXPECT_FALSE(watch.isRunning());
}

}  // namespace
}  // namespace pellucor::kit
