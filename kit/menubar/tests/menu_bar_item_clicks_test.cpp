/*
 * Tests how clicks on a menu bar item open and close a panel, at three depths: the bare rules with
 * times passed in, the click handler with recorded callbacks, and the handler on a simulated
 * status item. There are two roads: on one a mouse-up reports the click, on the other the platform
 * begins and ends a session. On both, a close made with a button down is remembered with its time,
 * so the same press, reaching the item within 0.4 s, doesn't open the panel again.
 */
#include "kit/menubar/menu_bar_item_clicks.h"

#include <gtest/gtest.h>

#include "platform/desktop/desktop.h"
#include "platform/desktop/operating_system.h"
#include "platform/foundation/virtual_main_loop.h"

namespace pellucor {
namespace {

using Step = MenuBarClickRules::Step;

// Rules for a closed panel whose last close happened with the mouse button down at the given time.
MenuBarClickRules closedAt(double at) {
    MenuBarClickRules rules;
    rules.closedByClickAt = at;
    return rules;
}

TEST(MenuBarClickRules, StepsAroundTheReopenGap) {
    MenuBarClickRules open;
    open.opened();
    struct Case {
        MenuBarClickRules rules;
        double now;
        // After a close at 10, a click at 10.399 is 0.399 s later and does nothing, while 10.4
        // reaches the gap and opens. Where a click does nothing, a session that has already begun
        // must still be ended, hence endSession in place of none. Rules without a recorded close
        // open at any time, even 0.
        Step click, sessionBegin;
    } cases[] = {
        {open, 10, Step::close, Step::endSession},        {closedAt(10), 10.399, Step::none, Step::endSession},
        {closedAt(10), 10.4, Step::open, Step::open},     {closedAt(10), 11, Step::open, Step::open},
        {MenuBarClickRules{}, 0, Step::open, Step::open},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.rules.stepForClick(c.now), c.click) << c.now;
        EXPECT_EQ(c.rules.stepForSessionBegin(c.now), c.sessionBegin) << c.now;
    }
}

TEST(MenuBarClickRules, SessionEndKeepsThePanelOnlyForAPressInsideIt) {
    MenuBarClickRules rules;
    EXPECT_EQ(rules.stepForSessionEnd(false, false), Step::none);
    rules.opened();
    // The first argument says the pointer is in the panel, the second that a button is down. Both
    // must hold for the panel to stay; either one alone closes it.
    EXPECT_EQ(rules.stepForSessionEnd(true, true), Step::none);
    EXPECT_EQ(rules.stepForSessionEnd(true, false), Step::close);
    EXPECT_EQ(rules.stepForSessionEnd(false, true), Step::close);
}

TEST(MenuBarClickRules, OnlyACloseWithAButtonDownIsRecorded) {
    MenuBarClickRules rules;
    rules.opened();
    // The result tells whether there was an open panel to close. The time 5 isn't kept, because no
    // button was down.
    EXPECT_TRUE(rules.closed(false, 5));
    EXPECT_FALSE(rules.closedByClickAt);
    EXPECT_FALSE(rules.closed(true, 6));  // not open: nothing
    EXPECT_FALSE(rules.closedByClickAt);
    rules.opened();
    rules.closed(true, 7);
    EXPECT_EQ(rules.closedByClickAt, 7);
}

// The owner and the platform as records the test reads back.
struct Recorder {
    // What the open action answers; false plays a panel that couldn't open.
    bool opens = true;
    int openCalls = 0, closeCalls = 0, cancels = 0;
    bool inPanel = false, mouseDown = false, highlighted = false;
    double now = 100;
    std::vector<std::string> lines;
    std::shared_ptr<MenuBarItemClicks> clicks;

    // The callbacks capture this recorder, so it must stay in place for as long as the handler can
    // call them.
    void make(bool sessions) {
        MenuBarItemClicks::Actions actions{[this] { return ++openCalls, opens; }, [this] { ++closeCalls; },
                                           [this] { return inPanel; }};
        MenuBarItemClicks::System system{sessions, [this] { ++cancels; }, [this](bool on) { highlighted = on; },
                                         [this] { return mouseDown; }, [this] { return now; }};
        clicks = MenuBarItemClicks::make(std::move(actions), std::move(system));
        clicks->log = [this](const std::string& line) { lines.push_back(line); };
    }
};

TEST(MenuBarItemClicks, TheClickThatClosesDoesNotReopenOnEitherRoad) {
    platform::VirtualMainLoop loop;
    for (bool sessions : {false, true}) {
        SCOPED_TRACE(sessions ? "sessions" : "mouse-up");
        Recorder r;
        r.make(sessions);
        auto click = [&] { sessions ? r.clicks->sessionBegan() : r.clicks->clickedButton(); };
        click();
        EXPECT_TRUE(r.clicks->isOpen());
        // A press elsewhere closes it with the button down; the same press lands on the item.
        r.mouseDown = true;
        r.clicks->close();
        // The close was at 100 with the button down, so a click at 100.2 falls within the gap and
        // must not open.
        r.now += 0.2;
        click();
        EXPECT_FALSE(r.clicks->isOpen());
        EXPECT_EQ(r.openCalls, 1);
        r.now += 0.2;  // 0.4 s after the close
        click();
        EXPECT_TRUE(r.clicks->isOpen());
        EXPECT_EQ(r.openCalls, 2);
        // The highlight is read only after the queued main loop work has run, and only on the
        // mouse-up road.
        loop.drain();
        if (!sessions) {
            EXPECT_TRUE(r.highlighted);
        }
    }
}

TEST(MenuBarItemClicks, ACloseWithoutAButtonDownAllowsAnImmediateReopen) {
    Recorder r;
    r.make(false);
    r.clicks->clickedButton();
    r.clicks->close();  // Escape
    r.clicks->clickedButton();
    EXPECT_TRUE(r.clicks->isOpen());
}

TEST(MenuBarItemClicks, SessionEndClosesUnlessPressedInsideThePanel) {
    Recorder r;
    r.make(true);
    r.clicks->sessionBegan();
    // A press inside the panel also ends the session, and the panel has to survive it or its own
    // controls couldn't be used.
    r.inPanel = r.mouseDown = true;
    r.clicks->sessionEnded();
    EXPECT_TRUE(r.clicks->isOpen());
    r.inPanel = false;
    r.clicks->sessionEnded();
    EXPECT_FALSE(r.clicks->isOpen());
    EXPECT_EQ(r.closeCalls, 1);
    EXPECT_EQ(r.lines.back(), "session ended, open true, in panel false, mouse down true");
}

TEST(MenuBarItemClicks, AFailedOpenStaysClosedAndLogsOneLine) {
    for (bool sessions : {false, true}) {
        Recorder r;
        r.opens = false;
        r.make(sessions);
        r.clicks->clickedButton();
        EXPECT_FALSE(r.clicks->isOpen());
        EXPECT_EQ(r.lines, std::vector<std::string>{"the panel didn't open"});
        r.lines.clear();
        // The click above may have cancelled a session too, so the count restarts to cover just
        // the begin below.
        r.cancels = 0;
        if (sessions) {
            r.clicks->sessionBegan();
            // A session whose panel failed to open must be cancelled, or it would go on with
            // nothing to show.
            EXPECT_EQ(r.cancels, 1);
            EXPECT_EQ(r.lines.size(), 2u);  // the session line, then the failure
        }
    }
}

TEST(MenuBarItemClicks, ACloseReportedByTheCloseActionIsRecordedOnce) {
    Recorder r;
    r.make(true);
    // This close action reports back through closed(), so close() is re-entered before it returns;
    // the state must change once and the session be cancelled once. The lambdas look up r.clicks
    // when they run, so they reach the handler assigned below.
    MenuBarItemClicks::Actions actions{[] { return true; }, [&r] { r.clicks->closed(); }, [] { return false; }};
    // The highlight function is left empty, which the session road has to bear here.
    MenuBarItemClicks::System system{true, [&r] { ++r.cancels; }, nullptr, [] { return true; }, [&r] { return r.now; }};
    r.clicks = MenuBarItemClicks::make(std::move(actions), std::move(system));
    r.clicks->sessionBegan();
    r.clicks->close();
    EXPECT_FALSE(r.clicks->isOpen());
    EXPECT_EQ(r.cancels, 1);
}

// The platform's item, on each road.
class StatusItemClicks : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::Desktop::reset().connectDisplay(
            platform::DisplayConfig(1, "Built-in", {0, 0, 1512, 982}, {0, 0, 1512, 950}, true));
        platform::WindowList::reset();
    }
    // The version is global state that one test raises, so it is put back for the tests after it.
    void TearDown() override { platform::OperatingSystem::setVersion({15, 0, 0}); }
    // Looks up the item's frame at each call and posts a press and a release at its centre. The
    // press relies on the event's default type.
    void clickItem(const platform::StatusItem& item) {
        Rect f = platform::WindowList::current().statusItemFrame(item.identifier());
        platform::DesktopEvent press;
        press.location = {f.midX(), f.midY()};
        platform::WindowList::current().post(press);
        press.type = platform::DesktopEvent::Type::leftMouseUp;
        platform::WindowList::current().post(press);
    }
    platform::VirtualMainLoop loop;
    int opens = 0, closes = 0;
    MenuBarItemClicks::Actions actions() {
        return {[this] { return ++opens, true; }, [this] { ++closes; }, [] { return false; }};
    }
};

TEST_F(StatusItemClicks, MouseUpRoadOpensClosesAndHighlights) {
    auto item = platform::StatusItem::make(platform::squareStatusItemLength);
    auto clicks = MenuBarItemClicks::make(item, actions());
    clickItem(*item);
    loop.drain();
    EXPECT_EQ(opens, 1);
    EXPECT_TRUE(item->button()->highlighted);
    loop.advance(1);
    clickItem(*item);
    loop.drain();
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(item->button()->highlighted);
}

TEST_F(StatusItemClicks, SwitchedOffTheItemNeitherClicksNorLightsAndGetsItsMaskBack) {
    auto item = platform::StatusItem::make(platform::squareStatusItemLength);
    auto clicks = MenuBarItemClicks::make(item, actions());
    // Kept from before the switch-off, since the later check is for this very mask and not just
    // for one that isn't zero.
    const auto mask = item->button()->cellHighlightsBy;
    clickItem(*item);
    // Switching clicks off while the panel is open also closes it, which is the single close
    // counted below.
    clicks->setTakesClicks(false);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(item->button()->cellHighlightsBy, 0u);
    loop.advance(1);
    clickItem(*item);
    EXPECT_EQ(opens, 1);
    clicks->setTakesClicks(true);
    EXPECT_EQ(item->button()->cellHighlightsBy, mask);
}

TEST_F(StatusItemClicks, SessionRoadEndsTheSessionOnAPressElsewhere) {
    // With this version the same click starts a session instead of taking the mouse-up road.
    platform::OperatingSystem::setVersion({27, 0, 0});
    auto item = platform::StatusItem::make(platform::squareStatusItemLength);
    auto clicks = MenuBarItemClicks::make(item, actions());
    clickItem(*item);
    EXPECT_TRUE(item->hasSession());
    EXPECT_TRUE(clicks->isOpen());
    platform::DesktopEvent press;
    // Far from the item, so the press ends the session, and the end of the session in turn closes
    // the panel.
    press.location = {5, 5};
    platform::WindowList::current().post(press);
    EXPECT_FALSE(item->hasSession());
    EXPECT_FALSE(clicks->isOpen());
    EXPECT_EQ(closes, 1);
}

}  // namespace
}  // namespace pellucor
