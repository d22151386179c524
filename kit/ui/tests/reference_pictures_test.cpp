// Pictures of kit pieces drawn by the renderer, held against references with
// a tolerance. PELLUCOR_WRITE_REFERENCES=1 writes them afresh.

#include <gtest/gtest.h>

#include <filesystem>

#include "reference_picture_support.h"

#include "kit/ui/colour_tile.h"
#include "kit/ui/desktop_picture.h"
#include "kit/ui/house_segmented.h"
#include "kit/ui/house_settings_window.h"
#include "kit/ui/house_switch.h"
#include "kit/ui/house_tile.h"
#include "kit/ui/sidebar_item.h"
#include "platform/foundation/virtual_main_loop.h"

namespace pellucor {
namespace {

using namespace platform::ui;
using testing::dusk;

// The two closures share one heap value through `v`, so the binding carries its own storage and
// stays usable after this function has returned. Each call makes separate storage: a write through
// one binding shows up in its copies but not in the binding of another call.
template <typename T>
Binding<T> held(T value) {
    auto v = std::make_shared<T>(std::move(value));
    return Binding<T>([v] { return *v; }, [v](T x) { *v = std::move(x); });
}

// Takes the folder from `__FILE__`, so the references lie beside this source whatever the working
// directory of the test run is.
void expectMatchesReference(const View& view, Size size, const std::string& name) {
    testing::expectMatchesReference(std::filesystem::path(__FILE__).parent_path(), view, size, name);
}

// The side paddings of 26 leave the card at most 360 - 2 * 26 = 308 points of width. The wider
// bottom padding, 38 against 22 on top, leaves more of the gradient in the picture below the card.
TEST(ReferencePictures, GlassModuleWithASwitch) {
    View row = houseModule(
        HStack(VerticalAlignment::center, 12,
               {VStack(HorizontalAlignment::leading, 2,
                       {Text("Snap to edges").font(Font::system(13, Font::Weight::semibold)),
                        Text("Drag a window to a side").font(Font::system(11)).foregroundStyle(House::inkSecondary())})
                    .frame(Frame().maxWidth(infinity).alignment(Alignment::leading())),
                HouseSwitch{"Snap to edges", held(true), 40, 24}})
            .padding(EdgeInsets{.top = 11, .leading = 14, .bottom = 11, .trailing = 12}),
        18, false, true);
    View card = VStack(HorizontalAlignment::leading, 10,
                       {Text("Snapping").font(Font::system(15, Font::Weight::bold)).foregroundStyle(House::ink()), row})
                    .padding(18)
                    .background(HouseGlass{RoundedRectangle(26), true});
    expectMatchesReference(
        ZStack({dusk(), card.padding(EdgeInsets{.top = 22, .leading = 26, .bottom = 38, .trailing = 26})}), {360, 190},
        "glass_module_switch");
}

// The held value is the id of the middle entry, so the picture shows a selected segment with an
// unselected one on either side. Ids and selection have to stay in step when the entries change.
TEST(ReferencePictures, SegmentedControl) {
    using Segmented = HouseSegmented<std::string>;
    View control = Segmented{held(std::string("fill")),
                             {{"left", "Left", "rectangle.lefthalf"},
                              {"fill", "Fill", "rectangle"},
                              {"right", "Right", "rectangle.righthalf"}}};
    expectMatchesReference(ZStack({ColorView(Color::hex(0xECEEF4)), control.padding(20)}), {360, 82}, "segmented");
}

// One tile is on and has a status line, the other is off and has none, so a single picture covers
// both states and both text layouts.
TEST(ReferencePictures, HouseTiles) {
    View tiles = HStack(VerticalAlignment::center, 12,
                        {HouseTile{"Focus", "moon.fill", "until 18:00", held(true)},
                         HouseTile{"Keep awake", "display", std::nullopt, held(false)}});
    expectMatchesReference(ZStack({ColorView(Color::hex(0xECEEF4)), tiles.padding(18)}), {400, 100}, "house_tiles");
}

TEST(ReferencePictures, SettingsWindowGlass) {
    View sidebar = VStack(HorizontalAlignment::leading, 2,
                          {ColourSidebarItem{"Snapping", "rectangle.lefthalf", Color::hex(0x0A6FE8), true, [] {}},
                           ColourSidebarItem{"Keyboard", "keyboard", Color::hex(0xFF9500), false, [] {}},
                           ColourSidebarItem{"Displays", "display", Color::hex(0x34C759), false, [] {}}})
                       .frame(190, std::nullopt, Alignment::top());
    // A ZStack draws later children over earlier ones: the glass lies at the bottom, the sidebar
    // on it, and the rim comes last so that nothing covers its edge. Glass and rim take the same
    // 30, which has to be changed in both places together.
    View window =
        ZStack(Alignment::topLeading(),
               {HouseWindowGlass{30}, sidebar.padding(EdgeInsets{.top = 40, .leading = 14}), HouseWindowRim{30}})
            .frame(320, 200);
    // The window of 320 by 200 is centred in 380 by 250, which leaves 30 points of desktop at the
    // sides and 25 above and below.
    expectMatchesReference(ZStack({DesktopPicture{true}, window}), {380, 250}, "settings_window_glass");
}

}  // namespace
}  // namespace pellucor
