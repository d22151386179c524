/*
 * Lays out the sidebar's tiles, entries and status module and the search pill at fixed sizes, then
 * checks the shapes, colours and frames in the element tree. Pointer, focus and typing go in
 * through the host, and their effect is read back from the tree or from the value behind a
 * binding. The shape checks index into the list that `shapes` gives, so they depend on the order
 * in which a piece adds its shapes.
 */
#include <gtest/gtest.h>

#include "kit/ui/colour_tile.h"
#include "kit/ui/search_pill.h"
#include "kit/ui/sidebar_item.h"
#include "kit_test_support.h"
#include "platform/foundation/virtual_main_loop.h"
#include "platform/ui/system_colors.h"

namespace pellucor {
namespace {

using namespace platform::ui;
using namespace testing;
using platform::VirtualMainLoop;

const Color orange = Color::hex(0xFF9500);

TEST(ColourTile, CornerAndSymbolFollowTheSizeAndAnOffTileIsGrey) {
    // Both results scale with the side: the corner radius is 0.3 of it and the symbol 0.48. For 30
    // that gives 9 and 14.4, for 44 it gives 13.2 and 21.12.
    for (auto [size, radius, symbol] : {std::tuple{30.0, 9.0, 14.4}, std::tuple{44.0, 13.2, 21.12}}) {
        ViewHost host(View(ColourTile{"bolt", orange, size, false}), Size{size, size});
        host.update();
        auto fillShape = shapes(*host.root()).at(0);
        EXPECT_NEAR(shapeData(fillShape).shape.cornerRadius(), radius, 1e-9);
        EXPECT_EQ(*shapeData(fillShape).style->color(), ColourTile::offFill());
        auto image = first(*host.root(), [](const Element& e) { return e.kind == detail::NodeKind::image; });
        EXPECT_NEAR(image->env->font.size, symbol, 1e-9);
    }
    EXPECT_EQ(ColourTile::offFill().resolve(Appearance::aqua()), (RGBA{0.78, 0.78, 0.78, 1}));
    EXPECT_EQ(ColourTile::offFill().resolve(Appearance::darkAqua()), (RGBA{0.32, 0.32, 0.32, 1}));
}

// The pointer rests on the entry in both passes. Unselected, that paints one hover well and no
// module; selected, a lifted module stands there instead.
TEST(ColourSidebarItem, SelectedWinsOverHoverAndTheWholeEntryChooses) {
    VirtualMainLoop loop;
    int chosen = 0;
    for (bool selected : {false, true}) {
        ViewHost host(View(ColourSidebarItem{"Snapping", "rectangle.split.2x1", orange, selected, [&] { ++chosen; }})
                          .frame(220, 40),
                      Size{220, 40});
        host.update();
        host.mouseMoved({100, 20});
        host.update();
        const auto* module = componentValue<HouseModule>(*host.root());
        if (selected) {
            ASSERT_TRUE(module);
            EXPECT_TRUE(module->lifted);
        } else {
            EXPECT_FALSE(module);
            EXPECT_EQ(paintedWith(*host.root(), House::well()).size(), 1u);
        }
        // Climbs from the title to the button around it, since the selected trait sits on the
        // button and not on the text. The walk also ends when there is no parent left, which the
        // assertion below then reports.
        NodeRef button = host.findText("Snapping").parent();
        while (button && button.kind() != "button")
            button = button.parent();
        ASSERT_TRUE(button);
        EXPECT_EQ(hasTrait(button.traits(), AccessibilityTrait::selected), selected);
        // Past the title, in the spacer.
        host.mouseDown({210, 20});
        host.mouseUp({210, 20});
    }
    // One click in each of the two passes: choosing an entry that is already selected still calls
    // back.
    EXPECT_EQ(chosen, 2);
}

TEST(ColourColumnRow, AnOffRowIsGreyButItsSelectionKeepsTheColour) {
    ViewHost host(View(ColourColumnRow{.symbol = "moon",
                                       .color = orange,
                                       .title = "Night shift",
                                       .selected = true,
                                       .isOn = false,
                                       .choose = [] {}}),
                  Size{300, 50});
    host.update();
    auto s = shapes(*host.root());
    // The first shape is the selection behind the row and the second the tile. The selection keeps
    // the row's own colour at 0.16 opacity although `isOn` is false, while the tile turns grey.
    EXPECT_EQ(*shapeData(s[0]).style->color(), orange.opacity(0.16));
    EXPECT_EQ(s[0]->frame, (Rect{0, 2, 300, 46}));  // 2 points in from top and bottom
    EXPECT_EQ(*shapeData(s[1]).style->color(), ColourTile::offFill());
    NodeRef title = host.findText("Night shift");
    EXPECT_EQ(title.foreground(), House::inkSecondary().resolve(Appearance::aqua()));
    EXPECT_NEAR(title.frame().midY(), 25, 1e-9);  // alone, centred in the row
}

TEST(SidebarStatusModule, TheDotStandsOutOfTheTilesCorner) {
    ViewHost host(
        View(SidebarStatusModule{"Mosaq", "Snapping is on", true, ColourTile{"square.grid.2x2", orange, 30, true}})
            .frame(240, 50),
        Size{240, 50});
    host.update();
    const Element* tile = component<ColourTile>(*host.root());
    ASSERT_TRUE(tile);
    // The size is asserted before the next line takes element 0, which must exist.
    ASSERT_EQ(paintedWith(*host.root(), SystemColors::green()).size(), 1u);
    const Element* dot = paintedWith(*host.root(), SystemColors::green())[0];
    EXPECT_EQ(dot->frame.size, (Size{10, 10}));
    // The dot is 10 points wide and ends 3 past the tile's right and bottom edges, so it covers 7
    // points of the tile in both directions.
    EXPECT_NEAR(dot->frame.maxX(), tile->frame.maxX() + 3, 1e-9);
    EXPECT_NEAR(dot->frame.maxY(), tile->frame.maxY() + 3, 1e-9);
}

TEST(SearchPill, ClearButtonOnlyWithTextAndTheRingOnFocus) {
    VirtualMainLoop loop;
    auto text = std::make_shared<std::string>();
    Binding<std::string> binding([text] { return *text; }, [text](std::string v) { *text = std::move(v); });
    ViewHost host(View(SearchPill{binding, "Search settings"}).frame(240, 32), Size{240, 32});
    host.update();
    EXPECT_FALSE(host.findLabel("Clear the search").exists());
    // Reads the ring from the last shape in the tree without updating the host, so `update()` has
    // to come first after a change. The negative inset puts the ring 1.75 points outside the
    // pill's edge. The shape is there without focus as well; its alpha of 0 is what hides it.
    auto ringAlpha = [&] {
        auto s = shapes(*host.root()).back();
        EXPECT_EQ(shapeData(s).shape.insetAmount(), -1.75);
        return shapeData(s).style->color()->resolve(Appearance::aqua()).alpha;
    };
    EXPECT_EQ(ringAlpha(), 0);
    NodeRef field = host.findKind("textField");
    field.focus();
    field.type("grid");
    host.update();
    EXPECT_EQ(*text, "grid");
    EXPECT_EQ(ringAlpha(), 0.5);
    // The click empties the text at once, which is checked straight away. That the button is gone
    // is checked after the loop has moved on and the host has updated.
    host.findLabel("Clear the search").click();
    EXPECT_EQ(*text, "");
    loop.advance(1);
    host.update();
    EXPECT_FALSE(host.findLabel("Clear the search").exists());
}

}  // namespace
}  // namespace pellucor
