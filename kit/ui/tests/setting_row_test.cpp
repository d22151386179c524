/*
 * Lays out setting rows, switch rows and the pop-up pill in a `ViewHost` and reads frames,
 * colours, component values and menu items back from the element tree. State sits in bindings over
 * shared values, so a test can act through the view and look at the value, or change the value and
 * look at the view. A change shows in the tree after the host's next `update()`, which `tileDisc`
 * runs by itself and the other lookups leave to the test.
 */
#include "kit/ui/setting_row.h"

#include <gtest/gtest.h>

#include "kit_test_support.h"
#include "platform/foundation/virtual_main_loop.h"

namespace pellucor {
namespace {

using namespace platform::ui;
using namespace testing;
using platform::VirtualMainLoop;

// Finds the symbol's tile by its shape, a circle 34 points wide, and gives null when the row has
// none. It updates the host first, so a call right after a click sees the new state. The element
// belongs to the host's tree, so it is fetched again after a change instead of being held.
const Element* tileDisc(ViewHost& host) {
    host.update();
    return first(*host.root(), [](const Element& e) {
        auto s = e.data<detail::ShapeData>();
        return s && s->shape.kind() == Shape::Kind::circle && e.frame.width() == 34;
    });
}

// Without a symbol the title starts at 16. With one, the tile starts at 12 and the title follows
// at 12 + 34 + 12 = 58: inset, tile width, gap.
TEST(SettingRow, TileAndInsetFollowTheSymbol) {
    ViewHost bare(View(SettingRow{.title = "Gaps", .control = Text("On")}).frame(300, std::nullopt), std::nullopt);
    bare.update();
    EXPECT_NEAR(bare.findText("Gaps").frame().minX(), 16, 1e-9);
    EXPECT_FALSE(tileDisc(bare));
    ViewHost withTile(
        View(SettingRow{.symbol = "square.split.2x1", .title = "Gaps", .control = Text("On")}).frame(300, std::nullopt),
        std::nullopt);
    const Element* disc = tileDisc(withTile);
    ASSERT_TRUE(disc);
    EXPECT_NEAR(disc->frame.minX(), 12, 1e-9);
    EXPECT_NEAR(withTile.findText("Gaps").frame().minX(), 12 + 34 + 12, 1e-9);
}

TEST(SettingRow, LitTileTakesTheTintOrTheAccent) {
    const Color tint = Color::hex(0x30B0C7);
    struct Case {
        bool on;
        std::optional<Color> tint;
        Color expected;
    };
    // The four cases cross on and off with a tint and none. The tint matters while the symbol is
    // on, where a missing one falls back to the accent; an off tile has the plain fill even when a
    // tint is set.
    for (const Case& c : {Case{true, std::nullopt, House::accent()}, Case{true, tint, tint},
                          Case{false, tint, House::tileFill()}, Case{false, std::nullopt, House::tileFill()}}) {
        View row = View(SettingRow{.symbol = "bolt", .symbolOn = c.on, .title = "Power", .control = EmptyView()})
                       .environment(settingTint, c.tint);
        ViewHost host(row.frame(300, std::nullopt), std::nullopt);
        EXPECT_EQ(*shapeData(tileDisc(host)).style->color(), c.expected);
    }
}

TEST(SettingRow, ReportsHoverWithoutChangingItsBackground) {
    // Declared before the host because the hover closure holds it by reference and must not
    // outlive it.
    std::vector<bool> reports;
    ViewHost host(View(SettingRow{.title = "Gaps",
                                  .onHoverChange = [&](bool inside) { reports.push_back(inside); },
                                  .control = EmptyView()})
                      .frame(300, std::nullopt),
                  std::nullopt);
    host.update();
    host.mouseMoved({100, 10});
    host.update();
    EXPECT_FALSE(componentValue<HouseModule>(*host.root())->hovering);
    host.mouseExited();
    // One report for entering and one for leaving, in that order; the update in between adds no
    // repeat.
    EXPECT_EQ(reports, (std::vector<bool>{true, false}));
}

TEST(SwitchRow, TheTileLightsWithTheSwitch) {
    VirtualMainLoop loop;
    auto on = std::make_shared<bool>(false);
    Binding<bool> isOn([on] { return *on; }, [on](bool v) { *on = v; });
    ViewHost host(View(SwitchRow{"bolt", "Snap on drag", std::nullopt, isOn, nullptr}).frame(320, std::nullopt),
                  std::nullopt);
    EXPECT_EQ(*shapeData(tileDisc(host)).style->color(), House::tileFill());
    NodeRef toggle = host.ref(component<HouseSwitch>(*host.root())).findKind("button");
    EXPECT_EQ(toggle.accessibilityValue(), "Off");
    toggle.click();
    EXPECT_TRUE(*on);
    // The click has written the binding, and the update inside `tileDisc` brings the new value
    // into the tile's colour.
    EXPECT_EQ(*shapeData(tileDisc(host)).style->color(), House::accent());
    EXPECT_EQ(host.ref(tileDisc(host)).animation(), PellucorMotion::quick());
}

TEST(PopupPill, ShowsTheCurrentChoiceAndChecksIt) {
    VirtualMainLoop loop;
    auto chosen = std::make_shared<int>(2);
    Binding<int> selection([chosen] { return *chosen; }, [chosen](int v) { *chosen = v; });
    std::vector<std::pair<int, std::string>> options = {{1, "Left half"}, {2, "Right half"}};
    ViewHost host(View(PopupPill<int>{selection, options}), std::nullopt);
    host.update();
    EXPECT_TRUE(host.findText("Right half").exists());
    NodeRef menu = host.findKind("menu");
    auto items = host.menuItemsOf(menu.identity());
    ASSERT_EQ(items.size(), 2u);
    EXPECT_FALSE(items[0].checked);
    EXPECT_TRUE(items[1].checked);
    menu.chooseMenuItem("Left half");
    EXPECT_EQ(*chosen, 1);
    // A selection of no option: an empty title and nothing checked.
    *chosen = 9;
    // The value was changed directly and not through the view, so the host is told to evaluate
    // again before the tree is read.
    host.invalidate();
    host.update();
    EXPECT_FALSE(host.findText("Left half").exists());
    EXPECT_FALSE(host.findText("Right half").exists());
    for (const auto& item : host.menuItemsOf(host.findKind("menu").identity()))
        EXPECT_FALSE(item.checked);
    EXPECT_FALSE(componentValue<HouseModule>(*host.root())->lifted);
}

}  // namespace
}  // namespace pellucor
