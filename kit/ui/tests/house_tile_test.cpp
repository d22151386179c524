/*
 * Checks the tile's status line as a plain function first, then the laid-out tile with a binding
 * to a shared bool. A click writes through the binding, and the next update brings the new state
 * into texts, accessibility value and fill. The tile's height is left open, so the tests can see
 * both its least height and its growth with a long title.
 */
#include "kit/ui/house_tile.h"

#include <gtest/gtest.h>

#include "kit_test_support.h"
#include "platform/foundation/virtual_main_loop.h"
#include "platform/ui/localization.h"

namespace pellucor {
namespace {

using namespace platform::ui;
using namespace testing;
using platform::VirtualMainLoop;

TEST(HouseTile, StatusLineIsExact) {
    EXPECT_EQ(HouseTile::statusLine(false, std::nullopt), "Off");
    EXPECT_EQ(HouseTile::statusLine(true, std::nullopt), "On");
    EXPECT_EQ(HouseTile::statusLine(false, "2 displays"), "Off · 2 displays");
    // A translation orders the arguments, which go in untranslated.
    setLocalizationTable({{"%@ · %@", "%@ – %@"}, {"On", "Ein"}});
    // The detail's own %@ stays as text and is not filled in again. On also keeps its form inside
    // the joined line although the table has an entry for it; standing alone, as below, it is
    // looked up.
    EXPECT_EQ(HouseTile::statusLine(true, "%@ x"), "On – %@ x");
    EXPECT_EQ(HouseTile::statusLine(true, std::nullopt), "Ein");
    // The table is global, so it is emptied again for the tests that follow. The expectations
    // above do not end the test when they fail, so this line is still reached.
    setLocalizationTable({});
}

TEST(HouseTile, AClickFlipsTheSettingOnceAndTheTileReadsAsOneToggle) {
    VirtualMainLoop loop;
    auto on = std::make_shared<bool>(false);
    Binding<bool> isOn([on] { return *on; }, [on](bool v) { *on = v; });
    ViewHost host(View(HouseTile{"Focus", "moon.fill", "until 18:00", isOn}).frame(220, std::nullopt), std::nullopt);
    host.update();
    EXPECT_EQ(host.rootRef().frame().height(), 64);  // one-line texts: the least height
    NodeRef tile = host.findLabel("Focus");
    ASSERT_TRUE(tile);
    // The spoken value is the bare state; the detail appears in the visible status line alone.
    EXPECT_EQ(tile.accessibilityValue(), "Off");
    EXPECT_TRUE(hasTrait(tile.traits(), AccessibilityTrait::toggle));
    // In the padding, away from disc and text.
    host.mouseDown({214, 32});
    // x = 214 is 6 points from the right edge of the 220-wide tile and y = 32 is half its height,
    // so the whole tile has to take the click.
    host.mouseUp({214, 32});
    EXPECT_TRUE(*on);
    // The setting has already changed, but texts and fills are rebuilt here.
    host.update();
    EXPECT_TRUE(host.findText("On · until 18:00").exists());
    EXPECT_EQ(host.findLabel("Focus").accessibilityValue(), "On");
    EXPECT_EQ(paintedWith(*host.root(), House::accent()).size(), 1u);
    host.mouseMoved({100, 30});
    host.update();
    EXPECT_TRUE(componentValue<HouseModule>(*host.root())->hovering);
}

TEST(HouseTile, LongTitlesWrapOnceAndGrowTheTile) {
    auto on = std::make_shared<bool>(false);
    Binding<bool> isOn([on] { return *on; }, [on](bool v) { *on = v; });
    std::string title = "Keep every window where it was when the displays change";
    ViewHost host(View(HouseTile{title, "display.2", std::nullopt, isOn}).frame(200, std::nullopt), std::nullopt);
    host.update();
    NodeRef text = host.findKind("text");
    // On one line the 55 characters would take 55 * 6.5 = 357.5 points, more than the whole tile.
    // Two lines of 13 points at a line height of 1.2 make 31.2.
    EXPECT_NEAR(text.frame().height(), 2 * 13 * 1.2, 1e-9);
    EXPECT_GT(host.rootRef().frame().height(), 64);
}

}  // namespace
}  // namespace pellucor
