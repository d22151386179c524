/*
 * Pins down what MosaqStubEngine does in place of moving windows: it writes a line per call to a
 * bounded log, keeps a report and answers layout captures at once with nothing. The log carries
 * the time of day from the installed platform clock, so the tests either cut that prefix off or
 * install a virtual clock to check it. Reports are published through a callback, which fires only
 * when the engine is active and the report really changed.
 */
#include "app/core/mosaq_stub_engine.h"

#include <gtest/gtest.h>

#include <limits>
#include <regex>
#include <utility>

#include "platform/foundation/clock.h"

namespace pellucor {
namespace {

// The log line without its time of day.
std::string text(const std::string& line) { return line.substr(line.find(' ') + 1); }

TEST(MosaqStubEngineTest, LogsEveryCallWithItsTimeOfDay) {
    MosaqStubEngine engine;
    engine.setActive(true, std::nullopt);
    engine.setActive(false, MosaqPause::noAccessibility);
    MosaqDisplay a, b;
    a.name = "Built-in";
    // Holds quotes, a backslash and a line break, the characters an escaping step would alter.
    b.name = "LG \"Ultra\"\\\n";
    engine.displaysChanged({a, b});
    engine.displaysChanged({});
    engine.todoCommand(TodoCommand::toggleTodo);
    engine.openSizePicker();
    SavedLayout layout;
    layout.name = "Desk";
    engine.restoreLayout(layout, "X", "display connected");
    engine.suspendShortcuts(true);
    engine.suspendShortcuts(false);
    engine.remakeEventTap();
    engine.stop();

    std::vector<std::string> expected = {
        "active true",
        "active false, paused: noAccessibility",
        "displays changed: [\"Built-in\", \"LG \"Ultra\"\\\n\"]",
        "displays changed: []",
        "todo toggleTodo",
        "size picker",
        "restore Desk (display connected)",
        "shortcuts suspended",
        "shortcuts back",
        "event tap made again",
        "stop",
    };
    ASSERT_EQ(engine.log().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // The prefix is twelve characters long, as in 20:20:37.123; only its shape is checked
        // because the real clock is running here.
        EXPECT_TRUE(std::regex_match(engine.log()[i].substr(0, 12), std::regex(R"(\d\d:\d\d:\d\d\.\d\d\d)")));
        EXPECT_EQ(text(engine.log()[i]), expected[i]);
    }
    // Names as they are: the printed line is escaped once, as every other.
    EXPECT_EQ(MosaqStubEngine::quotedList({std::string("a\x01", 2), "b"}), std::string("[\"a\x01\", \"b\"]"));
}

TEST(MosaqStubEngineTest, TimeOfDayComesFromTheClockForAnyDate) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // The time of day is the remainder within a day of 86400 seconds, counted upwards even before
    // 1970: -1.5 becomes 86398.5, which is 23:59:58.500. Values that are not finite have no
    // remainder and print as dashes.
    const std::pair<double, const char*> cases[] = {
        {1797884437.123, "20:20:37.123"},  // 2026-12-21 UTC
        {-1.5, "23:59:58.500"},
        // Milliseconds past any integer type.
        {1e17, "09:46:40.000"},
        {-1e17, "14:13:20.000"},
        {1e300, "08:14:37.568"},
        {nan, "--:--:--.---"},
        {infinity, "--:--:--.---"},
        {-infinity, "--:--:--.---"},
    };
    for (const auto& [unix, expected] : cases) {
        platform::VirtualClock clock(platform::Date::fromUnixTime(unix));
        // The clock is global, so the previous one goes back as soon as the line is logged, before
        // the local clock is destroyed and before a check can fail.
        platform::Clock& previous = platform::Clock::installCurrent(clock);
        MosaqStubEngine engine;
        engine.openSizePicker();
        platform::Clock::installCurrent(previous);
        EXPECT_EQ(engine.log().front(), std::string(expected) + " size picker") << unix;
    }
}

TEST(MosaqStubEngineTest, KeepsTheFortyNewestLines) {
    MosaqStubEngine engine;
    // The first of the 41 calls logs a different command. If the oldest line is the one discarded,
    // the front is a toggleTodo line.
    for (int i = 0; i < 41; ++i)
        engine.todoCommand(i == 0 ? TodoCommand::reflowTodo : TodoCommand::toggleTodo);
    ASSERT_EQ(engine.log().size(), 40u);
    EXPECT_EQ(text(engine.log().front()), "todo toggleTodo");
}

TEST(MosaqStubEngineTest, PerformPublishesOnlyWhileActiveAndOnlyOnChange) {
    MosaqStubEngine engine;
    int changes = 0;
    engine.setOnReportChange([&] { ++changes; });
    engine.perform(WindowAction::leftHalf);
    EXPECT_EQ(text(engine.log().back()), "leftHalf ignored: not active");
    EXPECT_EQ(changes, 0);
    // An ignored action leaves a log line but no trace in the report.
    EXPECT_FALSE(engine.report().lastAction);

    engine.setActive(true, std::nullopt);
    engine.perform(WindowAction::leftHalf);
    engine.perform(WindowAction::leftHalf);
    // Activating and repeating the same action leave the count alone: only the first leftHalf
    // altered the report.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(engine.report().lastAction, WindowAction(WindowAction::leftHalf));
    EXPECT_EQ(text(engine.log().back()), "perform leftHalf");
}

TEST(MosaqStubEngineTest, CaptureCompletesAtOnceWithNothing) {
    MosaqStubEngine engine;
    int calls = 0;
    // The callback runs inside the call, after the log line was written, which is why it can
    // already read that line.
    engine.captureLayout(std::nullopt, [&](std::optional<LayoutCapture> capture) {
        EXPECT_FALSE(capture);
        EXPECT_EQ(text(engine.log().back()), "capture layout on the front window's screen");
        ++calls;
    });
    engine.captureLayout("37D8832A-2D66-02CA-B9F7-8F30A301B230", [&](std::optional<LayoutCapture>) { ++calls; });
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(text(engine.log().back()), "capture layout on 37D8832A-2D66-02CA-B9F7-8F30A301B230");
}

TEST(MosaqStubEngineTest, ReportsDifferByOneStripInset) {
    MosaqEngineReport a, b;
    a.veskStrips["X"] = VeskStrip{VeskStrip::Edge::bottom, 60};
    b.veskStrips["X"] = VeskStrip{VeskStrip::Edge::bottom, 61};
    // Equality must look inside the strips, since an inset of 60 against 61 is the only
    // difference.
    EXPECT_NE(a, b);
    b.veskStrips["X"].inset = 60;
    EXPECT_EQ(a, b);
    EXPECT_EQ(MosaqPause::fromRawValue("locked"), MosaqPause(MosaqPause::locked));
    EXPECT_FALSE(MosaqPause::fromRawValue("Locked"));
}

}  // namespace
}  // namespace pellucor
