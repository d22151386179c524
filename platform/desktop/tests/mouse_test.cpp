#include "platform/desktop/mouse.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

#include "platform/desktop/desktop.h"
#include "platform/desktop/event_monitor.h"
#include "platform/desktop/event_tap.h"
#include "platform/foundation/run_loop_thread.h"

namespace pellucor::platform {
namespace {

using Type = DesktopEvent::Type;

class MouseTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Desktop::reset();
        WindowList::reset();
        WindowInfo info;
        info.ownerPID = 4242;
        info.ownerName = "Notes";
        info.frame = {100, 100, 400, 300};
        info.onScreen = true;
        window = WindowList::current().add(info);
    }
    Rect frame() { return WindowList::current().window(window)->frame; }
    void drag(Point from, Point to) {
        Mouse::post(Type::leftMouseDown, from);
        Mouse::post(Type::leftMouseDragged, to);
        Mouse::post(Type::leftMouseUp, to);
    }
    WindowNumber window = 0;
};

// A tap on a thread of its own, swallowing presses with control held.
struct ThreadTap {
    ThreadTap() {
        thread.start();
        std::promise<std::shared_ptr<EventTap>> made;
        thread.perform([&] {
            made.set_value(EventTap::create(
                eventMask(MouseEventType::leftMouseDown) | eventMask(MouseEventType::leftMouseUp),
                [this](const EventTap::Input& input) {
                    onTapThread = onTapThread && thread.isCurrent();
                    if (input.notice) {
                        notices.push_back(*input.notice);
                        tap->setEnabled(true);
                        return true;
                    }
                    return !(input.event->modifierFlags & DesktopEvent::controlFlag);
                },
                thread.runLoop()));
        });
        tap = made.get_future().get();
    }
    RunLoopThread thread{"tap"};
    std::shared_ptr<EventTap> tap;
    std::vector<EventTap::Notice> notices;
    bool onTapThread = true;
};

TEST_F(MouseTest, TapsComeFirstAndASwallowedEventReachesNoMonitorOrWindow) {
    ThreadTap tap;
    ASSERT_TRUE(tap.tap);
    std::vector<Type> heard;
    EventMonitor::addGlobalEventMonitor(eventMask(MouseEventType::leftMouseDown),
                                        [&](const DesktopEvent& e) { heard.push_back(e.type); });

    EXPECT_FALSE(Mouse::post(Type::leftMouseDown, {300, 200}, DesktopEvent::controlFlag));
    EXPECT_TRUE(heard.empty());
    EXPECT_TRUE(WindowList::current().foreignClicks().empty());
    EXPECT_EQ(Mouse::location(), (Point{300, 200}));

    EXPECT_TRUE(Mouse::post(Type::leftMouseDown, {300, 200}));
    EXPECT_EQ(heard, std::vector<Type>{Type::leftMouseDown});
    EXPECT_EQ(WindowList::current().foreignClicks(), std::vector<WindowNumber>{window});
    EXPECT_EQ(Mouse::pressedButtons(), Mouse::left);
    EXPECT_TRUE(tap.onTapThread);
}

TEST_F(MouseTest, GlobalMonitorsHearAPressWithThePointerAndButtonsAlreadyThere) {
    Point heardAt;
    unsigned heardButtons = 0;
    auto token = EventMonitor::addGlobalEventMonitor(
        eventMask(MouseEventType::leftMouseDown) | eventMask(MouseEventType::leftMouseUp), [&](const DesktopEvent&) {
            heardAt = WindowList::current().mouseLocation();
            heardButtons = WindowList::current().pressedMouseButtons();
        });
    Mouse::post(Type::leftMouseDown, {300, 200});
    EXPECT_EQ(heardAt, (Point{300, 200}));
    EXPECT_NE(heardButtons, 0u);
    Mouse::post(Type::leftMouseUp, {310, 210});
    EXPECT_EQ(heardAt, (Point{310, 210}));
    EXPECT_EQ(heardButtons, 0u);
    EventMonitor::removeMonitor(*token);
}

TEST_F(MouseTest, ADisabledTapHearsTheNoticeOnItsThreadAndMayEnableItselfAgain) {
    ThreadTap tap;
    EventTap::disableAll(EventTap::Notice::disabledByUserInput);
    EXPECT_EQ(tap.notices, std::vector<EventTap::Notice>{EventTap::Notice::disabledByUserInput});
    EXPECT_TRUE(tap.tap->isEnabled());
    EXPECT_FALSE(Mouse::post(Type::leftMouseDown, {300, 200}, DesktopEvent::controlFlag));

    tap.tap->invalidate();
    EXPECT_TRUE(Mouse::post(Type::leftMouseDown, {300, 200}, DesktopEvent::controlFlag));
    EXPECT_EQ(EventTap::installedTaps(), 0u);
}

TEST_F(MouseTest, TapsAreRefusedWithoutThePermission) {
    RunLoopThread thread("refused");
    thread.start();
    EventTap::setCreationAllowed(false);
    EXPECT_EQ(EventTap::create(
                  1, [](const EventTap::Input&) { return true; }, thread.runLoop()),
              nullptr);
    EventTap::setCreationAllowed(true);
}

TEST_F(MouseTest, AnotherApplicationMovesItsWindowByTheTitleBarAndResizesItFromAnEdge) {
    struct Case {
        Point from, to;
        Rect expected;
    };
    const Case cases[] = {
        {{300, 390}, {350, 340}, {150, 50, 400, 300}},   // title bar: moves
        {{300, 250}, {350, 340}, {100, 100, 400, 300}},  // inside: stays
        {{498, 250}, {548, 250}, {100, 100, 450, 300}},  // right edge: wider
        {{102, 102}, {52, 52}, {50, 50, 450, 350}},      // bottom-left corner
    };
    for (const auto& c : cases) {
        WindowList::current().window(window)->frame = {100, 100, 400, 300};
        drag(c.from, c.to);
        EXPECT_EQ(frame(), c.expected) << c.from.x << "," << c.from.y;
    }
}

// Dragged up to the screen's top edge, a window stops with its title bar
// under the menu bar; coming down, it is where the pointer puts it again.
TEST_F(MouseTest, ADraggedTitleBarStaysBelowTheMenuBar) {
    Desktop::current().connectDisplay(DisplayConfig(1, "Main", {0, 0, 1000, 800}, {0, 0, 1000, 775}));
    Desktop::current().connectDisplay(DisplayConfig(2, "Tall", {1000, 0, 1000, 1200}, {1000, 0, 1000, 1175}));
    Mouse::post(Type::leftMouseDown, {300, 390});
    const std::pair<Point, double> steps[] = {
        // would put its top at 809
        {{300, 799}, 475},
        {{320, 780}, 475},
        {{320, 700}, 410},
        {{320, 800}, 475},
        // above every display: held by the one below, not the nearer corner of the other
        {{320, 2000}, 475},
    };
    for (const auto& [to, bottom] : steps) {
        Mouse::post(Type::leftMouseDragged, to);
        EXPECT_EQ(frame().minY(), bottom) << to.y;
    }
    EXPECT_EQ(frame().minX(), 120);
    Mouse::post(Type::leftMouseUp, {320, 800});
}

// A window written away from the pointer mid-drag (a window manager's
// unsnap) keeps a grip of its title bar over the display however far the
// pointer is pushed, and follows the pointer again on its way back.
TEST_F(MouseTest, ADraggedTitleBarKeepsAGripOnTheDisplay) {
    Desktop::current().connectDisplay(DisplayConfig(1, "Main", {0, 0, 1000, 800}, {0, 0, 1000, 775}));
    Mouse::post(Type::leftMouseDown, {300, 390});
    Mouse::post(Type::leftMouseDragged, {320, 390});
    WindowList::current().window(window)->frame = {600, 100, 400, 300};
    const std::pair<Point, double> steps[] = {
        {{900, 390}, 960}, {{1500, 390}, 960}, {{500, 390}, 780}, {{100, 390}, 380}, {{-5000, 390}, 280},
    };
    for (const auto& [to, left] : steps) {
        Mouse::post(Type::leftMouseDragged, to);
        EXPECT_EQ(frame().minX(), left) << to.x;
    }
    Mouse::post(Type::leftMouseUp, {0, 390});
}

// The pointer stays on the displays: sent beyond them it stops over the
// edge it was pushed past (else at the nearest display), and when its
// display goes it moves onto one that is left, ending a drag of another
// application's window where the window was gathered.
TEST_F(MouseTest, ThePointerStaysOnTheDisplays) {
    Desktop::current().connectDisplay(DisplayConfig(1, "Main", {0, 0, 1000, 800}, {0, 0, 1000, 775}));
    Desktop::current().connectDisplay(DisplayConfig(2, "Tall", {1000, 0, 1000, 1200}, {1000, 0, 1000, 1175}));
    const std::pair<Point, Point> sent[] = {
        {{500, 500}, {500, 500}},   {{320, 2000}, {320, 800}},    {{1500, -40}, {1500, 0}}, {{-5000, 300}, {0, 300}},
        {{9000, 900}, {2000, 900}}, {{2500, 1300}, {2000, 1200}}, {{-10, -10}, {0, 0}},
    };
    for (const auto& [to, kept] : sent) {
        Mouse::post(Type::mouseMoved, to);
        EXPECT_EQ(Mouse::location(), kept) << to.x << "," << to.y;
        EXPECT_EQ(WindowList::current().mouseLocation(), kept) << to.x << "," << to.y;
    }
    WindowList::current().window(window)->frame = {1200, 100, 400, 300};
    Mouse::post(Type::leftMouseDown, {1400, 390});
    Mouse::post(Type::leftMouseDragged, {1500, 600});
    Desktop::current().disconnectDisplay(2);
    EXPECT_EQ(Mouse::location(), Point(1000, 600));
    EXPECT_EQ(WindowList::current().mouseLocation(), Point(1000, 600));
    const Rect gathered = frame();
    Mouse::post(Type::leftMouseDragged, {1510, 610});
    EXPECT_EQ(frame(), gathered);
    Mouse::post(Type::leftMouseUp, {1510, 610});
}

// A top edge dragged up stops at the menu bar of its display; the other
// edges stay where they are.
TEST_F(MouseTest, ATopEdgeStopsAtTheMenuBar) {
    Desktop::current().connectDisplay(DisplayConfig(1, "Main", {0, 0, 1000, 800}, {0, 0, 1000, 775}));
    Desktop::current().connectDisplay(DisplayConfig(2, "Tall", {1000, 0, 1000, 1200}, {1000, 0, 1000, 1175}));
    Mouse::post(Type::leftMouseDown, {300, 398});
    const std::pair<Point, Rect> steps[] = {
        {{300, 700}, {100, 100, 400, 602}},
        {{300, 1000}, {100, 100, 400, 675}},
        {{1500, 1100}, {100, 100, 400, 675}},
        {{300, 500}, {100, 100, 400, 402}},
    };
    for (const auto& [to, expected] : steps) {
        Mouse::post(Type::leftMouseDragged, to);
        EXPECT_EQ(frame(), expected) << to.x << "," << to.y;
    }
    Mouse::post(Type::leftMouseUp, {300, 500});
}

}  // namespace
}  // namespace pellucor::platform
