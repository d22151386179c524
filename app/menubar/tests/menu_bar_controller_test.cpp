/*
 * Drives the shared menu bar controller through a simulated desktop: clicks, keys, display changes
 * and clock advances go in, and the panel's window, the event monitors and the drawn status item
 * are read back. The fixture starts the shared MosaqController on a stub engine before it installs
 * the item, and takes the two down in the opposite order, since both are singletons that outlive a
 * test. State set on that controller shows on the item's button at once, without a turn of the
 * loop. Tests that click to reopen a closed panel first advance the clock by a second, because a
 * click too soon after a close does not open it.
 */
#include "app/menubar/menu_bar_controller.h"

#include <filesystem>

#include "app/core/mosaq_preferences.h"
#include "app/core/mosaq_stub_engine.h"
#include "app/core/settings_window_opener.h"
#include "kit/menubar/tests/menubar_test_world.h"
#include "platform/desktop/event_monitor.h"
#include "platform/desktop/local_event_monitor.h"
#include "platform/desktop/mouse.h"
#include "platform/render/picture_difference.h"
#include "platform/render/screen_picture.h"

namespace pellucor {
namespace {

namespace render = platform::render;
using Type = platform::DesktopEvent::Type;
constexpr unsigned command = platform::DesktopEvent::commandFlag, shift = platform::DesktopEvent::shiftFlag;

class MenuBarControllerTest : public testing::MenuBarWorld {
  protected:
    // Both shared objects are cleared before use, so that nothing an earlier test left in the
    // process reaches this one.
    void SetUp() override {
        MenuBarWorld::SetUp();
        world->setTrusted(true);
        MosaqController::shared().stop();
        MosaqController::shared().start(std::make_shared<MosaqStubEngine>());
        SettingsWindowOpener::shared().reset();
        controller().reset();
        // Counts quits instead of ending the test process. The callback captures the fixture, so
        // it must not run once the test is over.
        controller().terminate = [this] { ++quits; };
        controller().install();
    }
    void TearDown() override {
        controller().reset();
        MosaqController::shared().stop();
        MenuBarWorld::TearDown();
    }
    static MenuBarController& controller() { return MenuBarController::shared(); }
    Rect itemFrame() { return controller().icon()->item().buttonWindow()->frame; }
    void clickItem() { click({itemFrame().midX(), itemFrame().midY()}); }
    // Posts a key press to the window list, with no modifiers unless flags are given.
    void key(std::uint16_t code, std::string characters, unsigned flags = 0) {
        platform::DesktopEvent event;
        event.type = Type::keyDown;
        event.keyCode = code;
        event.characters = std::move(characters);
        event.modifierFlags = flags;
        platform::WindowList::current().post(event);
    }
    bool isOpen() { return controller().panel() != nullptr; }

    // Pins access and lock to values that permit acting, so that isEnabled alone decides whether
    // the item is dimmed.
    void setActive(bool active) {
        MosaqState state = MosaqController::shared().currentState();
        state.isEnabled = active, state.hasAccessibility = true, state.isLocked = false;
        MosaqController::shared().state().set(state);
    }
    // The item's place in the bar, drawn alone at twice the points.
    std::unique_ptr<render::Canvas> pictureOfItem() {
        auto screen = render::pictureOfScreen({.scale = 2});
        const Rect frame = itemFrame();
        // Screen frames measure y upward and the picture downward, so this is the item's distance
        // from the display's top: an item ending at 980 on a display ending at 982 gives 2.
        // Drawing the whole screen shifted by minus that and minus the item's left edge puts the
        // item's corner at the canvas's origin, and the canvas's size crops the rest.
        const double top = world->displays().front().frame.maxY() - frame.maxY();
        auto item = std::make_unique<render::Canvas>(frame.size, 2);
        item->drawCanvas(*screen, {-frame.minX(), -top});
        return item;
    }

    int quits = 0;
};

// Acting takes all three conditions: enabled, access granted and not locked. Each row after the
// first breaks exactly one of them.
TEST_F(MenuBarControllerTest, TheItemIsDimmedUnlessTheProductMayActAndCarriesTheStatusLine) {
    struct Case {
        bool enabled, access, locked, dimmed;
    } cases[] = {
        {true, true, false, false}, {false, true, false, true}, {true, false, false, true}, {true, true, true, true}};
    for (const auto& c : cases) {
        MosaqState state = MosaqController::shared().currentState();
        state.isEnabled = c.enabled, state.hasAccessibility = c.access, state.isLocked = c.locked;
        MosaqController::shared().state().set(state);
        const auto* button = controller().icon()->button();
        EXPECT_EQ(button->appearsDisabled, c.dimmed);
        EXPECT_EQ(button->toolTip, "Pellucor Mosaq: " + state.statusText());
        EXPECT_EQ(button->accessibilityValue, state.statusText());
    }
}

// SetUp has already installed once, so this call is the second.
TEST_F(MenuBarControllerTest, InstallingTwiceMakesOneItem) {
    controller().install();
    EXPECT_EQ(platform::WindowList::current().statusItems().size(), 1u);
}

TEST_F(MenuBarControllerTest, TheClickOpensTheKeyPanelUnderTheItemAndASecondClickClosesIt) {
    clickItem();
    ASSERT_TRUE(isOpen());
    auto* panel = controller().panel();
    EXPECT_TRUE(panel->isKeyWindow());
    // The panel is shown fully transparent and becomes opaque only as the loop's clock runs
    // through the fade.
    EXPECT_NEAR(panel->alphaValue(), 0, 1e-9);
    loop.advance(MenuBarController::fadeInDuration);
    EXPECT_EQ(panel->alphaValue(), 1);
    // The window is larger than the visible panel by panelRoom, so the top room comes off before
    // the gap of 6 points under the item is measured.
    EXPECT_DOUBLE_EQ(panel->frame().maxY() - MenuBarController::panelRoom.top, itemFrame().minY() - 6);
    EXPECT_EQ(controller().monitorCount(), 2u);
    loop.advance(1);
    clickItem();
    EXPECT_FALSE(isOpen());
    EXPECT_EQ(platform::LocalEventMonitor::installed() + platform::EventMonitor::installedMonitors(), 0u);
}

// The panel hangs from the menu bar of the display it opened on: it closes
// when the item leaves that menu bar, stays while another display comes or
// goes, and the next click opens it under the item's new place.
TEST_F(MenuBarControllerTest, ThePanelClosesWhenItsMenuBarGoesAndTheNextClickOpensIt) {
    // The second display starts where the first one's 1512 points end, and the third starts at
    // 1512 + 2560 = 4072.
    world->connectDisplay(platform::DisplayConfig(2, "Studio", {1512, 0, 2560, 1440}, {1512, 0, 2560, 1415}));
    clickItem();
    ASSERT_TRUE(isOpen());
    world->connectDisplay(platform::DisplayConfig(3, "Side", {4072, 0, 1920, 1080}, {4072, 0, 1920, 1055}));
    world->disconnectDisplay(3);
    EXPECT_TRUE(isOpen());
    // Display 1 carries the item the panel hangs from, so this removal closes the panel, while
    // that of display 3 did not.
    world->disconnectDisplay(1);
    EXPECT_FALSE(isOpen());
    EXPECT_EQ(platform::LocalEventMonitor::installed() + platform::EventMonitor::installedMonitors(), 0u);
    loop.advance(1);
    clickItem();
    ASSERT_TRUE(isOpen());
    // What remains begins at x = 1512, so a centre at or beyond it means the panel followed the
    // item to the second display.
    EXPECT_GE(controller().panel()->frame().midX(), 1512);
}

TEST_F(MenuBarControllerTest, OnTheSessionRoadAPressInsideThePanelKeepsItOpen) {
    // The version is set before the reset and the new install, so that the item is built again
    // under it.
    platform::OperatingSystem::setVersion({27, 0, 0});
    controller().reset();
    controller().install();
    clickItem();
    ASSERT_TRUE(isOpen());
    const Rect f = controller().panel()->frame();
    click({f.midX(), f.maxY() - 30});
    EXPECT_TRUE(isOpen());
    clickItem();
    EXPECT_FALSE(isOpen());
    // A session left behind after the close would make the item count as open.
    EXPECT_FALSE(controller().icon()->item().hasSession());
    clickItem();  // within the gap after the close: the session ends at once
    EXPECT_FALSE(isOpen());
    loop.advance(1);
    clickItem();
    EXPECT_TRUE(isOpen());
}

// The visible panel is 364 wide, centred on the item and kept 8 points from the edges. At 1500,
// centring gives 1500 - 182 = 1318, but the right limit is 1512 - 8 - 364 = 1140. At 10, centring
// gives -172 and the left limit 8 holds. In the 300-point frame the limits cross, at 8 and -72,
// and the right one is taken.
TEST_F(MenuBarControllerTest, PlacementClampsToTheVisibleFrameWithTheRightEdgeWinning) {
    struct Case {
        Rect visible;
        double itemMidX, visibleLeft;
    } cases[] = {
        {{0, 0, 1512, 950}, 1500, 1512 - 8 - 364},  // near the right edge
        {{0, 0, 1512, 950}, 10, 8},                 // near the left edge
        {{0, 0, 300, 950}, 150, 300 - 8 - 364},     // too narrow: the right limit wins
        {{0, 0, 1512, 950}, 700, 700 - 182},
    };
    for (const auto& c : cases) {
        // The window adds 48 points of transparent room on each side, hence 96 here and the 48
        // added back to its left edge below.
        MenuBarPanelWindow panel(364 + 96, 400);
        controller().placePanel(panel, c.visible, Rect(c.itemMidX - 12, 950, 24, 24));
        EXPECT_DOUBLE_EQ(panel.frame().minX() + 48, c.visibleLeft) << c.itemMidX;
        // The item's bottom edge at 950, less the gap of 6, plus 24 points of room above the
        // visible panel, makes 968.
        EXPECT_DOUBLE_EQ(panel.frame().maxY(), 950 - 6 + 24);
        EXPECT_EQ(controller().panelTop(), 968);
    }
}

// Going from 300 to 340 adds 40 points at the bottom while the top stays put. Going on to 340.5 is
// a change of exactly half a point, which is not over the limit, so the window keeps its height.
TEST_F(MenuBarControllerTest, ThePanelRefitsDownwardOnlyForChangesOverHalfAPoint) {
    clickItem();
    auto* panel = controller().panel();
    const double top = panel->frame().maxY();
    auto content = [&](double height) {
        panel->setContentView(platform::ui::ColorView(platform::ui::Color()).frame(200, height), false);
        controller().fitPanel();
    };
    content(300);
    const Rect before = panel->frame();
    content(340);
    EXPECT_DOUBLE_EQ(panel->frame().height(), before.height() + 40);
    EXPECT_DOUBLE_EQ(panel->frame().maxY(), top);
    content(340.5);
    EXPECT_DOUBLE_EQ(panel->frame().height(), before.height() + 40);
}

TEST_F(MenuBarControllerTest, PressesElsewhereCloseButOnTheItemOrInsideThePanelDoNot) {
    clickItem();
    auto* panel = controller().panel();
    const Rect f = panel->frame();
    // The window's top room is 24 points, so 30 below its top edge is 6 points inside the visible
    // panel.
    click({f.midX(), f.maxY() - 30});  // inside the visible panel
    EXPECT_TRUE(isOpen());
    // The side room is 48 points wide, so 10 from the left edge is within the window but outside
    // the visible panel, and counts as a press elsewhere.
    click({f.minX() + 10, f.midY()});  // in the transparent margin
    EXPECT_FALSE(isOpen());

    loop.advance(1);
    clickItem();
    moveMouse({5, 5});
    platform::EventMonitor::postMouseDown(platform::MouseEventType::rightMouseDown);  // another application
    EXPECT_FALSE(isOpen());
    // Closed, the monitors are gone: nothing here hears presses or keys.
    key(MenuBarController::escapeKeyCode, "\x1b");
    EXPECT_EQ(platform::EventMonitor::installedMonitors(), 0u);
}

// Quit and settings need command and nothing else: command with shift, or the bare key, leaves the
// panel open and quits nothing. Escape closes whatever modifiers are held.
TEST_F(MenuBarControllerTest, KeysCloseOpenSettingsOrQuitWithCommandOnly) {
    clickItem();
    key(12, "q", command | shift);
    key(43, ",");
    EXPECT_TRUE(isOpen());
    EXPECT_EQ(quits, 0);
    key(12, "q", command);
    EXPECT_EQ(quits, 1);
    key(43, ",", command);
    EXPECT_FALSE(isOpen());
    EXPECT_EQ(SettingsWindowOpener::shared().timesShown(), 1);
    loop.advance(1);
    clickItem();
    key(MenuBarController::escapeKeyCode, "\x1b", command | shift);
    EXPECT_FALSE(isOpen());
}

TEST_F(MenuBarControllerTest, APanelThatCannotShowIsNotCountedAsOpen) {
    auto& item = controller().icon()->item();
    item.setVisible(false);  // no window for the button
    item.setVisible(true);
    MenuBarIcon::setShowsIcon(true);
    // This button is not the item's own. The same argument succeeds while the item is visible and
    // fails once it is hidden, so the outcome hangs on the item and not on what is passed.
    platform::StatusBarButton button;
    EXPECT_TRUE(controller().showPanel(button));
    controller().closePanel();
    // Hidden again, the item's button has no window.
    platform::UserDefaults::standard().set(MenuBarIcon::visibilityKey, false);
    EXPECT_FALSE(controller().showPanel(button));
    controller().icon()->clicks().clickedButton();
    // A failed showing must leave the click tracking closed too, or the next click would be taken
    // as one that closes.
    EXPECT_FALSE(controller().icon()->clicks().isOpen());
    EXPECT_FALSE(isOpen());
}

TEST_F(MenuBarControllerTest, APlainPressElsewhereClosesThePanelWithoutAMoveFirst) {
    clickItem();
    ASSERT_TRUE(isOpen());
    // The event carries its own location, so closing must not depend on an earlier move having
    // told where the pointer is.
    platform::Mouse::post(Type::leftMouseDown, {700, 300});
    platform::Mouse::post(Type::leftMouseUp, {700, 300});
    EXPECT_FALSE(isOpen());
}

// On the 982-point display the panel ends above the visible frame's bottom
// edge, and the commands under the scrolling middle take clicks.
TEST_F(MenuBarControllerTest, ThePanelStaysOnTheScreenWithEveryCommandInReach) {
    struct Case {
        int layouts;
        bool trusted;
    } cases[] = {{3, true}, {2, false}, {0, true}};
    auto& preferences = MosaqController::shared().preferences();
    // Mail in front: its row stands in the panel too.
    auto mail = world->launchApplication(std::string("com.example.mail"), std::string("Mail"));
    world->activate(mail->processIdentifier());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layouts);
        // Walks a copy, since deleteLayout changes the list that is being walked.
        for (const auto& layout : std::vector(preferences.layouts()))
            preferences.deleteLayout(layout.id);
        for (int i = 0; i < c.layouts; ++i) {
            SavedLayout layout;
            layout.id = "layout-" + std::to_string(i);
            layout.name = "Layout " + std::to_string(i + 1);
            layout.display = LayoutDisplay{"display-1", "Built-in", {0, 0, 1512, 982}, {0, 0, 1512, 950}};
            layout.windows = {LayoutWindow{"com.example.mail", "Mail", "Inbox", {0, 0, 756, 950}, 0},
                              LayoutWindow{"com.example.notes", "Notes", "Notes", {756, 0, 756, 950}, 0}};
            ASSERT_TRUE(preferences.addLayout(layout));
        }
        world->setTrusted(c.trusted);
        // The count is per case, as each pass clicks Quit once.
        quits = 0;
        clickItem();
        ASSERT_TRUE(isOpen());
        loop.advance(1);
        auto* panel = controller().panel();
        const Rect f = panel->frame();
        // Adding the bottom room gives the visible panel's lower edge, which must stay edgeInset
        // above the screen's bottom at y = 0, with half a point of tolerance.
        EXPECT_GE(f.minY() + MenuBarController::panelRoom.bottom, MenuBarController::edgeInset - 0.5);
        EXPECT_DOUBLE_EQ(f.maxY() - MenuBarController::panelRoom.top, itemFrame().minY() - 6);
        if (c.layouts == 3) panel->writePng(::testing::TempDir() + "panel-three-layouts.png", 1);
        if (!c.trusted) panel->writePng(::testing::TempDir() + "panel-prompt-two-layouts.png", 1);
        for (const char* command : {"Settings…", "Hide menu bar icon…", "Quit Pellucor Mosaq"}) {
            auto row = panel->host()->findText(command);
            ASSERT_TRUE(row) << command;
            const Rect r = row.frame();
            // Row frames measure y downward from the window's top, so subtracting from f.maxY()
            // turns them into screen coordinates. The click on Quit below makes the same
            // conversion.
            EXPECT_GE(f.maxY() - r.maxY(), MenuBarController::edgeInset - 0.5) << command;
        }
        const Rect quit = panel->host()->findText("Quit Pellucor Mosaq").frame();
        click({f.minX() + quit.midX(), f.maxY() - quit.midY()});
        EXPECT_EQ(quits, 1);
        controller().closePanel();
        loop.advance(1);
    }
}

// How dark a pixel is: the bar's ground is light, its ink dark.
int darkness(const render::Pixel& p) { return 255 - (p.r + p.g + p.b) / 3; }

// The mark as the menu bar draws it: a tall block, and two stacked blocks the
// lower one lighter, in the bar's ink; dimmed while the product may not act.
TEST_F(MenuBarControllerTest, TheItemShowsTheApplicationsMarkDimmedWhileOff) {
    setActive(true);
    auto active = pictureOfItem();
    setActive(false);
    auto dimmed = pictureOfItem();
    const Size size = active->size();
    ASSERT_GE(size.width, 15);

    // 15 × 18 points centred in the item: the glyph's 19.2 × 12 scaled by
    // 9.36 / 14.3, its blocks at these places from the image's corner.
    const double s = 9.36 / 14.3;
    const Point image{(size.width - 15) / 2, (size.height - 18) / 2};
    // Reads the darkness at a place given in the glyph's own coordinates, whose corner is (6.4,
    // 10). The place is scaled by s and centred in the 15 × 18 image: for gy = 16 that is (18 -
    // 7.85) / 2 + 6 × 0.6545 = 9, the image's middle.
    auto at = [&](const render::Canvas& c, double gx, double gy) {
        return darkness(
            c.pixelAt({image.x + (15 - 19.2 * s) / 2 + (gx - 6.4) * s, image.y + (18 - 12 * s) / 2 + (gy - 10) * s}));
    };
    const int tall = at(*active, 10.85, 16), upper = at(*active, 21.15, 12.7), lower = at(*active, 21.15, 19.3);
    // The gap is read at the glyph's centre, 6.4 + 19.2 / 2 = 16, and the bare bar one point from
    // the item's left edge.
    const int gap = at(*active, 16, 16), outside = darkness(active->pixelAt({1, size.height / 2}));
    // The ink is judged against the bar's own darkness and not by fixed values, so the ground's
    // exact shade does not matter.
    EXPECT_GT(tall, outside + 120);
    EXPECT_NEAR(upper, tall, 20);
    EXPECT_LT(lower, upper - 40);  // the secondary ink
    EXPECT_GT(lower, outside + 50);
    EXPECT_NEAR(gap, outside, 10);  // between the blocks, the bar
    EXPECT_LT(at(*dimmed, 10.85, 16), tall - 60);

    // Active on the left and dimmed on the right, at two pixels a point: the reference picture
    // beside this source must have the same layout. An empty string means that the two match.
    render::Canvas both({size.width * 2, size.height}, 2);
    both.drawCanvas(*active, {0, 0});
    both.drawCanvas(*dimmed, {size.width, 0});
    const auto reference = std::filesystem::path(__FILE__).parent_path() / "reference_status_item.png";
    EXPECT_EQ(render::mismatchWithReference(both, reference.string()), "");
}

}  // namespace
}  // namespace pellucor
