// The action grid over the controller's state: tile heights by family,
// hover captions with key caps, clicks that reach the engine only when it
// may act, and the ratio of the pictograms.

#include <gtest/gtest.h>

#include "app/core/mosaq_preferences.h"
#include "app/menubar/action_grid.h"
#include "app/menubar/mosaq_panel_look.h"
#include "kit/ui/tests/kit_test_support.h"
#include "panel_fixture.h"

namespace pellucor::testing {
namespace {

using platform::ui::NodeRef;

class ActionGridTest : public PanelTest {
  protected:
    NodeRef tile(const std::string& title) { return label(title); }
    std::size_t litTiles() { return paintedWith(*host->root(), MosaqPanelPalette::accent()).size(); }
};

TEST_F(ActionGridTest, FamiliesWithShortcutsHaveTallerTilesWithAGlyphLine) {
    publish(ready());
    open();
    EXPECT_EQ(tile("Left half").frame().height(), 44);
    EXPECT_EQ(tile("Centre half").frame().height(), 44);  // no shortcut of its own, still the row's height
    EXPECT_EQ(tile("Maximise").frame().height(), 44);
    EXPECT_EQ(tile("First fourth").frame().height(), 30);
    EXPECT_EQ(tile("Top left sixth").frame().height(), 30);
    EXPECT_TRUE(tile("Left half").findText("⌃⌥←"));

    preferences->setShortcut(KeyShortcut{KeyCode(18), KeyModifiers::control | KeyModifiers::command},
                             ShortcutTarget(WindowAction::firstFourth));
    update();
    EXPECT_EQ(tile("First fourth").frame().height(), 44);
    EXPECT_EQ(tile("Last fourth").frame().height(), 44);
    EXPECT_EQ(tile("Last fourth").findLabel("No shortcut").text(), " ");
}

TEST_F(ActionGridTest, HoverNamesTheTileAndShowsItsKeys) {
    publish(ready());
    open();
    const std::string left = tile("Left half").identity(), right = tile("Right half").identity();
    host->hoverEnter(left);
    update();
    EXPECT_TRUE(find("Left half"));
    EXPECT_TRUE(label("⌃ ⌥ ←"));
    EXPECT_EQ(litTiles(), 1u);

    // Onto the next tile, the trackers reporting in either order.
    host->hoverEnter(right);
    host->hoverLeave(left);
    update();
    EXPECT_TRUE(find("Right half"));
    EXPECT_EQ(litTiles(), 1u);
    host->hoverLeave(right);
    host->hoverEnter(left);
    update();
    EXPECT_TRUE(label("⌃ ⌥ ←"));
    EXPECT_EQ(litTiles(), 1u);

    host->hoverLeave(left);
    update();
    EXPECT_TRUE(find("Click one to move the front window"));
    EXPECT_EQ(litTiles(), 0u);

    // The next tile's entry drawn before the last one's exit arrives.
    host->hoverEnter(left);
    host->hoverEnter(right);
    update();
    EXPECT_TRUE(find("Right half"));
    EXPECT_EQ(litTiles(), 1u);
    host->hoverLeave(left);
    update();
    EXPECT_EQ(litTiles(), 1u);
}

// Each tile reads only its own part, so that moving on re-evaluates the two
// tiles and the caption and not the whole grid.
TEST(HoveredActionTest, MovingOnTellsOnlyTheTwoTilesAndTheCaption) {
    HoveredAction hovered;
    auto& left = hovered.isHovered(WindowAction::leftHalf);
    auto& right = hovered.isHovered(WindowAction::rightHalf);
    int othersTold = 0, captionTold = 0;
    auto other = hovered.isHovered(WindowAction::maximize).subscribeWillChange([&] { ++othersTold; });
    auto caption = hovered.action().subscribeWillChange([&] { ++captionTold; });

    hovered.set(WindowAction::leftHalf);
    hovered.set(WindowAction::rightHalf);
    hovered.set(WindowAction::rightHalf);
    EXPECT_FALSE(left.value());
    EXPECT_TRUE(right.value());
    EXPECT_EQ(othersTold, 0);
    EXPECT_EQ(captionTold, 2);
    // A part first read while its tile is the one starts lit.
    EXPECT_TRUE(hovered.isHovered(WindowAction::rightHalf).value());
    HoveredAction later;
    later.set(WindowAction::topHalf);
    EXPECT_TRUE(later.isHovered(WindowAction::topHalf).value());
    EXPECT_FALSE(later.isHovered(WindowAction::leftHalf).value());

    hovered.set(std::nullopt);
    EXPECT_FALSE(right.value());
    EXPECT_EQ(hovered.value(), std::nullopt);
}

TEST_F(ActionGridTest, ATileUnderThePointerWhileDisabledIsNotLit) {
    MosaqState s = ready();
    s.isLocked = true;
    publish(s);
    open();
    host->hoverEnter(tile("Left half").identity());
    update();
    EXPECT_EQ(litTiles(), 0u);
}

TEST_F(ActionGridTest, AClickReachesTheEngineOnlyWhenItMayActAndAlwaysCloses) {
    publish(ready());
    open();
    auto before = log().size();
    tile("Left half").click();
    EXPECT_EQ(log(before), std::vector<std::string>{"perform leftHalf"});
    EXPECT_EQ(closed, 1);

    // The state changed between drawing and the click.
    MosaqState s = ready();
    s.isLocked = true;
    controller->state().set(s);
    before = log().size();
    int done = 0;
    ActionSection::perform(*controller, WindowAction::rightHalf, [&] { ++done; });
    EXPECT_EQ(log(before), std::vector<std::string>{});
    EXPECT_EQ(done, 1);
}

}  // namespace
}  // namespace pellucor::testing
