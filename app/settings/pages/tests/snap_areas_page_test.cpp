// The Snap Areas column, the snapping page and an area's page: what they show
// for the stored layouts and switch, and the order of their writes.

#include <gtest/gtest.h>

#include "app/components/screen_scene.h"
#include "app/settings/pages/area_column_row.h"
#include "app/settings/pages/area_page.h"
#include "app/settings/pages/snap_area_inspector.h"
#include "app/settings/pages/snap_areas_column.h"
#include "app/settings/pages/snapping_page.h"
#include "kit/ui/house.h"
#include "kit/ui/tests/kit_test_support.h"
#include "pages_fixture.h"

namespace pellucor {
namespace {

using namespace platform::ui;
using pellucor::testing::all;
using pellucor::testing::isComponent;

// The segments follow the order of allCases(), so a reordered key shows up here. In the subtitle
// the switch wins over the key: off says "Off" even with Shift stored, and on without a key says
// nothing about skipping.
TEST(SnapAreaWords, SkipKeysAndTheSnappingRow) {
    std::vector<std::string> segments;
    for (SnapSkipKey key : SnapSkipKey::allCases())
        segments.push_back(SnappingPage::skipKeySegment(key));
    EXPECT_EQ(segments, (std::vector<std::string>{"None", "⌘", "⌥", "⌃", "⇧"}));
    EXPECT_EQ(SnapAreasColumn::snappingSubtitle(false, SnapSkipKey::shift), "Off");
    EXPECT_EQ(SnapAreasColumn::snappingSubtitle(true, SnapSkipKey::none), "On");
    EXPECT_EQ(SnapAreasColumn::snappingSubtitle(true, SnapSkipKey::shift), "On · hold ⇧ Shift to skip");
}

// A compound area offers more places than can be drawn side by side. Thirds has five actions, and
// the two-thirds ones overlap the single thirds, so three places are left and the last one ends at
// the right edge. A plain action gives one place, and no choice gives none.
TEST(AreaPage, PreviewPlacesDropWhatOverlaps) {
    auto thirds = AreaPage::previewPlaces(SnapAreaChoice::ofCompound(CompoundSnapArea::thirds), 1.6);
    ASSERT_EQ(thirds.size(), 3u);
    EXPECT_NEAR(thirds[2].maxX(), 1, 1e-3);
    EXPECT_TRUE(AreaPage::previewPlaces(SnapAreaChoice::none(), 1.6).empty());
    EXPECT_EQ(AreaPage::previewPlaces(SnapAreaChoice::ofAction(WindowAction::maximize), 1.6).size(), 1u);
    EXPECT_EQ(AreaPage::choiceDescription(SnapAreaChoice::none()),
              "Nothing: a window dragged here stays where it’s dropped");
    EXPECT_EQ(AreaPage::choiceDescription(SnapAreaChoice::ofCompound(CompoundSnapArea::fourths)), "Fourths");
}

class SnapAreasPageTest : public testing::PagesTest {
  protected:
    void showColumn() { show(SnapAreasColumn{router, preferences.get(), controller}, {420, 1400}); }
    void showTopic(MosaqSnapTopic topic) { show(SnapAreaInspector{topic, controller}, {520, 1000}); }
    // Points into the current tree without owning it; fetch the rows again after update(), as the
    // tests do.
    std::vector<const AreaColumnRow*> rows() {
        std::vector<const AreaColumnRow*> out;
        for (const Element* e : all(*host->root(), isComponent<AreaColumnRow>))
            out.push_back(static_cast<const AreaColumnRow*>(e->componentValue.get()));
        return out;
    }
    // Asks for the toggle trait as well as the title, so that other nodes with the same label are
    // passed over. An empty reference comes back when nothing matches.
    NodeRef switchNamed(const std::string& title) {
        for (auto& node : host->findAll([](const Element&) { return true; }))
            if (node.accessibilityLabel() == title && hasTrait(node.traits(), AccessibilityTrait::toggle)) return node;
        return {};
    }
    // Null when the page has no screen picture, so tests assert on it before reading a field.
    const ScreenScene* scene() { return testing::componentValue<ScreenScene>(*host->root()); }
};

TEST_F(SnapAreasPageTest, TheColumnHasEveryAreaOfBothOrientations) {
    // Set before the column is shown, so that one row has no action and the word "Nothing" can be
    // looked for below.
    preferences->setSnapArea(SnapAreaChoice::none(), SnapDirectional::topLeft, ScreenOrientation::landscape);
    showColumn();
    auto listed = rows();
    // Eight directions in two orientations: rows 0 to 7 are landscape and 8 to 15 portrait, in the
    // same order of directions.
    ASSERT_EQ(listed.size(), 16u);
    EXPECT_EQ(listed[0]->directional, SnapDirectional::topLeft);
    EXPECT_EQ(listed[0]->choice, SnapAreaChoice::none());
    EXPECT_EQ(listed[8]->orientation, ScreenOrientation::portrait);
    EXPECT_EQ(listed[15]->directional, SnapDirectional::bottomRight);
    // The built-in display is landscape: its ratio for landscape rows, 0.625 for portrait ones.
    EXPECT_DOUBLE_EQ(listed[0]->aspect, 1512.0 / 982);
    EXPECT_DOUBLE_EQ(listed[8]->aspect, 0.625);
    EXPECT_TRUE(find("Landscape screens"));
    EXPECT_TRUE(find("Portrait screens"));
    EXPECT_TRUE(find("Drag a window to an edge or corner"));
    EXPECT_TRUE(find("Nothing"));

    // The click lands on the landscape row, the last of the first eight, hence index 7 below.
    find("Bottom right corner").click();
    update();
    EXPECT_EQ(router->snapTopic(), MosaqSnapTopic::area(ScreenOrientation::landscape, SnapDirectional::bottomRight));
    EXPECT_TRUE(rows()[7]->selected);
}

// The switch has to be stored and the controller refreshed before the engine is told, since the
// message carries the state as it was when sent. macOS tiling follows the switch in both
// directions.
TEST_F(SnapAreasPageTest, TurningSnapAreasOffDimsTheRowsAndRunsTheStepsInOrder) {
    // With the handover allowed, turning snap areas on or off also decides who holds tiling; the
    // two checks on macTilingHeld() depend on it.
    preferences->setMacTilingHandover(true);
    showColumn();
    switchNamed("Snap areas").click();
    update();
    EXPECT_FALSE(preferences->snapAreasOn());
    ASSERT_EQ(telling->told.size(), 1u);
    EXPECT_EQ(telling->told[0].change, MosaqPreferenceChange::snapAreas);
    EXPECT_FALSE(telling->told[0].state.snapAreasOn);  // refreshed before the engine heard
    EXPECT_FALSE(controller->macTilingHeld());         // given back to macOS
    EXPECT_EQ(find("Off").texts().size(), 1u);
    for (const AreaColumnRow* row : rows())
        EXPECT_FALSE(row->enabled);
    // Still choosable while dimmed.
    find("Top edge").click();
    update();
    EXPECT_EQ(router->snapTopic(), MosaqSnapTopic::area(ScreenOrientation::landscape, SnapDirectional::top));

    // Looked up afresh, as the column has been updated since the first click.
    switchNamed("Snap areas").click();
    update();
    EXPECT_TRUE(preferences->snapAreasOn());
    EXPECT_TRUE(controller->macTilingHeld());  // taken over at once
}

// With snapping off the page still shows the stored key and its hint, but the key can't be
// changed. Turned on again, a click on the key already chosen must do nothing at all, and a click
// on another one is stored.
TEST_F(SnapAreasPageTest, TheSnappingPageFollowsTheSwitchAndTheSkipKey) {
    preferences->setSnapAreasOn(false);
    preferences->setSkipKey(SnapSkipKey::control);
    // The preferences were written directly, so the controller has to catch up before the page is
    // built.
    controller->refresh();
    showTopic(MosaqSnapTopic::snapping());
    EXPECT_TRUE(find("Off"));
    EXPECT_TRUE(find("Hold ⌃ Control while dragging to leave the window where you drop it."));
    EXPECT_FALSE(host->findLabel("⌃").isEnabled());
    ASSERT_TRUE(scene());
    EXPECT_EQ(scene()->label, "Left two-thirds");
    EXPECT_EQ(scene()->area, SnapDirectional::bottom);

    preferences->setSnapAreasOn(true);
    update();
    int writes = 0;
    // Counts writes for as long as the subscription object lives, so it needs a name and must stay
    // in scope past the click.
    auto subscription = preferences->changed().subscribe([&](const MosaqPreferences::Setting&) { ++writes; });
    const std::size_t before = telling->told.size();
    host->findLabel("⌃").click();  // the key already stored
    update();
    // No write and no message: choosing the same key again must not make the engine do its work
    // over.
    EXPECT_EQ(writes, 0);
    EXPECT_EQ(telling->told.size(), before);
    host->findLabel("None").click();
    update();
    EXPECT_EQ(preferences->skipKey(), SnapSkipKey::none);
    EXPECT_TRUE(find("Choose a key to hold while dragging, to leave a window where you drop it."));
}

// Landscape and portrait are stored apart. The test changes one area in each, restores portrait
// and checks that the landscape choice is still there.
TEST_F(SnapAreasPageTest, AnAreaPageShowsItsChoiceAndRestoresOnlyItsOrientation) {
    const auto topic = MosaqSnapTopic::area(ScreenOrientation::landscape, SnapDirectional::top);
    preferences->setSnapArea(SnapAreaChoice::ofCompound(CompoundSnapArea::thirds), SnapDirectional::top,
                             ScreenOrientation::landscape);
    showTopic(topic);
    EXPECT_TRUE(find("Top edge"));
    EXPECT_TRUE(find("Landscape screens · Thirds"));
    EXPECT_TRUE(find("Thirds, two-thirds toward the middle"));
    EXPECT_TRUE(find("Picks one of"));
    std::string picks;
    for (WindowAction action : CompoundSnapArea(CompoundSnapArea::thirds).actions())
        picks += (picks.empty() ? "" : ", ") + std::string(action.title());
    EXPECT_TRUE(find(picks));  // all five, though only three are drawn
    ASSERT_TRUE(scene());
    EXPECT_EQ(scene()->places.size(), 3u);
    EXPECT_EQ(scene()->area, SnapDirectional::top);

    // Worked out instead of written down, so the test holds whether or not Thirds at the top is
    // the standard choice.
    const bool differs = preferences->snapAreaLayout(ScreenOrientation::landscape) !=
                         SnapAreaLayout::standard(ScreenOrientation::landscape);
    EXPECT_EQ(bool(find("Restore Default Landscape Areas")), differs);
    // The left area is changed but the bottom one's page is opened: the button is about the whole
    // orientation, so it shows on a page whose own area was left alone.
    preferences->setSnapArea(SnapAreaChoice::none(), SnapDirectional::left, ScreenOrientation::portrait);
    showTopic(MosaqSnapTopic::area(ScreenOrientation::portrait, SnapDirectional::bottom));
    ASSERT_TRUE(find("Restore Default Portrait Areas"));
    find("Restore Default Portrait Areas").click();
    update();
    // Gives work the click put off time to run before the stored layouts are read.
    loop->advance(1);
    update();
    // The whole portrait layout is back to standard, the left area included.
    EXPECT_EQ(preferences->snapAreaLayout(ScreenOrientation::portrait),
              SnapAreaLayout::standard(ScreenOrientation::portrait));
    EXPECT_EQ(preferences->snapAreaLayout(ScreenOrientation::landscape).choice(SnapDirectional::top),
              SnapAreaChoice::ofCompound(CompoundSnapArea::thirds));
    EXPECT_FALSE(find("Restore Default Portrait Areas"));
    EXPECT_EQ(telling->told.back().change, MosaqPreferenceChange::snapAreas);
}

// An area without an action still has a full page: the sentence explains it, while the picture has
// no places and no label. Since this differs from the standard layout, the restore button is
// offered.
TEST_F(SnapAreasPageTest, AnAreaThatDoesNothing) {
    preferences->setSnapArea(SnapAreaChoice::none(), SnapDirectional::right, ScreenOrientation::landscape);
    showTopic(MosaqSnapTopic::area(ScreenOrientation::landscape, SnapDirectional::right));
    EXPECT_TRUE(find("Nothing: a window dragged here stays where it’s dropped"));
    EXPECT_FALSE(find("Picks one of"));
    ASSERT_TRUE(scene());
    EXPECT_TRUE(scene()->places.empty());
    EXPECT_EQ(scene()->label, std::nullopt);
    EXPECT_TRUE(find("Restore Default Landscape Areas"));
}

// The screen stays above the rows in either orientation: a portrait screen
// is at most 300 points high and narrows to keep its ratio.
TEST_F(SnapAreasPageTest, TheScreenPictureFitsAboveTheRows) {
    // The loop shows a new page for each orientation, and the trace names the one that failed.
    for (ScreenOrientation orientation : {ScreenOrientation::landscape, ScreenOrientation::portrait}) {
        SCOPED_TRACE(orientation.rawValue());
        showTopic(MosaqSnapTopic::area(orientation, SnapDirectional::left));
        loop->advance(1);
        update();
        const Element* screen = testing::component<ScreenScene>(*host->root());
        ASSERT_TRUE(screen);
        // The frames are compared after layout, both in the same coordinates, with y growing
        // downwards.
        const Rect picture = screen->frame;
        const Rect row = find("Does").frame();
        // A lower bound too, since a picture that collapsed to nothing would also fit above the
        // rows.
        EXPECT_GT(picture.height(), 100);
        EXPECT_LE(picture.maxY(), row.minY());
        if (orientation == ScreenOrientation::portrait) {
            EXPECT_LE(picture.height(), 300);
            // At the full 300 points a portrait screen is 300 × 0.625 = 187.5 wide; the tolerance
            // leaves room for rounding to pixels.
            EXPECT_NEAR(picture.width() / picture.height(), 0.625, 0.01);
        } else {
            // Landscape is not held to 300 points high here; it has to use most of the 520-point
            // page width.
            EXPECT_GT(picture.width(), 400);
        }
    }
}

}  // namespace
}  // namespace pellucor
