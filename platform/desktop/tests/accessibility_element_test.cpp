/*
 * Drives the simulated accessibility calls, window server and display link against a small world
 * of one display and two applications. Windows are stored in a list with y pointing up, while the
 * accessibility and window server calls speak in a space measured down from the top left, so many
 * expectations convert between the two. Tests open windows through the fixture, obtain elements
 * from the owning application, then compare what the calls report with the frames in the list.
 * Calls that may block run on a second thread, and tests about timing put a virtual clock in place
 * first.
 */
#include "platform/desktop/accessibility_element.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "platform/desktop/desktop.h"
#include "platform/desktop/display_link.h"
#include "platform/desktop/window_list.h"
#include "platform/desktop/window_server.h"
#include "platform/foundation/virtual_main_loop.h"

namespace pellucor::platform {
namespace {

// One display 1000 high, so a window at y 600 (y up) with height 300 has its
// top-left origin at y 100.
class SimulatedWindowsTest : public ::testing::Test {
  protected:
    // The desktop and the window list are shared by the whole process, so both are replaced before
    // each test. The applications are launched without windows or activation; a test adds what it
    // needs with open().
    void SetUp() override {
        world = &Desktop::reset();
        list = &WindowList::reset();
        world->connectDisplay(DisplayConfig(1, "Main", {0, 0, 1600, 1000}, {0, 0, 1600, 975}));
        notes = world->launchApplication("com.example.notes", "Notes");
        mail = world->launchApplication("com.example.mail", "Mail");
    }

    // Each new window is ordered to the front, so windows opened later lie above those opened
    // earlier. The owner's process identifier ties the window to the application whose element
    // will list it.
    WindowNumber open(const RunningApplicationPtr& app, Rect frame, std::string title = "w") {
        WindowInfo w;
        w.ownerPID = app->processIdentifier();
        w.ownerName = *app->localizedName();
        w.title = std::move(title);
        w.frame = frame;
        WindowNumber n = list->add(w);
        list->orderFront(n);
        return n;
    }

    // Asks the application element for its windows and picks one by position in the answer. The
    // index is checked by at(), which throws if the application shows fewer windows, so a failed
    // read can't lead to an element outside the list.
    AXElement windowElement(const RunningApplicationPtr& app, std::size_t index = 0) {
        auto windows = axCopyAttributeValue(AXElement::application(app->processIdentifier()), "AXWindows");
        EXPECT_EQ(windows.error, AXErrorCode::success);
        return windows.value.list.at(index).element;
    }

    Rect frameOf(WindowNumber n) { return list->window(n)->frame; }

    Desktop* world = nullptr;
    WindowList* list = nullptr;
    RunningApplicationPtr notes, mail;
};

// Before activation the order from the front is letter, front, back. Activating notes lifts its
// two windows as a group, giving front, back, letter; reversing the pair would mean they had been
// raised one at a time from the front.
TEST_F(SimulatedWindowsTest, ActivatingAnApplicationRaisesItsWindowsKeepingTheirOrder) {
    WindowNumber back = open(notes, {0, 0, 300, 300}, "back");
    WindowNumber front = open(notes, {0, 0, 300, 300}, "front");
    WindowNumber letter = open(mail, {0, 0, 300, 300}, "letter");
    world->activate(notes->processIdentifier());
    auto order = list->snapshot();
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[0].number, front);
    EXPECT_EQ(order[1].number, back);
    EXPECT_EQ(order[2].number, letter);
}

TEST_F(SimulatedWindowsTest, WindowAttributesReadInTheTopLeftSpace) {
    WindowNumber n = open(notes, {40, 600, 500, 300}, "List");
    // A failing attribute behaves differently in the two kinds of read. In the combined read the
    // call succeeds and the fourth slot holds an error value, so the other four keep their places;
    // read alone, the same attribute fails the call.
    list->withWindow(n, [](WindowInfo& w) { w.failingAttributes = {"AXSize"}; });
    AXElement element = windowElement(notes);
    EXPECT_EQ(axGetWindow(element).value, std::uint32_t(n));
    auto values = axCopyMultipleAttributeValues(element, {"AXRole", "AXTitle", "AXPosition", "AXSize", "AXMinimized"});
    ASSERT_EQ(values.error, AXErrorCode::success);
    ASSERT_EQ(values.value.list.size(), 5u);
    EXPECT_EQ(values.value.list[0].text, "AXWindow");
    EXPECT_EQ(values.value.list[1].text, "List");
    // The top edge is at 600 + 300 = 900 with y up, so it lies 1000 - 900 = 100 below the top of
    // the display.
    EXPECT_EQ(values.value.list[2].point, Point(40, 100));
    EXPECT_TRUE(values.value.list[3].is(AXValue::Kind::error));
    EXPECT_FALSE(values.value.list[4].boolean);
    EXPECT_EQ(axCopyAttributeValue(element, "AXSize").error, AXErrorCode::failure);

    auto focused = axCopyAttributeValue(AXElement::application(notes->processIdentifier()), "AXFocusedWindow");
    EXPECT_EQ(axGetWindow(focused.value.element).value, std::uint32_t(n));
    // Mail is running but has no window, which reads as a missing value and not as a failed call.
    auto none = axCopyAttributeValue(AXElement::application(mail->processIdentifier()), "AXFocusedWindow");
    EXPECT_EQ(none.error, AXErrorCode::noValue);
}

// Both writes report success in every case, even when the application changes or ignores what was
// asked. A caller can therefore learn the real result only by reading the frame back.
TEST_F(SimulatedWindowsTest, WritesFollowTheApplicationsOwnRules) {
    struct Case {
        const char* name;
        std::function<void(WindowInfo&)> rule;
        Size asked;
        Point movedTo;
        Rect expected;  // y up
    };
    // The position names the top-left corner, so the expected y is 1000 - 20 - height: 780 for
    // height 200, and 730 when the minimum raises it to 250. Steps count from the minimum: (400 -
    // 100) / 7 gives 42 whole steps, so width is 100 + 294 = 394; (200 - 100) / 16 gives 6, so
    // height is 196 and y is 784. The nudge moves the corner 3 right and 2 down, to x 13 and y
    // 778.
    const Case cases[] = {
        {"takes", [](WindowInfo&) {}, {400, 200}, {10, 20}, {10, 780, 400, 200}},
        {"clamps", [](WindowInfo& w) { w.minimumSize = Size(450, 250); }, {400, 200}, {10, 20}, {10, 730, 450, 250}},
        {"steps",
         [](WindowInfo& w) {
             w.minimumSize = Size(100, 100);
             w.sizeStep = Size(7, 16);
         },
         {400, 200},
         {10, 20},
         {10, 784, 394, 196}},
        {"refuses",
         [](WindowInfo& w) { w.writeRule = WindowInfo::WriteRule::refuses; },
         {400, 200},
         {10, 20},
         {40, 600, 500, 300}},
        {"nudges",
         [](WindowInfo& w) {
             w.writeRule = WindowInfo::WriteRule::nudges;
             w.nudge = {3, 2};
         },
         {400, 200},
         {10, 20},
         {13, 778, 400, 200}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without a fresh list the windows of earlier cases would remain, and windowElement(),
        // which takes the first one, could pick the wrong window.
        list = &WindowList::reset();
        WindowNumber n = open(notes, {40, 600, 500, 300});
        list->withWindow(n, c.rule);
        AXElement element = windowElement(notes);
        // The size goes first and the position last. Resizing may move the lower edge, but the
        // final position write fixes the top edge, so the expected frame follows from the height
        // actually taken.
        EXPECT_EQ(axSetAttributeValue(element, "AXSize", AXValue::of(c.asked)), AXErrorCode::success);
        EXPECT_EQ(axSetAttributeValue(element, "AXPosition", AXValue::of(c.movedTo)), AXErrorCode::success);
        EXPECT_EQ(frameOf(n), c.expected);
    }
}

TEST_F(SimulatedWindowsTest, AnElementMadeBeforeTheWindowWasRecreatedIsStale) {
    WindowNumber n = open(notes, {40, 600, 500, 300});
    AXElement old = windowElement(notes);
    // The window keeps its number across this call, so n still finds it in the list, while the
    // element obtained earlier no longer leads to it.
    list->recreate(n);
    EXPECT_NE(axGetWindow(old).error, AXErrorCode::success);
    // The application answers, but the write reaches nothing it shows.
    EXPECT_EQ(axSetAttributeValue(old, "AXPosition", AXValue::of(Point(0, 0))), AXErrorCode::success);
    EXPECT_EQ(frameOf(n), Rect(40, 600, 500, 300));
    // The old element still answers with the position it had, so a successful read doesn't prove
    // that an element is current; axGetWindow() is what tells them apart here.
    EXPECT_EQ(axCopyAttributeValue(old, "AXPosition").value.point, Point(40, 100));
    AXElement fresh = windowElement(notes);
    EXPECT_EQ(axSetAttributeValue(fresh, "AXPosition", AXValue::of(Point(0, 0))), AXErrorCode::success);
    // With the top edge at 0 and a height of 300, the y-up origin is 1000 - 300 = 700.
    EXPECT_EQ(frameOf(n), Rect(0, 700, 500, 300));
}

TEST_F(SimulatedWindowsTest, NotSettableWindowsAndTheEnhancedInterface) {
    WindowNumber n = open(notes, {40, 600, 500, 300});
    list->withWindow(n, [](WindowInfo& w) { w.sizeSettable = false; });
    AXElement element = windowElement(notes);
    EXPECT_TRUE(axIsAttributeSettable(element, "AXPosition").value);
    EXPECT_FALSE(axIsAttributeSettable(element, "AXSize").value);
    // A size that isn't settable makes the write fail outright, unlike the refusing write rule,
    // which reports success and leaves the frame alone.
    EXPECT_EQ(axSetAttributeValue(element, "AXSize", AXValue::of(Size(10, 10))), AXErrorCode::failure);

    AXElement app = AXElement::application(notes->processIdentifier());
    // The attribute has no value until the application is given the behaviour. Afterwards a write
    // through the element changes the application's own setting, which is read back directly
    // below.
    EXPECT_EQ(axCopyAttributeValue(app, "AXEnhancedUserInterface").error, AXErrorCode::noValue);
    notes->setAccessibilityBehaviour({.enhancedUserInterface = true});
    EXPECT_TRUE(axCopyAttributeValue(app, "AXEnhancedUserInterface").value.boolean);
    EXPECT_EQ(axSetAttributeValue(app, "AXEnhancedUserInterface", AXValue::of(false)), AXErrorCode::success);
    EXPECT_EQ(notes->accessibilityBehaviour().enhancedUserInterface, false);
}

TEST_F(SimulatedWindowsTest, AHungApplicationTimesOutWithoutHoldingUpAnother) {
    open(notes, {0, 0, 100, 100});
    open(mail, {0, 0, 100, 100});
    notes->setAccessibilityBehaviour({.hangs = true});
    AXElement hung = AXElement::application(notes->processIdentifier());
    // The time-out is set on this element and is short, so the hung call ends by itself after 0.05
    // seconds.
    hung.setMessagingTimeout(0.05);
    auto waiting = std::async(std::launch::async, [&] { return axCopyAttributeValue(hung, "AXWindows").error; });
    // Answered while the other call still waits.
    EXPECT_EQ(axCopyAttributeValue(AXElement::application(mail->processIdentifier()), "AXWindows").error,
              AXErrorCode::success);
    EXPECT_EQ(waiting.get(), AXErrorCode::cannotComplete);
}

// The delay of 0.02 seconds fits the time-out an element starts with, but not the 0.01 set
// afterwards. The call that was given up still counts as one the application received, hence two
// calls.
TEST_F(SimulatedWindowsTest, ASlowApplicationAnswersWithinTheTimeOutAndNotBeyondIt) {
    notes->setAccessibilityBehaviour({.answerDelay = 0.02});
    AXElement slow = AXElement::application(notes->processIdentifier());
    EXPECT_EQ(axCopyAttributeValue(slow, "AXWindows").error, AXErrorCode::success);
    slow.setMessagingTimeout(0.01);
    EXPECT_EQ(axCopyAttributeValue(slow, "AXWindows").error, AXErrorCode::cannotComplete);
    EXPECT_EQ(notes->accessibilityCalls(), 2);
}

TEST_F(SimulatedWindowsTest, ASlowApplicationTakesItsTimeOnTheProgramsClock) {
    // The virtual loop must exist before the call starts, so that the answer delay is measured on
    // its clock and moves only with advance().
    VirtualMainLoop loop;
    notes->setAccessibilityBehaviour({.answerDelay = 0.02});
    AXElement slow = AXElement::application(notes->processIdentifier());
    auto call = [&] {
        return std::async(std::launch::async, [&] { return axCopyAttributeValue(slow, "AXWindows").error; });
    };
    auto answered = call();
    // However long it takes in real time, it is not answered before its time.
    while (!notes->waitsForTheClock())
        std::this_thread::yield();
    EXPECT_EQ(answered.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    EXPECT_EQ(loop.clock().nextWake(), 0.02);
    // Two steps of 0.01 make up the delay of 0.02: after the first the call must still be waiting,
    // after the second it returns.
    loop.advance(0.01);
    EXPECT_EQ(answered.wait_for(std::chrono::milliseconds(10)), std::future_status::timeout);
    loop.advance(0.01);
    EXPECT_EQ(answered.get(), AXErrorCode::success);
    EXPECT_FALSE(notes->waitsForTheClock());

    // Slower than the time-out: given up once the time-out has passed.
    slow.setMessagingTimeout(0.01);
    auto given = call();
    while (!notes->waitsForTheClock())
        std::this_thread::yield();
    // One step is enough this time, since the time-out of 0.01 comes before the answer at 0.02.
    // Nothing may stay scheduled on the clock once the call has given up.
    loop.advance(0.01);
    EXPECT_EQ(given.get(), AXErrorCode::cannotComplete);
    EXPECT_FALSE(loop.clock().nextWake());
}

TEST_F(SimulatedWindowsTest, ACallWaitingOnAnApplicationEndsWhenItQuits) {
    notes->setAccessibilityBehaviour({.hangs = true});
    AXElement hung = AXElement::application(notes->processIdentifier());
    // The time-out is far longer than the 10 seconds waited below, so a result within that wait
    // comes from the quit and not from the time-out. The worker may enter the call before or after
    // terminate(); the expected error is the same.
    hung.setMessagingTimeout(30);
    auto waiting = std::async(std::launch::async, [&] { return axCopyAttributeValue(hung, "AXWindows").error; });
    world->terminate(notes->processIdentifier());
    EXPECT_EQ(waiting.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(waiting.get(), AXErrorCode::cannotComplete);
}

TEST_F(SimulatedWindowsTest, TheWindowServerDescribesWindowsInTheTopLeftSpace) {
    WindowNumber shown = open(notes, {40, 600, 500, 300}, "List");
    WindowNumber hidden = open(mail, {0, 0, 100, 100});
    // A window ordered out stays in the list, so it is missing from the on-screen listing but
    // counted when that option is left out, and it can still be described by number.
    list->orderOut(hidden);
    auto onScreen =
        copyWindowListDescriptions(WindowListOption::onScreenOnly | WindowListOption::excludeDesktopElements);
    ASSERT_TRUE(onScreen);
    ASSERT_EQ(onScreen->size(), 1u);
    const auto& d = onScreen->front();
    EXPECT_EQ(d.at(kWindowNumber).readInteger(), shown);
    EXPECT_EQ(d.at(kWindowOwnerName), PropertyValue("Notes"));
    EXPECT_EQ(d.at(kWindowBounds), PropertyValue(boundsDictionary(40, 100, 500, 300)));
    EXPECT_EQ(copyWindowListDescriptions(WindowListOption::excludeDesktopElements)->size(), 2u);
    // An unknown number is skipped without failing the call, so two numbers give one description.
    EXPECT_EQ(copyWindowDescriptions({std::uint32_t(hidden), 9999})->size(), 1u);
    // A server that doesn't answer gives no list at all, which callers must tell apart from an
    // empty one.
    list->setWindowServerAnswers(false);
    EXPECT_FALSE(copyWindowListDescriptions(0));
    EXPECT_FALSE(copyWindowDescriptions({std::uint32_t(shown)}));
}

TEST_F(SimulatedWindowsTest, ADisplayLinkTicksAtItsRateOnTheMainLoopsClock) {
    VirtualMainLoop loop;
    DisplayConfig fast(2, "Fast", {1600, 0, 800, 600}, {1600, 0, 800, 600});
    fast.maximumFramesPerSecond = 120;
    world->connectDisplay(fast);
    int ticks = 0;
    double lastTarget = 0;
    DisplayLink link(2, [&](double target) {
        ++ticks;
        lastTarget = target;
    });
    // The wish for 500 is cut to the display's maximum of 120. Advancing 0.1 seconds then gives
    // 0.1 * 120 = 12 ticks, and the last one names the following frame, 1/120 second ahead, as its
    // target.
    link.setPreferredFrameRate(500);
    EXPECT_EQ(link.frameRate(), 120);
    link.start();
    loop.advance(0.1);
    EXPECT_EQ(ticks, 12);
    EXPECT_NEAR(lastTarget, 0.1 + 1.0 / 120, 1e-9);
    // The new rate applies to a running link: 0.1 * 30 adds 3 ticks, for 15 in all.
    link.setPreferredFrameRate(30);
    loop.advance(0.1);
    EXPECT_EQ(ticks, 15);
    link.invalidate();
    loop.advance(1);
    EXPECT_EQ(ticks, 15);

    // A display that gives no rate: 0 is passed on, and the link ticks at
    // the usual refresh, or lower when asked.
    DisplayConfig unknown(3, "Unknown", {2400, 0, 800, 600}, {2400, 0, 800, 600});
    unknown.maximumFramesPerSecond = 0;
    world->connectDisplay(unknown);
    DisplayLink plain(3, [&](double) { ++ticks; });
    EXPECT_EQ(plain.maximumFramesPerSecond(), 0);
    EXPECT_EQ(plain.frameRate(), 60);
    plain.setPreferredFrameRate(30);
    EXPECT_EQ(plain.frameRate(), 30);
    plain.start();
    // The third tick falls just at the end of 0.1 seconds, so the small extra keeps floating-point
    // rounding from leaving it out. The shared counter goes from 15 to 18.
    loop.advance(0.1 + 1e-6);
    EXPECT_EQ(ticks, 18);
}

}  // namespace
}  // namespace pellucor::platform
