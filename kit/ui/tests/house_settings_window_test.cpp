/*
 * Creates real window objects on a simulated desktop and checks their set-up, how mouse events
 * reach them, and the layers of the glass and rim views. Events go through the window list in
 * screen coordinates, so the choice between moving the window and pressing a control is made on
 * the same path for both. The layer test needs no window and lays the views out in a ViewHost. The
 * desktop is shared by the whole process and is therefore reset around each test.
 */
#include "kit/ui/house_settings_window.h"

#include <gtest/gtest.h>

#include "kit_test_support.h"
#include "platform/desktop/desktop.h"
#include "platform/desktop/window_list.h"
#include "platform/foundation/virtual_main_loop.h"

namespace pellucor {
namespace {

using namespace platform::ui;
using namespace testing;
using platform::DesktopEvent;
using platform::VirtualMainLoop;
namespace render = platform::render;

// The main loop is a member, so it exists before SetUp and lasts until after TearDown. Windows are
// locals of the test bodies and are gone before the desktop is reset.
class HouseSettingsWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto& desktop = platform::Desktop::reset();
        // The display is connected before a test creates its window. Its visible area is 25 points
        // shorter than the full one.
        desktop.connectDisplay(
            platform::DisplayConfig(1, "Built-in", Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 875), true));
    }
    void TearDown() override { platform::Desktop::reset(); }
    VirtualMainLoop loop;
};

TEST_F(HouseSettingsWindowTest, SetUpAsAClearWindowUnderItsOwnTitleBar) {
    HouseSettingsWindow window(640, 420, "settings");
    // Bits 0 to 3 and bit 15. The comparison is exact, so an extra style bit fails as well as a
    // missing one.
    EXPECT_EQ(window.styleMask(), 0x800Fu);
    EXPECT_TRUE(window.titlebarAppearsTransparent());
    EXPECT_EQ(window.titleVisibility(), render::TitleVisibility::hidden);
    EXPECT_FALSE(window.isOpaque());
    EXPECT_FALSE(window.backgroundColor());
    EXPECT_TRUE(window.isMovableByWindowBackground());
    ASSERT_TRUE(window.toolbar());
    EXPECT_EQ(window.toolbar()->identifier, "settings");
    EXPECT_EQ(window.toolbarStyle(), render::ToolbarStyle::unified);
    EXPECT_EQ(window.titlebarSeparatorStyle(), render::TitlebarSeparatorStyle::none);
    EXPECT_EQ(window._cornerRadius(), 30);
    // The content starts at the window's top edge.
    EXPECT_EQ(window.frame().size, (Size{640, 420}));
    // Equal rectangles mean that no title bar height is taken off the content.
    EXPECT_EQ(window.contentRect(), window.frame());
}

TEST_F(HouseSettingsWindowTest, BackgroundDragsMoveTheWindowAndControlsKeepTheirPresses) {
    HouseSettingsWindow window(400, 300, "settings");
    int pressed = 0;
    // The rim comes last and so lies over the button, as in a finished window; it has to let
    // presses through for the button to work.
    window.setContentView(
        ZStack({HouseWindowGlass{30}, VStack({Button("Reset", [&] { ++pressed; })}), HouseWindowRim{30}})
            .frame(400, 300),
        false);
    // Fixes a known origin, from which the positions below are counted: (160, 140) is 60 points in
    // from the left and 40 up from the bottom.
    window.setFrame(Rect(100, 100, 400, 300));
    window.makeKeyAndOrderFront();
    auto& list = platform::WindowList::current();
    auto post = [&](DesktopEvent::Type type, Point screen) {
        DesktopEvent e;
        e.type = type;
        e.location = screen;
        list.post(e);
    };
    // Empty glass near the bottom-left corner, in the screens' space (y up).
    post(DesktopEvent::Type::leftMouseDown, {160, 140});
    post(DesktopEvent::Type::leftMouseDragged, {190, 120});
    post(DesktopEvent::Type::leftMouseUp, {190, 120});
    // The drag went 30 to the right and 20 down, so the origin goes from (100, 100) to (130, 80).
    EXPECT_EQ(window.frame().origin, (Point{130, 80}));
    // The button in the middle, through the rim above it.
    Rect f = window.frame();
    // The frame was read again after the drag, so the centre is (330, 230) and no longer (300,
    // 250).
    post(DesktopEvent::Type::leftMouseDown, {f.midX(), f.midY()});
    post(DesktopEvent::Type::leftMouseUp, {f.midX(), f.midY()});
    EXPECT_EQ(pressed, 1);
    EXPECT_EQ(window.frame().origin, (Point{130, 80}));
}

TEST_F(HouseSettingsWindowTest, GlassAndRimLayers) {
    for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        ViewHost host(ZStack({HouseWindowGlass{0}, HouseWindowRim{0}}).frame(200, 100).colorScheme(scheme),
                      Size{200, 100});
        host.update();
        auto s = shapes(*host.root());
        // Both views add their shapes to one list in drawing order, the glass first, so the rim's
        // border is at index 3. The fatal check guards that index.
        ASSERT_EQ(s.size(), 4u);
        EXPECT_EQ(*shapeData(s[0]).style->color(), House::glassTint());
        // The token is the same under both schemes, but shapeColor resolves it in the element's
        // own appearance: alpha 0 in light, 0.55 in dark.
        EXPECT_EQ(shapeColor(s[0]).alpha, scheme == ColorScheme::light ? 0 : 0.55);
        EXPECT_EQ(*shapeData(s[1]).style->color(), House::glassFill());
        EXPECT_EQ(s[1]->frame, (Rect{0, 0, 200, 100}));
        EXPECT_EQ(shapeData(s[3]).mode, detail::ShapeData::Mode::strokeBorder);
        EXPECT_EQ(shapeData(s[3]).strokeStyle.lineWidth, 0.5);
    }
}

}  // namespace
}  // namespace pellucor
