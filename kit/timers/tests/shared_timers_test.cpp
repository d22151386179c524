/*
 * Checks the shared timer list through its public calls: reading and writing JSON, limits on
 * standalone timers, display order, finishing and pruning, forecasts of later states and the
 * import of two legacy formats. The tests build timers with small numbered ids around one fixed
 * instant, so expected dates are plain sums and the real clock plays no part. The last tests use
 * the list as a document: first through two handles in one process, then from four helper
 * processes that write at the same time. The helpers run a disabled test of this file, which gets
 * its folder and index through environment variables.
 */
#include "kit/timers/shared_timers.h"

#include "kit/shared/tests/shared_test_support.h"
#include "platform/foundation/tests/helper_process.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>

namespace pellucor::kit {
namespace {

using platform::Date;
using platform::UUID;
using Phase = SharedTimer::Phase;
using ::testing::ElementsAre;

const Date timersNow(800'000'000);

// The twelve zero-padded digits complete a 36-character UUID text, which fits the 40-byte buffer
// with its terminator. Equal numbers give equal ids, so a test can build the same id again instead
// of keeping it.
UUID timerId(int n) {
    char text[40];
    std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012d", n);
    return *UUID::fromString(text);
}

// The timer is 60 seconds long and starts at end - 60, so it runs out exactly at end:
// runningUntil(1, timersNow + 10) has been running for 50 seconds at timersNow.
SharedTimer runningUntil(int id, Date end, std::optional<UUID> widget = std::nullopt) {
    SharedTimer timer(std::nullopt, 60, end - 60, widget, timerId(id));
    return timer;
}

// Finishing the timer at its own end makes finishedAt equal to end, which the staleness and
// pruning tests count from.
SharedTimer finishedAt(int id, Date end, std::optional<UUID> widget = std::nullopt) {
    auto timer = runningUntil(id, end, widget);
    timer.finishIfDue(end, "x");
    return timer;
}

// Keeps order and duplicates, so one comparison checks both which timers are left and how they are
// sorted.
std::vector<UUID> ids(const std::vector<SharedTimer>& timers) {
    std::vector<UUID> list;
    for (const auto& t : timers)
        list.push_back(t.id);
    return list;
}

TEST(SharedTimersTest, EmptyObjectAndEncoding) {
    auto value = SharedTimers::fromJson(Json::object());
    ASSERT_TRUE(value);
    EXPECT_EQ(*value, SharedTimers{});
    // The comparison is of exact text, so the key order matters, and empty lists must be written
    // out instead of being dropped.
    EXPECT_EQ(*encodeSharedJson(value->toJson()), R"({"imported":[],"timers":[],"version":1})");
    EXPECT_FALSE(SharedTimers::fromJson(Json::array()));

    // Bad input is handled at different levels. A Boolean version falls back to 1, and each
    // unreadable timer is dropped by itself, but one element that is not a text empties the whole
    // imported list, so "a" goes along with 2.
    auto odd = SharedTimers::fromJson(Json::parse(R"({"version":true,"timers":[1,{"id":"x"}],"imported":["a",2]})"));
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->version, 1);
    EXPECT_TRUE(odd->timers.empty());
    EXPECT_TRUE(odd->imported.empty());
}

TEST(SharedTimersTest, DoublesRoundTripExactly) {
    SharedTimers value;
    // Neither value has a short exact decimal form: 0.1 + 0.2 is 0.30000000000000004. An encoder
    // that rounded to fewer digits would make the equality below fail.
    value.timers.push_back(SharedTimer(std::string("tea"), 0.1 + 0.2, Date(1.0 / 3.0)));
    auto text = encodeSharedJson(value.toJson());
    auto back = SharedTimers::fromJson(*parseSharedJson(*text));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, value);
}

TEST(SharedTimersTest, DuplicateIdsStayAndRemoveTakesAll) {
    SharedTimers value(
        {runningUntil(1, timersNow + 10), runningUntil(2, timersNow + 20), runningUntil(1, timersNow + 30)}, {});
    // A lookup returns the first timer with the id, the one ending at +10 and not the one at +30,
    // while remove takes out both.
    EXPECT_EQ(*value.timer(timerId(1))->endDate, timersNow + 10);
    value.remove(timerId(1));
    EXPECT_THAT(ids(value.timers), ElementsAre(timerId(2)));
}

TEST(SharedTimersTest, AddStandaloneRoundsLimitsAndReplaces) {
    // An empty length means the request is refused. Halves round up (2.5 to 3, 90.5 to 91), 0.4 is
    // raised to 1 instead of becoming 0, and 90 is cut to a maximum of 60. Infinity is refused
    // like zero and negative lengths, yet the huge but finite 1e300 is cut to 3600.
    struct Case {
        double asked, maximum;
        std::optional<double> length;
    } cases[] = {{0.4, 3600, 1}, {2.5, 3600, 3}, {90.5, 3600, 91},      {90, 60, 60},
                 {-5, 3600, {}}, {0, 3600, {}},  {1.0 / 0.0, 3600, {}}, {1e300, 3600, 3600}};
    for (const auto& c : cases) {
        // A new list for each case keeps the limit on the number of standalone timers out of these
        // results.
        SharedTimers value;
        auto added = value.addStandalone(std::nullopt, c.asked, timersNow, std::nullopt, c.maximum);
        EXPECT_EQ(added ? std::optional(added->duration) : std::nullopt, c.length) << c.asked;
    }

    SharedTimers value;
    value.timers.push_back(runningUntil(9, timersNow + 5, timerId(99)));  // widget timers never count
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(value.addStandalone(std::nullopt, 60, timersNow, std::nullopt, 3600));
    // Four standalone timers fill the limit although the list holds five timers in all.
    EXPECT_FALSE(value.canAddStandalone());
    EXPECT_FALSE(value.addStandalone(std::nullopt, 60, timersNow, std::nullopt, 3600));
    // Index 0 is the widget timer, so index 2 is the second standalone one.
    const UUID second = value.timers[2].id;
    // Naming a timer to replace lets the call succeed at the limit: the old one leaves, the new
    // one goes to the end, and the count stays at four.
    auto replaced = value.addStandalone(std::string("new"), 30, timersNow, second, 3600);
    ASSERT_TRUE(replaced);
    EXPECT_EQ(value.timers.back().id, replaced->id);
    EXPECT_FALSE(value.timer(second));
    EXPECT_EQ(value.standaloneTimers().size(), 4u);
}

TEST(SharedTimersTest, DisplayOrderPrimaryAndVisible) {
    SharedTimer pausedOld = runningUntil(1, timersNow + 100);
    // The creation dates are set by hand because they decide the order among paused timers.
    pausedOld.createdAt = Date(10);
    pausedOld.pause(timersNow);
    SharedTimer pausedNew = runningUntil(5, timersNow + 100);
    pausedNew.createdAt = Date(20);
    pausedNew.pause(timersNow);
    SharedTimers value({pausedOld, runningUntil(2, timersNow + 50), finishedAt(3, timersNow + 40),
                        runningUntil(4, timersNow + 30), pausedNew},
                       {});
    // Finished timers come first, then running ones by nearest end (+30 before +50), then paused
    // ones with the newest first (created at 20 before 10).
    EXPECT_THAT(ids(SharedTimers::ordered(value.timers)),
                ElementsAre(timerId(3), timerId(4), timerId(2), timerId(5), timerId(1)));
    EXPECT_TRUE(value.visible(timersNow, 0).empty());
    EXPECT_TRUE(value.visible(timersNow, -3).empty());
    EXPECT_EQ(value.visible(timersNow, 2).size(), 2u);

    // Timer 3 finished at +40, so at this moment 3601 seconds have passed since then. The choice
    // falls to timer 4, the next in display order, while a paused timer stays featured however
    // late it is.
    const Date late = timersNow + 40 + 3601;
    EXPECT_EQ(value.primary(timerId(3), late)->id, timerId(4));  // the featured one went stale
    EXPECT_EQ(value.primary(timerId(1), late)->id, timerId(1));
}

TEST(SharedTimersTest, FinishDueAndPrune) {
    SharedTimers value({runningUntil(1, timersNow - 1), runningUntil(2, timersNow + 5), runningUntil(3, timersNow)},
                       {});
    // An empty set of ids lets no timer finish, while leaving the argument out lets every due
    // timer finish.
    EXPECT_TRUE(value.finishDue(timersNow, "a", std::set<UUID>{}).empty());
    // A timer ending exactly now counts as due, so timer 3 is included along with the overdue
    // timer 1.
    EXPECT_THAT(value.finishDue(timersNow, "a"), ElementsAre(timerId(1), timerId(3)));
    EXPECT_EQ(*value.timer(timerId(1))->ringer, "a");
    // The first call has already finished both timers under "a", so a second caller gets no ids
    // and the same finish is not reported twice.
    EXPECT_TRUE(value.finishDue(timersNow, "b").empty());

    // Both timers finished 3601 seconds ago, but pruning removes just the one without an owner
    // widget. The return value tells whether anything was removed, so the second call gives false.
    SharedTimers aged({finishedAt(1, timersNow - 3601), finishedAt(2, timersNow - 3601, timerId(50))}, {});
    EXPECT_TRUE(aged.pruneStandalone(timersNow));
    EXPECT_THAT(ids(aged.timers), ElementsAre(timerId(2)));
    EXPECT_FALSE(aged.pruneStandalone(timersNow));
}

TEST(SharedTimersTest, TimelineForecastsFinishesAndDepartures) {
    const SharedTimers one({runningUntil(1, timersNow + 60)}, {});
    // The current state is part of every timeline, even when the limit is zero or negative.
    for (int limit : {1, 0, -2})
        EXPECT_EQ(one.timeline(timersNow, timersNow + 3600, limit).size(), 1u);

    // The moments are now and the finish at +60. The departure would come at 60 + 3601 = 3661
    // seconds, which is past this horizon of 3600.
    auto moments = one.timeline(timersNow, timersNow + 3600, 10);
    ASSERT_EQ(moments.size(), 2u);
    EXPECT_EQ(moments[1].date, timersNow + 60);
    EXPECT_EQ(moments[1].value.timers[0].phase, Phase::finished);
    EXPECT_EQ(*moments[1].value.timers[0].finishedAt, timersNow + 60);
    EXPECT_EQ(*moments[1].value.timers[0].ringer, "");

    // A horizon of 7200 seconds takes in the departure at 3661, after which the list is empty.
    moments = one.timeline(timersNow, timersNow + 7200, 10);
    ASSERT_EQ(moments.size(), 3u);
    EXPECT_EQ(moments[2].date, timersNow + 60 + 3601);
    EXPECT_TRUE(moments[2].value.timers.empty());

    const SharedTimers widget({runningUntil(1, timersNow + 60, timerId(70))}, {});
    // A widget timer has no departure, so even a horizon of 1e6 seconds gives just the current
    // state and the finish.
    EXPECT_EQ(widget.timeline(timersNow, timersNow + 1e6, 10).size(), 2u);

    const SharedTimers overdue({runningUntil(1, timersNow - 5)}, {});
    // A timer that is already overdue is forecast as finished at the start of the timeline, not at
    // its own end five seconds earlier.
    EXPECT_EQ(*overdue.timeline(timersNow, timersNow, 5)[0].value.timers[0].finishedAt, timersNow);

    // The horizon is inclusive: a finish exactly at +60 is listed, and one millisecond less leaves
    // it out.
    EXPECT_EQ(one.timeline(timersNow, timersNow + 60, 5).size(), 2u);
    EXPECT_EQ(one.timeline(timersNow, timersNow + 59.999, 5).size(), 1u);

    // Finishes 5 milliseconds apart share one moment, giving two with the current state, while 20
    // milliseconds apart they stay separate and give three.
    const SharedTimers close({runningUntil(1, timersNow + 30), runningUntil(2, timersNow + 30.005)}, {});
    EXPECT_EQ(close.timeline(timersNow, timersNow + 100, 5).size(), 2u);
    const SharedTimers apart({runningUntil(1, timersNow + 30), runningUntil(2, timersNow + 30.02)}, {});
    EXPECT_EQ(apart.timeline(timersNow, timersNow + 100, 5).size(), 3u);

    const SharedTimers three(
        {runningUntil(1, timersNow + 10), runningUntil(2, timersNow + 20), runningUntil(3, timersNow + 30)}, {});
    // The limit counts the current state too, so of the four states up to +30 just two come back.
    EXPECT_EQ(three.timeline(timersNow, timersNow + 100, 2).size(), 2u);

    // Time alone does not change a paused timer, so it has one moment and no next change.
    SharedTimer paused = runningUntil(1, timersNow + 10);
    paused.pause(timersNow);
    EXPECT_EQ(SharedTimers({paused}, {}).timeline(timersNow, timersNow + 1e6, 10).size(), 1u);
    EXPECT_FALSE(SharedTimers({paused}, {}).nextChange(timersNow));
    // An overdue timer's next change is now instead of a date in the past. For one that finished
    // 10 seconds ago it is the departure, 3591 seconds from now.
    EXPECT_EQ(*overdue.nextChange(timersNow), timersNow);
    EXPECT_EQ(*SharedTimers({finishedAt(1, timersNow - 10)}, {}).nextChange(timersNow), timersNow - 10 + 3601);
}

// --- the legacy import

std::string veskWidgets(const Json& records) { return records.dump(); }

// The run is stored as JSON text inside the record's JSON, hence the inner dump. The record's id
// becomes both the timer's id and its owner widget.
Json veskTimer(int id, const Json& run) {
    return Json{{"id", timerId(id).uuidString()}, {"kind", "timer"}, {"options", {{"run", run.dump()}}}};
}

TEST(SharedTimersImportTest, VeskRunsBecomeWidgetTimers) {
    auto one = [](const Json& run) {
        return SharedTimers::decodeLegacy(veskWidgets(Json::array({veskTimer(1, run)})), std::nullopt, timersNow);
    };
    // The start is worked out backwards from the end: 100 - 300 puts the creation 200 seconds
    // before now.
    auto timers = one({{"duration", 300}, {"endsAt", dateJson(timersNow + 100)}});
    ASSERT_EQ(timers.size(), 1u);
    EXPECT_EQ(timers[0].phase, Phase::running);
    EXPECT_EQ(timers[0].ownerWidget, timerId(1));
    EXPECT_EQ(timers[0].createdAt, timersNow - 200);

    // Extra time lengthens the duration to 300 + 60 = 360 but leaves the initial duration at 300.
    // The creation date uses the longer one: -10 - 360 = -370.
    timers = one({{"duration", 300}, {"extra", 60}, {"endsAt", dateJson(timersNow - 10)}});
    ASSERT_EQ(timers.size(), 1u);
    EXPECT_EQ(timers[0].phase, Phase::finished);
    EXPECT_EQ(timers[0].duration, 360);
    EXPECT_EQ(timers[0].initialDuration, 300);
    EXPECT_EQ(timers[0].createdAt, timersNow - 370);

    // More time left than the duration raises the duration to match, so the remaining time does
    // not exceed it.
    timers = one({{"duration", 300}, {"pausedLeft", 400}});
    ASSERT_EQ(timers.size(), 1u);
    EXPECT_EQ(*timers[0].pausedRemaining, 400);
    EXPECT_EQ(timers[0].duration, 400);

    // A finished run that gives no end date gets the distant past as its end.
    timers = one({{"duration", 300}, {"pausedLeft", 0}, {"finished", true}});
    ASSERT_EQ(timers.size(), 1u);
    EXPECT_EQ(*timers[0].endDate, Date::distantPast());

    // These runs give no timer: no sign of an end, pause or finish, nothing at all, a zero
    // duration, and a finished mark that is the number 1 instead of true.
    for (const Json& none : {Json{{"duration", 300}}, Json::object(), Json{{"duration", 0}, {"endsAt", 5}},
                             Json{{"duration", 300}, {"finished", 1}}})
        EXPECT_TRUE(one(none).empty()) << none.dump();

    // A sum past the integer range is skipped, and the import carries on.
    auto records = Json::array({veskTimer(1, {{"duration", INT64_MAX}, {"extra", 1}, {"endsAt", 5}}),
                                Json{{"kind", "timer"}}, Json{{"id", timerId(3).uuidString()}, {"kind", "stopwatch"}},
                                veskTimer(2, {{"duration", 60}, {"endsAt", dateJson(timersNow + 1)}}),
                                Json{{"id", timerId(4).uuidString()}, {"kind", "timer"}, {"options", {{"run", "{"}}}}});
    // Of the five records just timer 2 survives; the others have too large a sum, no id, another
    // kind or a run that does not parse.
    EXPECT_THAT(ids(SharedTimers::decodeLegacy(records.dump(), std::nullopt, timersNow)), ElementsAre(timerId(2)));
}

TEST(SharedTimersImportTest, TalmirTimersWithinTheHour) {
    // A finish 1800 seconds ago is kept and one 7200 seconds ago is dropped. Timer 3 stays
    // although its end lies 90000 seconds back, and the record with nothing but an id is skipped.
    SharedTimer recent = finishedAt(1, timersNow - 1800);
    SharedTimer old = finishedAt(2, timersNow - 7200);
    SharedTimer paused = runningUntil(3, timersNow - 90000);
    paused.pause(timersNow - 90000);
    Json list = Json::array({recent.toJson(), old.toJson(), paused.toJson(), Json{{"id", timerId(4).uuidString()}}});
    EXPECT_THAT(ids(SharedTimers::decodeLegacy(std::nullopt, list.dump(), timersNow)),
                ElementsAre(timerId(3), timerId(1)));
}

TEST(SharedTimersImportTest, MergeKeepsFirstOfAnIdAndNewestPerWidget) {
    SharedTimers value({runningUntil(1, Date(70), timerId(50)), runningUntil(2, Date(80), timerId(50))}, {});
    // The import brings no timers, yet it still tidies the list: of two timers owned by widget 50,
    // the later one stays.
    value.importLegacy(SharedTimers::App::vesk, [] { return std::vector<SharedTimer>{}; });
    EXPECT_THAT(ids(value.timers), ElementsAre(timerId(2)));
    EXPECT_THAT(value.imported, ElementsAre("app.ostermere.vesk"));
    bool called = false;
    // The mark left by the first import stops the second one before its loader runs, so the old
    // data is not read again.
    value.importLegacy(SharedTimers::App::vesk, [&] {
        called = true;
        return std::vector<SharedTimer>{};
    });
    EXPECT_FALSE(called);

    // The labels tell the two timers with id 7 apart: the first is kept although the second ends
    // later.
    SharedTimer first = runningUntil(7, timersNow + 1);
    first.label = "first";
    SharedTimer second = runningUntil(7, timersNow + 2);
    SharedTimers empty;
    empty.merge({first, second});
    ASSERT_EQ(empty.timers.size(), 1u);
    EXPECT_EQ(empty.timers[0].label, "first");
}

// --- the document between processes

class SharedTimersDocumentTest : public testing::SharedFolderFixture, public ::testing::Test {};

TEST_F(SharedTimersDocumentTest, TwoApplicationsShareATimer) {
    auto vesk = SharedTimers::makeDocument(SharedTimers::App::vesk, [] { return std::vector<SharedTimer>{}; });
    auto talmir = SharedTimers::makeDocument(SharedTimers::App::talmir, [] { return std::vector<SharedTimer>{}; });
    // Draining the loop brings talmir's import to the handle that was opened before it, so vesk
    // sees both marks.
    loop.drain();
    EXPECT_THAT(vesk->value().imported, ElementsAre("app.ostermere.vesk", "app.ostermere.talmir"));
    std::optional<SharedTimer> added;
    // The new timer leaves the update through a captured variable, because the callback's job is
    // to edit the value in place.
    vesk->update([&](SharedTimers& value) { added = value.addStandalone("tea", 300, timersNow, std::nullopt, 3600); });
    loop.drain();
    ASSERT_TRUE(added && talmir->value().timer(added->id));
    talmir->update(
        [&](SharedTimers& value) { value.modify(added->id, [](SharedTimer& t) { return t.pause(timersNow); }); });
    loop.drain();
    EXPECT_EQ(vesk->value().timer(added->id)->phase, Phase::paused);
}

constexpr const char* helperFolderVariable = "PELLUCOR_TIMERS_HELPER_FOLDER";
constexpr const char* helperIndexVariable = "PELLUCOR_TIMERS_HELPER_INDEX";
// Used both by the helper's loop and by the parent's expected totals, so the two cannot drift
// apart.
constexpr int helperChanges = 100;

// The DISABLED_ prefix keeps this out of normal runs; the parent test starts it by name. Without
// both variables it fails at once, before touching any document.
TEST(SharedTimersHelper, DISABLED_Changes) {
    const char* folder = std::getenv(helperFolderVariable);
    const char* index = std::getenv(helperIndexVariable);
    ASSERT_TRUE(folder && index);
    platform::VirtualMainLoop loop;
    // The folder and the bus are set before the document is made, so that it opens in the parent's
    // temporary folder and the helpers share one bus.
    SharedDocuments::setBaseOverride(folder);
    SharedDocuments::setNotificationCenter(
        std::make_shared<platform::DistributedNotificationCenter>(std::string(folder) + "/bus"));
    auto document = SharedTimers::makeDocument(SharedTimers::App::vesk, [] { return std::vector<SharedTimer>{}; });
    const UUID widget = timerId(std::atoi(index));
    // Each change lengthens this process's own widget timer by one second.
    for (int i = 0; i < helperChanges; ++i)
        ASSERT_TRUE(document->update([&](SharedTimers& value) {
            // The first pass finds no timer and adds one of 1 second; the other 99 passes extend
            // it by 1 second each, which gives the 100 the parent expects. The widget's id is also
            // the timer's id, so modify can find it.
            if (!value.modify(widget, [](SharedTimer& t) { return t.extend(1, timersNow, 1e9); }))
                value.timers.push_back(SharedTimer(std::nullopt, 1, timersNow, widget, widget));
        }));
    SharedDocuments::setNotificationCenter(nullptr);
}

TEST_F(SharedTimersDocumentTest, FourProcessesLoseNoChange) {
    constexpr int helpers = 4;
    std::vector<pid_t> pids;
    // All four helpers are started before the first wait, so that their writes can overlap.
    for (int i = 0; i < helpers; ++i)
        pids.push_back(platform::testing::spawnTestHelper(
            "SharedTimersHelper.DISABLED_Changes", {std::string(helperFolderVariable) + "=" + temporary.path(),
                                                    std::string(helperIndexVariable) + "=" + std::to_string(i + 1)}));
    for (const pid_t pid : pids) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // The exit status has a meaning only after a normal exit, so WIFEXITED is tested first. A
        // failed assertion in a helper shows up here as a nonzero status.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // Opened after all helpers have ended. The import mark is already in the document, so opening
    // adds no write and the revision stays at 1 + 4 * 100 = 401.
    auto document = SharedTimers::makeDocument(SharedTimers::App::vesk, [] { return std::vector<SharedTimer>{}; });
    // One import write, then every change.
    EXPECT_EQ(document->revision(), 1 + helpers * helperChanges);
    ASSERT_EQ(document->value().timers.size(), static_cast<size_t>(helpers));
    for (const auto& timer : document->value().timers)
        EXPECT_EQ(timer.duration, helperChanges) << timer.id.uuidString();
}

}  // namespace
}  // namespace pellucor::kit
