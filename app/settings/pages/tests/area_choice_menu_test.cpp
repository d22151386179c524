// The area choice menu's entries per area and orientation, its face, and a
// pick's writes; the area pictogram's geometry.

#include "app/settings/pages/area_choice_menu.h"

#include <gtest/gtest.h>

#include "app/settings/pages/area_pictogram.h"
#include "kit/ui/house.h"
#include "kit/ui/tests/kit_test_support.h"
#include "pages_fixture.h"

namespace pellucor {
namespace {

using namespace platform::ui;

// A menu section cut down to its titles. The defaulted equality lets a whole section be compared
// in one expectation.
struct Section {
    std::string title;
    std::vector<std::string> entries;
    friend bool operator==(const Section&, const Section&) = default;
};

// Collects the sections in menu order and goes one level deep. Items outside a section, such as
// Nothing at the top, are skipped, so index 0 here is the first section and not the first menu
// item.
std::vector<Section> sections(const std::vector<MenuItem>& items) {
    std::vector<Section> out;
    for (const MenuItem& item : items) {
        if (item.kind != MenuItem::Kind::section) continue;
        Section section{item.title, {}};
        for (const MenuItem& entry : item.items)
            section.entries.push_back(entry.title);
        out.push_back(section);
    }
    return out;
}

// No controller is given, as the menus made here are only listed or drawn. A test that picks an
// entry must build its menu with a real one, as AreaChoicePickTest does.
AreaChoiceMenu menu(SnapDirectional directional, ScreenOrientation orientation,
                    SnapAreaChoice choice = SnapAreaChoice::none()) {
    return AreaChoiceMenu{orientation, directional, choice, nullptr};
}

TEST(AreaChoiceMenu, ACornerOffersNothingAndTheSevenFamilies) {
    // A corner has no section for compounds and offers the same in both orientations, so one
    // expected list serves each pass.
    for (ScreenOrientation orientation : ScreenOrientation::allCases()) {
        auto items = menu(SnapDirectional::topLeft, orientation).items();
        ASSERT_FALSE(items.empty());
        EXPECT_EQ(items[0].title, "Nothing");
        EXPECT_TRUE(items[0].checked);
        auto found = sections(items);
        std::vector<std::pair<std::string, std::size_t>> counts;
        for (const Section& s : found)
            counts.push_back({s.title, s.entries.size()});
        // Comparing the pairs as a vector fixes the order of the families as well as their sizes:
        // 5 + 4 + 6 + 7 + 6 + 4 + 1 makes 33 entries.
        EXPECT_EQ(counts, (std::vector<std::pair<std::string, std::size_t>>{{"Halves", 5},
                                                                            {"Corners", 4},
                                                                            {"Thirds", 6},
                                                                            {"Fourths", 7},
                                                                            {"Sixths", 6},
                                                                            {"Size", 4},
                                                                            {"Place", 1}}));
        EXPECT_EQ(found.back().entries,
                  (std::vector<std::string>{std::string(WindowAction(WindowAction::center).title())}));
        // Moves, displays, larger, smaller and restore appear nowhere.
        for (const Section& s : found)
            for (WindowAction never :
                 {WindowAction::larger, WindowAction::smaller, WindowAction::restore, WindowAction::moveLeft,
                  WindowAction::nextDisplay, WindowAction::previousDisplay})
                EXPECT_EQ(std::count(s.entries.begin(), s.entries.end(), std::string(never.title())), 0);
    }
}

TEST(AreaChoiceMenu, EdgesOfferTheirCompoundsAlongTheEdge) {
    // The compounds depend on the edge and on the orientation together. The left edge of a
    // portrait screen has three, its bottom edge only one.
    struct Case {
        SnapDirectional directional;
        ScreenOrientation orientation;
        std::vector<std::string> compounds;
    } cases[] = {
        {SnapDirectional::top,
         ScreenOrientation::landscape,
         {"Thirds, two-thirds toward the middle", "Left or right half", "Top sixths from the corners, else maximise",
          "Fourths"}},
        {SnapDirectional::left,
         ScreenOrientation::portrait,
         {"Left half, top or bottom half near the corners", "Thirds, top or bottom half near the corners",
          "Top or bottom half"}},
        {SnapDirectional::bottom, ScreenOrientation::portrait, {"Left or right half"}},
    };
    for (const Case& c : cases) {
        auto found = sections(menu(c.directional, c.orientation).items());
        ASSERT_FALSE(found.empty());
        // Comparing the first section whole checks that the compounds come before the families,
        // under their own heading and in this order.
        EXPECT_EQ(found[0], (Section{"Along the edge", c.compounds})) << c.directional.rawValue();
    }
}

TEST(AreaChoiceMenu, TheCheckMarkAndTheFaceFollowTheChoice) {
    platform::VirtualMainLoop loop;
    // For the top edge item 0 is Nothing and item 1 the compound section, whose first entry is the
    // thirds. The mark must have left the former for the latter.
    const SnapAreaChoice thirds = SnapAreaChoice::ofCompound(CompoundSnapArea::thirds);
    auto found = menu(SnapDirectional::top, ScreenOrientation::landscape, thirds).items();
    EXPECT_FALSE(found[0].checked);
    EXPECT_TRUE(found[1].items[0].checked);
    EXPECT_EQ(found[1].items[0].title, "Thirds, two-thirds toward the middle");
    // The face uses the short name, where the entry in the menu spells out the whole behaviour.
    ViewHost host(menu(SnapDirectional::top, ScreenOrientation::landscape, thirds));
    EXPECT_TRUE(host.findText("Thirds"));
}

class AreaChoicePickTest : public testing::PagesTest {};

TEST_F(AreaChoicePickTest, APickStoresAndTheEngineHearsOnlyOfAChange) {
    // The count covers every preference change, not just those of snap areas, so an extra write of
    // another setting would show too.
    int writes = 0;
    auto subscription = preferences->changed().subscribe([&](const MosaqPreferences::Setting&) { ++writes; });
    AreaChoiceMenu picker{ScreenOrientation::landscape, SnapDirectional::topLeft,
                          preferences->snapAreaLayout(ScreenOrientation::landscape).choice(SnapDirectional::topLeft),
                          controller};
    // The picker was built with the stored choice, so this picks what is already there. It must
    // neither write nor tell the engine.
    picker.pick(picker.choice);
    EXPECT_EQ(writes, 0);
    EXPECT_TRUE(telling->told.empty());

    show(picker);
    // This pick goes through the drawn menu, so it also covers the way from an entry to the stored
    // choice.
    host->findKind("menu").chooseMenuItem(std::string(WindowAction(WindowAction::maximize).title()));
    update();
    EXPECT_EQ(preferences->snapAreaLayout(ScreenOrientation::landscape).choice(SnapDirectional::topLeft),
              SnapAreaChoice::ofAction(WindowAction::maximize));
    // Each orientation has its own layout. A pick made for landscape must leave portrait at its
    // standard.
    EXPECT_EQ(preferences->snapAreaLayout(ScreenOrientation::portrait),
              SnapAreaLayout::standard(ScreenOrientation::portrait));
    EXPECT_EQ(writes, 1);
    ASSERT_EQ(telling->told.size(), 1u);
    EXPECT_EQ(telling->told[0].change, MosaqPreferenceChange::snapAreas);
}

TEST(AreaPictogram, SizesMarkersAndTargets) {
    platform::VirtualMainLoop loop;
    // The last number is the width, and the height follows from the aspect in whole points: 34 /
    // 1.6 = 21.25 gives 21, and for the portrait case 20 / 0.625 = 32.
    EXPECT_EQ(ViewHost(AreaPictogram{SnapDirectional::top, SnapAreaChoice::none(), 1.6, 34}).fittingSize(),
              (Size{34, 21}));
    EXPECT_EQ(ViewHost(AreaPictogram{SnapDirectional::left, SnapAreaChoice::none(), 0.625, 20}).fittingSize(),
              (Size{20, 32}));
    // An edge's marker is centred along its edge: (34 − 20) / 2 = 7 from the left. The left one
    // runs from 4.2 to 16.8, leaving 4.2 of the 21 points at either end. A corner's marker is a 7
    // point square set into the corner, here at 34 − 7 = 27 and 21 − 7 = 14.
    EXPECT_EQ(AreaPictogram::markerRect(SnapDirectional::top, 34, 21), Rect(7, 0, 20, 2.5));
    Rect left = AreaPictogram::markerRect(SnapDirectional::left, 34, 21);
    EXPECT_DOUBLE_EQ(left.minY(), 4.2);
    EXPECT_DOUBLE_EQ(left.maxY(), 16.8);
    EXPECT_EQ(left.width(), 2.5);
    EXPECT_EQ(AreaPictogram::markerRect(SnapDirectional::bottomRight, 34, 21), Rect(27, 14, 7, 7));

    // No target for nothing; a compound draws its first action's place.
    EXPECT_EQ(AreaPictogram::targetRect(SnapAreaChoice::none(), 1.6, 34, 21), std::nullopt);
    // The first action isn't always what the compound's name suggests: the top sixths are drawn as
    // maximise, the same place that action gives by itself.
    struct Case {
        CompoundSnapArea compound;
        WindowAction first;
    } cases[] = {{CompoundSnapArea::thirds, WindowAction::firstThird},
                 {CompoundSnapArea::topSixths, WindowAction::maximize},
                 {CompoundSnapArea::fourths, WindowAction::firstFourth}};
    for (const Case& c : cases)
        EXPECT_EQ(AreaPictogram::targetRect(SnapAreaChoice::ofCompound(c.compound), 1.6, 34, 21),
                  AreaPictogram::targetRect(SnapAreaChoice::ofAction(c.first), 1.6, 34, 21));
    // In a drawing this small a place comes out at 2 points or less: it is drawn 2 points each way.
    auto thin = AreaPictogram::targetRect(SnapAreaChoice::ofAction(WindowAction::firstFourth), 1.6, 8, 5);
    // The result is optional and is dereferenced below, so an empty one has to end the test here.
    ASSERT_TRUE(thin);
    EXPECT_EQ(thin->width(), 2);
    EXPECT_EQ(thin->height(), 2);

    ViewHost none(AreaPictogram{SnapDirectional::topLeft, SnapAreaChoice::none(), 1.6, 34});
    none.update();
    // With nothing chosen no element may carry the fainter accent, and the full accent is found
    // just once.
    EXPECT_EQ(testing::paintedWith(*none.root(), House::accent().opacity(0.55)).size(), 0u);
    EXPECT_EQ(testing::paintedWith(*none.root(), House::accent()).size(), 1u);
}

}  // namespace
}  // namespace pellucor
