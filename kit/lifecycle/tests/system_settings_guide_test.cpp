/*
 * Drives the guide panel that floats over System Settings against a simulated desktop, window list
 * and clock. A test arranges windows, brings an application to the front and calls show; the guide
 * then looks at the desktop on a repeating timer, so its panel reacts only once the virtual loop
 * has advanced by a tick. Placement is also checked directly through the static functions that
 * find the window and compute the frame. The last tests look inside the panel, at its elements and
 * at rendered pixels. Desktop, window list and main bundle are shared, so the fixture resets them
 * around each test.
 */
#include "kit/lifecycle/system_settings_guide.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/desktop/desktop.h"
#include "platform/desktop/main_bundle.h"
#include "platform/desktop/window_list.h"
#include "platform/desktop/workspace.h"
#include "platform/foundation/virtual_main_loop.h"
#include "platform/render/renderer.h"

namespace pellucor {
namespace {

using platform::Desktop;
using platform::VirtualMainLoop;
using platform::WindowInfo;
using platform::WindowList;
namespace render = platform::render;

// Advancing the loop by this much lets the guide take one fresh look at the desktop.
constexpr double tick = SystemSettingsGuide::followInterval;

// Starts with one display, System Settings and a second application running, no windows, and a
// guide that has not been shown. The loop is the first member, so it exists before the guide is
// made and outlives it.
class SystemSettingsGuideTest : public ::testing::Test {
  protected:
    void SetUp() override {
        WindowList::reset();
        auto& desktop = Desktop::reset();
        desktop.connectDisplay(
            platform::DisplayConfig(1, "Built-in", Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 875), true));
        settings = desktop.launchApplication(SystemSettingsGuide::systemSettingsBundleIdentifier, "System Settings");
        other = desktop.launchApplication("com.example.notes", "Notes");
        guide = SystemSettingsGuide::make();
    }
    void TearDown() override {
        // The guide goes first, while the desktop its panel belongs to is still in place.
        guide.reset();
        Desktop::reset();
        platform::MainBundle::reset();
    }

    // Adds an on-screen window in front of those added before. An owner of 0 means System
    // Settings, so most tests pass just a frame.
    platform::WindowNumber addWindow(Rect frame, pid_t owner = 0, int level = 0) {
        WindowInfo w;
        w.ownerPID = owner ? owner : settings->processIdentifier();
        w.frame = frame;
        w.level = level;
        w.onScreen = true;
        return WindowList::current().add(w);
    }
    void showGuide() {
        guide->show("Pellucor Mosaq", "Turn on Pellucor Mosaq", "Switch it on.", "Pellucor Mosaq is on");
    }
    // Dereferences the panel unchecked, as panelShows does, so call showGuide first.
    Rect panelFrame() { return guide->panel()->frame(); }
    bool panelShows() { return guide->panel()->isVisible(); }

    VirtualMainLoop loop;
    platform::RunningApplicationPtr settings, other;
    std::shared_ptr<SystemSettingsGuide> guide;
};

// The sidebar takes 232 pt, hence left = 100 + 232, and (568 - 468) / 2 = 50 pt more gives 382.
// The y axis points up: the window's bottom edge is at 200 and the panel starts 6 pt below it, at
// 194.
TEST_F(SystemSettingsGuideTest, RidesOnTheSettingsWindowRightOfItsSidebar) {
    addWindow(Rect(100, 200, 800, 600));
    Desktop::current().activate(settings->processIdentifier());
    showGuide();
    EXPECT_FALSE(panelShows());  // it comes at the next tick
    loop.advance(tick);
    ASSERT_TRUE(panelShows());
    // left = 332, centred over the remaining 568 pt; the capsule 18 pt above the bottom edge.
    EXPECT_EQ(panelFrame(), Rect(382, 194, 468, 112));
    EXPECT_EQ(guide->panel()->level(), platform::WindowLevel::floating);
    // Never the focus: System Settings stays in front.
    EXPECT_EQ(platform::Workspace::shared().frontmostApplication(), settings);
}

TEST_F(SystemSettingsGuideTest, ChoosesTheWindowItRidesOn) {
    struct Case {
        const char* what;
        std::vector<Rect> windows;  // front to back
        Rect expected;
    };
    // The sidebar inset applies only if the panel still fits beside it. A width of 600 leaves 368
    // pt, less than 468, so the panel is centred over the whole window: 100 + (600 - 468) / 2 =
    // 166. A width of 700 leaves exactly 468, so the panel starts right at 600 + 232 = 832.
    Case cases[] = {
        {"narrow: no sidebar inset", {Rect(100, 200, 600, 500)}, Rect(166, 194, 468, 112)},
        {"the larger of two", {Rect(0, 100, 500, 400), Rect(600, 100, 700, 500)}, Rect(832, 94, 468, 112)},
        {"equal areas: the frontmost", {Rect(0, 300, 600, 500), Rect(700, 100, 600, 500)}, Rect(66, 294, 468, 112)},
        {"too small to count is passed over",
         {Rect(0, 0, 300, 900), Rect(700, 100, 600, 500)},
         Rect(766, 94, 468, 112)},
    };
    for (const Case& c : cases) {
        WindowList::reset();
        Desktop::current().connectDisplay(
            platform::DisplayConfig(1, "Built-in", Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 875), true));
        // A window added later lies in front, so the front-to-back list is added from its end. The
        // case with equal areas depends on this order.
        for (auto it = c.windows.rbegin(); it != c.windows.rend(); ++it)
            addWindow(*it);
        // These two are in front of and larger than every candidate, so either would win if its
        // filter were missing: the first belongs to another application, the second to System
        // Settings but on the floating level.
        addWindow(Rect(0, 0, 1400, 880), other->processIdentifier());
        addWindow(Rect(0, 0, 1400, 880), settings->processIdentifier(), platform::WindowLevel::floating);
        auto found = SystemSettingsGuide::findSystemSettingsWindow();
        // Stops here when nothing is found, because the next line dereferences the result.
        ASSERT_TRUE(found) << c.what;
        EXPECT_EQ(SystemSettingsGuide::panelFrame(*found), c.expected) << c.what;
    }
}

// Takes away one condition at a time: System Settings in front, a window on screen, a connected
// display. The panel hides at the next tick, and the first two are restored to show that it
// returns without another call to show.
TEST_F(SystemSettingsGuideTest, OutOfSightUnlessSystemSettingsIsInFrontWithAWindow) {
    auto window = addWindow(Rect(100, 200, 800, 600));
    Desktop::current().activate(settings->processIdentifier());
    showGuide();
    loop.advance(tick);
    ASSERT_TRUE(panelShows());

    Desktop::current().activate(other->processIdentifier());
    loop.advance(tick);
    EXPECT_FALSE(panelShows());
    Desktop::current().activate(settings->processIdentifier());
    loop.advance(tick);
    EXPECT_TRUE(panelShows());
    EXPECT_EQ(panelFrame(), Rect(382, 194, 468, 112));

    // Dragged: followed tick by tick.
    WindowList::current().withWindow(window, [](WindowInfo& w) { w.frame.origin = {140, 260}; });
    loop.advance(tick);
    // The window moved by 40 and 60 pt, and the panel moves by the same amounts: 382 + 40 = 422
    // and 194 + 60 = 254.
    EXPECT_EQ(panelFrame(), Rect(422, 254, 468, 112));

    // System Settings is still the front application here; the missing window alone hides the
    // panel.
    WindowList::current().orderOut(window);
    loop.advance(tick);
    EXPECT_FALSE(panelShows());
    WindowList::current().orderFront(window);
    loop.advance(tick);
    EXPECT_TRUE(panelShows());

    Desktop::current().disconnectDisplay(1);
    loop.advance(tick);
    EXPECT_FALSE(panelShows());
    EXPECT_TRUE(guide->isFollowing());  // it never ends by itself
}

TEST_F(SystemSettingsGuideTest, ShowAgainKeepsOnePanelAndStartsOverUngranted) {
    addWindow(Rect(100, 200, 800, 600));
    Desktop::current().activate(settings->processIdentifier());
    // Granted before the first show, to prove that show clears the state and doesn't merely start
    // from a clean one.
    guide->markGranted();
    showGuide();
    EXPECT_FALSE(guide->granted());
    // This is the text used when show gets no fifth argument; the later call that passes one
    // replaces it.
    EXPECT_EQ(guide->grantedDetail(), "Taking you back…");
    render::Panel* panel = guide->panel();
    ASSERT_TRUE(panel);
    // Together these settings let the panel float over another application without taking the
    // focus, and keep it visible although this application is not the active one.
    EXPECT_EQ(panel->styleMask(), render::WindowStyle::nonactivatingPanel);
    EXPECT_TRUE(panel->becomesKeyOnlyIfNeeded());
    EXPECT_FALSE(panel->hasShadow());
    EXPECT_FALSE(panel->hidesOnDeactivate());
    // Compared as a whole, 2 + 64 + 256 = 322, so an extra bit fails as much as a missing one.
    EXPECT_EQ(panel->collectionBehavior(), 2u | 64u | 256u);

    guide->markGranted();
    EXPECT_TRUE(guide->granted());
    guide->show("Pellucor Mosaq", "Again", "Detail", "On", "Back soon");
    // The pointer is compared because show must reuse its panel; a second one would leave the
    // first on screen.
    EXPECT_EQ(guide->panel(), panel);
    EXPECT_EQ(guide->title(), "Again");
    EXPECT_EQ(guide->grantedDetail(), "Back soon");
    EXPECT_FALSE(guide->granted());

    // One timer: a tick moves the panel once, and a hidden guide stays hidden.
    guide->hide();
    EXPECT_FALSE(guide->isFollowing());
    // System Settings is still in front with its window, so a timer that kept running would bring
    // the panel back during this second.
    loop.advance(1);
    EXPECT_FALSE(panelShows());
    showGuide();
    loop.advance(tick);
    EXPECT_EQ(guide->panel(), panel);
    EXPECT_TRUE(panelShows());
}

// Passes by reaching its end: a tick that used the destroyed guide would be undefined behaviour,
// which a crash or a sanitizer would reveal.
TEST_F(SystemSettingsGuideTest, AReleasedGuideIsNoLongerFollowed) {
    addWindow(Rect(100, 200, 800, 600));
    Desktop::current().activate(settings->processIdentifier());
    showGuide();
    guide.reset();
    loop.advance(1);  // the timer's ticks find no guide
    SUCCEED();
}

TEST_F(SystemSettingsGuideTest, OpeningThePrivacyPaneBringsSystemSettingsWithItsWindow) {
    Desktop::current().terminate(settings->processIdentifier());
    EXPECT_FALSE(SystemSettingsGuide::findSystemSettingsWindow());
    // Shown while System Settings isn't running, so the guide has to wait and pick up the window
    // once the pane opens.
    showGuide();
    platform::Workspace::shared().openURL(
        "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility");
    // The application in settings was terminated above, so the running one is taken from the
    // workspace.
    auto front = platform::Workspace::shared().frontmostApplication();
    ASSERT_TRUE(front);
    EXPECT_EQ(front->bundleIdentifier(),
              std::optional<std::string>(SystemSettingsGuide::systemSettingsBundleIdentifier));
    loop.advance(tick);
    EXPECT_TRUE(panelShows());
    // Opened again: the same window, raised.
    auto windows = WindowList::current().windowsOf(front->processIdentifier());
    platform::Workspace::shared().openURL("x-apple.systempreferences:com.apple.preference.security");
    // The number of windows must not grow, or the guide would have two equal ones to choose from.
    EXPECT_EQ(WindowList::current().windowsOf(front->processIdentifier()).size(), windows.size());
}

TEST_F(SystemSettingsGuideTest, CapsuleShowsTheTextsThenTheGrantedCheck) {
    // The path contains a space on purpose: the dragged item must be an escaped file URL, with %20
    // for the space and a closing slash for the bundle folder.
    platform::MainBundle::setCurrent({"/Applications/Pellucor Mosaq.app", {}});
    showGuide();
    auto* host = guide->panel()->host();
    // The element tree is rebuilt by update, so it has to run before the searches, and again after
    // markGranted.
    host->update();
    EXPECT_TRUE(host->findText("Turn on Pellucor Mosaq").exists());
    EXPECT_TRUE(host->findText("Switch it on.").exists());
    auto icon = host->findLabel("Pellucor Mosaq, drag into the list");
    ASSERT_TRUE(icon.exists());
    EXPECT_EQ(icon.help(), std::optional<std::string>("Drag into the list"));
    icon.drag({0, 0}, {30, 30});
    ASSERT_EQ(Desktop::current().drags().size(), 1u);
    EXPECT_EQ(Desktop::current().drags()[0], std::vector<std::string>{"file:///Applications/Pellucor%20Mosaq.app/"});

    guide->markGranted();
    host->update();
    EXPECT_TRUE(host->findText("Pellucor Mosaq is on").exists());
    EXPECT_TRUE(host->findText("Taking you back…").exists());
    // The old title leaves the tree at the update itself, with no loop time passing, even though
    // the picture still fades.
    EXPECT_FALSE(host->findText("Turn on Pellucor Mosaq").exists());

    platform::MainBundle::setCurrent({"", {}});
    EXPECT_TRUE(applicationDragItems().empty());
}

// Mid-fade, the outgoing texts stay wrapped in their column: nothing of
// them reaches into the room before the symbol or under it.
TEST_F(SystemSettingsGuideTest, TheCrossFadeKeepsTheOutgoingTextsClearOfTheCheckMark) {
    // The detail is long so that it has to wrap; on a single line it would run into the strip
    // measured below.
    guide->show("Pellucor Mosaq", "Turn on Pellucor Mosaq",
                "Find Pellucor Mosaq in the list above. Not there? Drag this icon in.", "Pellucor Mosaq is on",
                "Taking you back\u2026");
    auto* host = guide->panel()->host();
    host->update();
    // Finds the left edge of the rightmost image, before the grant. The assertion below rejects
    // the initial 0, which would put the strip outside the picture.
    double symbolLeft = 0;
    for (auto& node : host->findAll([](const platform::ui::Element&) { return true; }))
        if (node.kind() == "image") symbolLeft = std::max(symbolLeft, node.frame().minX());
    ASSERT_GT(symbolLeft, 100);
    guide->markGranted();
    std::vector<std::unique_ptr<render::Canvas>> pictures;
    // The pictures are taken 0.05, 0.10 and 2.10 s after the grant: two during the fade and one
    // settled, which serves as the reference.
    for (double step : {0.05, 0.05, 2.0}) {
        loop.advance(step);
        host->update();
        pictures.push_back(render::renderHost(*host, 1));
    }
    const render::Canvas& settled = *pictures.back();
    // Leaves out the last picture, which would only be compared with itself.
    for (std::size_t i = 0; i + 1 < pictures.size(); ++i) {
        int largest = 0;
        // Covers a strip 8 pt wide, from 12 to 4 pt before the symbol, over the full panel height.
        // If the symbol starts at 400, x runs from 388 to 395. At scale 1 a point is a pixel, and
        // adding 0.5 samples its centre.
        for (double x = symbolLeft - 12; x < symbolLeft - 4; ++x) {
            for (double y = 0; y < SystemSettingsGuide::panelSize.height; ++y) {
                const render::Pixel a = pictures[i]->pixelAt({x + 0.5, y + 0.5}),
                                    b = settled.pixelAt({x + 0.5, y + 0.5});
                largest = std::max(
                    {largest, std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b), std::abs(a.a - b.a)});
            }
        }
        // The worst channel of the worst pixel counts, so a single stray letter stroke is enough
        // to fail, while differences of up to 47 pass.
        EXPECT_LT(largest, 48) << "picture " << i;
    }
}

}  // namespace
}  // namespace pellucor
