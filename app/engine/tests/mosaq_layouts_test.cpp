/*
 * Captures and restores window layouts through the engine the fixture runs, on a desktop each test
 * builds. A capture answers through a callback and a restore ends in a summary line in the log, so
 * the helpers run the loop until one of these arrives. Checks then read the captured windows, the
 * engine's recorded moves, its history and the log. Saved and captured frames have their origin at
 * the bottom left, while the moves hold top-left ones.
 */
#include "app/engine/mosaq_layouts.h"

#include <algorithm>

#include "engine_fixture.h"

namespace pellucor::testing {
namespace {

// Its helpers return once the outcome is there, so a test can read it on the next line. A window
// opened with `add` stands in front of those opened before it, which the tests about order rely
// on.
class LayoutsTest : public EngineFixture {
  protected:
    // A window of `app` with a title, changed as the case needs.
    platform::WindowNumber add(const platform::RunningApplicationPtr& app, Rect frame, const std::string& title,
                               const std::function<void(platform::WindowInfo&)>& change = nullptr) {
        auto n = open(app, frame);
        list->withWindow(n, [&](platform::WindowInfo& w) {
            w.title = title;
            if (change) change(w);
        });
        return n;
    }

    // Waits on a flag of its own because an empty result is a valid answer: a paused engine gives
    // one. The callback writes to locals, so this may not return before it has run.
    std::optional<LayoutCapture> capture(std::optional<std::string> displayID = std::nullopt) {
        bool done = false;
        std::optional<LayoutCapture> result;
        engine->captureLayout(std::move(displayID), [&](std::optional<LayoutCapture> c) {
            result = std::move(c);
            done = true;
        });
        until([&] { return done; });
        return result;
    }

    std::size_t count(const std::string& line) const { return std::ranges::count(log(), line); }
    bool logged(const std::string& prefix) const {
        return std::ranges::any_of(log(), [&](const std::string& l) { return l.starts_with(prefix); });
    }
    // The wait is for the summary line. The line that starts a restore has `bringing back` before
    // the name, so it doesn't match this prefix and can't end the wait early.
    void restore(const SavedLayout& layout, std::optional<std::string> displayID, const std::string& reason) {
        engine->restoreLayout(layout, std::move(displayID), reason);
        until([&] { return logged("layout: " + layout.name + " (" + reason + ")"); });
        flush();
    }

    std::string uuid(std::size_t index) const { return MosaqDisplay::current().at(index).uuid; }
};

struct Captured {
    std::string app;
    std::string title;
    std::int64_t order;
    friend bool operator==(const Captured&, const Captured&) = default;
};

std::vector<Captured> captured(const LayoutCapture& capture) {
    std::vector<Captured> out;
    for (const auto& w : capture.windows)
        out.push_back({w.appName, w.title.value_or("-"), w.order});
    return out;
}

// Two Notes windows saved side by side on a display that is gone, and one
// of Mail, which is not running.
SavedLayout sideBySide() {
    SavedLayout layout;
    layout.id = "L";
    layout.name = "Desk";
    // No connected display is called `gone`, so a restore has to choose another. The second
    // rectangle is the usable area the frames below are scaled from: 720 of its 1440 points become
    // 800 on a usable width of 1600.
    layout.display = {"gone", "Old", {0, 0, 1440, 900}, {0, 25, 1440, 875}};
    layout.windows = {LayoutWindow{"com.example.notes", "Notes", "A", {0, 25, 720, 875}, 0},
                      LayoutWindow{"com.example.notes", "Notes", "B", {720, 25, 720, 875}, 1},
                      LayoutWindow{"com.example.mail", "Mail", "M", {0, 25, 1440, 875}, 0}};
    return layout;
}

// The fixture's own window, titled `w`, was opened first and so comes last. Six of the nine
// windows drop out: one is on the other display, and the rest can't be moved, are minimised, float
// above, or are a sheet or a dialog.
TEST_F(LayoutsTest, CaptureKeepsOrdinaryWindowsOfTheDisplayFrontToBackNumberedPerApplication) {
    desktop->connectDisplay(platform::DisplayConfig(2, "Side", {1600, 0, 1000, 800}, {1600, 0, 1000, 800}));
    add(notes, {1700, 100, 400, 300}, "Elsewhere");
    auto mail = desktop->launchApplication("com.example.mail", "Mail");
    add(mail, {50, 50, 600, 500}, "Inbox");
    add(mail, {60, 60, 300, 200}, "Pinned", [](auto& w) { w.positionSettable = false; });
    add(notes, {300, 300, 500, 400}, "Front");
    add(notes, {10, 10, 200, 200}, "Minimised", [](auto& w) { w.minimized = true; });
    add(notes, {20, 20, 200, 200}, "Sheet", [](auto& w) { w.subrole = "AXSheet"; });
    add(notes, {30, 30, 200, 200}, "Palette", [](auto& w) { w.level = platform::WindowLevel::floating; });
    // Only its size can change: still out.
    add(mail, {40, 40, 200, 200}, "Dialog", [](auto& w) { w.subrole = "AXDialog"; });
    desktop->activate(notes->processIdentifier());

    auto result = capture();
    ASSERT_TRUE(result);
    EXPECT_EQ(captured(*result),
              (std::vector<Captured>{{"Notes", "Front", 0}, {"Mail", "Inbox", 0}, {"Notes", "w", 1}}));
    EXPECT_EQ(result->display, (LayoutDisplay{uuid(0), "Main", {0, 0, 1600, 1000}, {0, 0, 1600, 975}}));
    // Bottom-left space, as the window list keeps it.
    EXPECT_TRUE(result->windows[0].frame.equalTo(Rect(300, 300, 500, 400)));
    EXPECT_TRUE(result->unanswered.empty());
    EXPECT_EQ(lastLine(), "layout: read 3 windows on screen 1");

    // The other display by its identifier; one that names no screen falls
    // back to the front window's.
    result = capture(uuid(1));
    ASSERT_TRUE(result);
    // Number 0, although Front is a Notes window further forward: the numbers count within the
    // captured display, not over all the application's windows.
    EXPECT_EQ(captured(*result), (std::vector<Captured>{{"Notes", "Elsewhere", 0}}));
    EXPECT_EQ(result->display.name, "Side");
    EXPECT_EQ(lastLine(), "layout: read 1 windows on screen 2");
    EXPECT_EQ(capture("no such display")->display.id, uuid(0));
}

// Notes is ignored and the other application has no bundle identifier, so no scan starts. The loop
// isn't run after the call, and a completion posted for later would leave `result` empty.
TEST_F(LayoutsTest, WithNoOneToAskTheCaptureCompletesBeforeItReturns) {
    preferences->setIgnored("com.example.notes", true);
    auto nameless =
        desktop->launchApplication(std::nullopt, std::string("Nameless"), platform::ActivationPolicy::regular, 0);
    add(nameless, {0, 0, 300, 300}, "No bundle");
    std::optional<LayoutCapture> result;
    engine->captureLayout(std::nullopt, [&](std::optional<LayoutCapture> c) { result = std::move(c); });
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->windows.empty());
    EXPECT_EQ(lastLine(), "layout: read 0 windows on screen 1");
    EXPECT_TRUE(engine->connections().connections().empty());
}

TEST_F(LayoutsTest, APausedEngineCapturesAndRestoresNothing) {
    engine->setActive(false, std::nullopt);
    // Counted after the pause, because pausing logs a line itself.
    const std::size_t lines = log().size();
    bool called = false;
    engine->captureLayout(std::nullopt, [&](std::optional<LayoutCapture> c) {
        called = true;
        EXPECT_FALSE(c);
    });
    engine->restoreLayout(SavedLayout{.name = "Desk"}, std::nullopt, "shortcut");
    loop.drain();
    EXPECT_TRUE(called);
    EXPECT_EQ(log().size(), lines);
}

// The pause falls after the scans are handed out and before their answers are read. The restore
// must notice it at that later point and end with neither a move nor a summary.
TEST_F(LayoutsTest, ARestorePausedWhileTheScansRunMovesNothing) {
    engine->restoreLayout(sideBySide(), std::nullopt, "shortcut");
    ASSERT_EQ(lastLine(), "layout: bringing back Desk (shortcut) on screen 1");
    remember();
    engine->setActive(false, std::nullopt);
    // The scans were handed over before the pause: they answer, then the
    // threads end.
    for (auto& c : seen)
        c->join();
    // The answers may still be queued when the threads have ended. Without this drain the checks
    // below could pass just because nothing had read them.
    loop.drain();
    EXPECT_TRUE(engine->moves().empty());
    EXPECT_FALSE(logged("layout: Desk (shortcut)"));
}

TEST_F(LayoutsTest, AnApplicationThatDoesNotAnswerHoldsNothingUpAndIsNamed) {
    auto mail = desktop->launchApplication("com.example.mail", "Mail");
    add(mail, {50, 50, 600, 500}, "Inbox");
    mail->setAccessibilityBehaviour({.hangs = true});

    auto result = capture();
    ASSERT_TRUE(result);
    EXPECT_EQ(captured(*result), (std::vector<Captured>{{"Notes", "w", 0}}));
    // The result names the application by its bundle identifier, the log line below by its display
    // name.
    EXPECT_EQ(result->unanswered, std::vector<std::string>{"com.example.mail"});
    EXPECT_EQ(count("layout: read 1 windows on screen 1"), 1u);
    EXPECT_EQ(lastLine(), "layout: Mail did not answer; a layout saved again keeps Mail's windows from before");
    mail->setAccessibilityBehaviour({});
}

// A connection that was started, closed and joined can take no more work. `askApps` puts an
// unanswered result in its place at once instead of waiting for a reply that can't come.
TEST_F(LayoutsTest, ARefusedScanCountsAtOnceAsAnAnswerWithNoWindows) {
    auto live = engine->connection(*notes);
    auto mail = desktop->launchApplication("com.example.mail", "Mail");
    auto gone = AXAppConnection::make(mail->processIdentifier(), "com.example.mail", "Mail", nullptr, 0.05);
    ASSERT_TRUE(gone && gone->start());
    gone->close();
    gone->join();

    std::vector<MosaqLayouts::AppWindows> answers;
    int calls = 0;
    auto done = [&](const std::vector<MosaqLayouts::AppWindows>& results) {
        answers = results;
        ++calls;
    };
    MosaqLayouts::askApps({{"com.example.mail", "Mail", gone}}, done);
    ASSERT_EQ(calls, 1);
    EXPECT_FALSE(answers[0].scan.answered);
    EXPECT_EQ(answers[0].scan.pid, mail->processIdentifier());

    // Beside a live one, the gathering waits only for the live answer.
    MosaqLayouts::askApps({{"com.example.mail", "Mail", gone}, {"com.example.notes", "Notes", live}}, done);
    // Still 1, because the live answer needs the loop, which hasn't run since the call.
    EXPECT_EQ(calls, 1);
    until([&] { return calls == 2; });
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[1].name, "Notes");
    EXPECT_TRUE(answers[1].scan.answered);
}

// B stands in front, so matching by order would put it in the left half; the title has to win. A
// goes from 0,25 720×875 to y 25 − 25 = 0, width 720 × 1600 / 1440 = 800 and height 875 × 975 /
// 875 = 975.
TEST_F(LayoutsTest, RestoreMatchesByTitleScalesToTheDisplayAndSumsUp) {
    list->withWindow(window, [](auto& w) { w.title = "A"; });
    auto b = add(notes, {900, 100, 300, 300}, "B");  // in front: B comes before A
    const std::string summary =
        "layout: Desk (shortcut) on screen 1: 2 of 3 windows, 1 skipped, not running: Mail, scaled from 0,25 "
        "1440\u00D7875 to 0,0 1600\u00D7975";

    restore(sideBySide(), std::nullopt, "shortcut");
    EXPECT_EQ(count("layout: bringing back Desk (shortcut) on screen 1"), 1u);
    EXPECT_EQ(lastLine(), summary);
    settle();
    EXPECT_TRUE(frameOf(window).equalTo(Rect(0, 0, 800, 975)));
    EXPECT_TRUE(frameOf(b).equalTo(Rect(800, 0, 800, 975)));
    ASSERT_EQ(engine->moves().size(), 2u);
    // Moves follow the order of the saved windows, so A is first although B is in front.
    const auto& first = engine->moves()[0];
    EXPECT_EQ(first.source, MosaqSnapEngine::Source::layout);
    EXPECT_EQ(first.key, (WindowKey{notes->processIdentifier(), static_cast<std::uint32_t>(window)}));
    EXPECT_EQ(first.title, "Desk");
    EXPECT_EQ(first.windowTitle, "A");
    // The screen is 1000 high, so a bottom-left y of 0 with a height of 975 lies 1000 − 975 = 25
    // from the top.
    EXPECT_TRUE(first.asked.equalTo(TopLeftRect(0, 25, 800, 975)));
    // A layout's moves are not the last action the report shows.
    EXPECT_FALSE(engine->report().lastActionApp);
    // The frame from before is the window's way back.
    ASSERT_TRUE(engine->history().restoreRect(window));
    EXPECT_TRUE(engine->history().restoreRect(window)->equalTo(Rect(100, 200, 500, 400)));

    // Again: both are there already, and still counted.
    restore(sideBySide(), std::nullopt, "shortcut");
    EXPECT_EQ(count("Desk: " + std::to_string(window) + " is already there"), 1u);
    EXPECT_EQ(count("Desk: " + std::to_string(b) + " is already there"), 1u);
    // A window already in place counts as restored, so the second summary is word for word the
    // first.
    EXPECT_EQ(count(summary), 2u);
    EXPECT_EQ(engine->moves().size(), 2u);
}

TEST_F(LayoutsTest, RestoreSummaryCases) {
    desktop->connectDisplay(platform::DisplayConfig(2, "Side", {1600, 0, 1000, 800}, {1600, 0, 1000, 800}));
    auto minimised = add(notes, {0, 0, 300, 300}, "A", [](auto& w) { w.minimized = true; });
    list->withWindow(window, [](auto& w) { w.title = "Other"; });

    // On the main display with its usable area moved by half a point: not
    // scaled. The minimised A is never matched; the other window takes A's
    // place by order.
    SavedLayout onMain = sideBySide();
    onMain.windows.resize(1);
    onMain.display = {uuid(0), "Main", {0, 0, 1600, 1000}, {0.5, 0, 1600, 975}};
    onMain.windows[0].frame = Rect(0, 0, 800, 975);
    restore(onMain, std::nullopt, "asked");
    EXPECT_EQ(lastLine(), "layout: Desk (asked) on screen 1: 1 of 1 windows");
    settle();
    EXPECT_TRUE(frameOf(window).equalTo(Rect(0, 0, 800, 975)));
    EXPECT_TRUE(list->window(minimised)->minimized);

    // No windows at all: nobody is asked.
    SavedLayout empty = onMain;
    // The new name gives `restore` a summary of its own to wait for. Under `Desk` the earlier
    // `Desk (asked)` line would end the wait at once.
    empty.name = "Empty";
    empty.windows.clear();
    restore(empty, std::nullopt, "asked");
    EXPECT_EQ(lastLine(), "layout: Empty (asked) on screen 1: 0 of 0 windows");

    // A connected display given wins over the layout's own; the saved
    // display, when connected, wins over the main one.
    restore(empty, uuid(1), "display connected");
    EXPECT_EQ(count("layout: bringing back Empty (display connected) on screen 2"), 1u);
    // The layout now names the second display and the identifier passed in matches none, so screen
    // 2 can come from the layout alone.
    empty.display.id = uuid(1);
    restore(empty, "no such display", "shortcut");
    EXPECT_EQ(count("layout: bringing back Empty (shortcut) on screen 2"), 1u);
}

// Activating Notes doesn't reorder the windows: the second process's was opened later and stays in
// front. A capture numbers within a process, so both get 0.
TEST_F(LayoutsTest, TwoProcessesOfOneApplicationNumberApartInACaptureAndTogetherInARestore) {
    auto second = desktop->launchApplication("com.example.notes", "Notes");
    add(second, {700, 100, 300, 300}, "Second");
    desktop->activate(notes->processIdentifier());
    auto result = capture();
    ASSERT_TRUE(result);
    EXPECT_EQ(captured(*result), (std::vector<Captured>{{"Notes", "Second", 0}, {"Notes", "w", 0}}));

    // Untitled saved windows take the open ones by order across both
    // processes: the front one (the second process's) first.
    SavedLayout layout = sideBySide();
    layout.windows.resize(2);
    // Without titles the order is what is left to match by, and saved number 0 takes the front
    // window whichever process owns it.
    for (auto& w : layout.windows)
        w.title.reset();
    restore(layout, std::nullopt, "shortcut");
    ASSERT_EQ(engine->moves().size(), 2u);
    EXPECT_EQ(engine->moves()[0].key.pid, second->processIdentifier());
    EXPECT_EQ(engine->moves()[1].key.pid, notes->processIdentifier());
}

// The parts are cut, not floored: -1440.7 gives -1440, where a floor would give -1441. NaN and
// 1e300 fit no built-in integer type and are written as `?`.
TEST(LayoutAreaTextTest, TakesIntegerPartsTowardZero) {
    const struct {
        Rect area;
        std::string text;
    } cases[] = {
        {{0, 25, 1440, 875}, "0,25 1440\u00D7875"},
        {{-1440.7, 25.9, 1440.5, 874.99}, "-1440,25 1440\u00D7874"},
        {{std::nan(""), 1e300, 10, 10}, "?,? 10\u00D710"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MosaqLayouts::areaText(c.area), c.text);
}

}  // namespace
}  // namespace pellucor::testing
