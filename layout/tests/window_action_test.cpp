/*
 * Pins the table of window actions: order, names, titles, groups, gap behaviour and JSON form.
 * Several tests walk the full list of cases and compare it with totals or ranges written out here,
 * so adding, removing or moving an action means updating those numbers together. Raw values are
 * the stored identity of an action and titles are display text, which parsing must not accept. The
 * option sets used for gaps are tested on their own, since the per-action expectations are written
 * as their raw bits.
 */
#include "layout/window_action.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <string>

namespace pellucor {
namespace {

TEST(WindowActionTest, CasesInOrderWithRawValuesThatRoundTrip) {
    const auto& all = WindowAction::allCases();
    // Fatal on mismatch, because front() and back() below need a list that is not empty.
    ASSERT_EQ(all.size(), 42u);
    EXPECT_EQ(all.front(), WindowAction::leftHalf);
    EXPECT_EQ(all.back(), WindowAction::previousDisplay);
    std::set<std::string_view> seen;
    for (std::size_t i = 0; i < all.size(); ++i) {
        // The ordinal doubles as the index into the list, so order is part of the contract.
        EXPECT_EQ(all[i].ordinal(), static_cast<int>(i));
        EXPECT_EQ(WindowAction::fromRawValue(all[i].rawValue()), all[i]);
        // insert() reports false in second for a value already present, which exposes two actions
        // sharing one raw value.
        EXPECT_TRUE(seen.insert(all[i].rawValue()).second) << all[i];
    }
    EXPECT_EQ(WindowAction(WindowAction::centerTwoThirds).rawValue(), "centerTwoThirds");
    EXPECT_EQ(WindowAction(WindowAction::almostMaximize).id(), "almostMaximize");
}

TEST(WindowActionTest, ParsingIsExact) {
    EXPECT_EQ(WindowAction::fromRawValue("center"), WindowAction::center);
    // Other case, titles, British spellings, empty text and a leading space are refused; nothing
    // is trimmed or folded.
    for (const char* text : {"Center", "LEFTHALF", "Left half", "centre", "maximise", "centreHalf", "", " leftHalf"}) {
        EXPECT_FALSE(WindowAction::fromRawValue(text)) << text;
    }
    EXPECT_FALSE(WindowAction::Group::fromRawValue("Halves"));
    EXPECT_EQ(WindowAction::Group::fromRawValue("sixths"), WindowAction::Group::sixths);
}

TEST(WindowActionTest, TitlesUseBritishForms) {
    // Titles are spelt the British way while raw values keep the American spelling, so one cannot
    // be derived from the other.
    struct Row {
        WindowAction action;
        std::string_view title;
    };
    for (const Row& row :
         {Row{WindowAction::centerHalf, "Centre half"}, Row{WindowAction::almostMaximize, "Almost maximise"},
          Row{WindowAction::maximize, "Maximise"}, Row{WindowAction::topCenterSixth, "Top centre sixth"},
          Row{WindowAction::centerThreeFourths, "Centre three-fourths"}, Row{WindowAction::larger, "Make larger"},
          Row{WindowAction::center, "Centre"}}) {
        EXPECT_EQ(row.action.title(), row.title) << row.action;
    }
    EXPECT_EQ(WindowAction::Group(WindowAction::Group::fourths).title(), "Fourths");
}

TEST(WindowActionTest, GroupsAreContiguousAndCoverEveryActionOnce) {
    // First and last ordinal of a group, both inclusive, indexed by the group's ordinal. The sizes
    // are 5, 4, 6, 7, 6, 6 and 8, which add up to 42.
    const std::array<std::pair<int, int>, 7> ranges{{{0, 4}, {5, 8}, {9, 14}, {15, 21}, {22, 27}, {28, 33}, {34, 41}}};
    // Runs on across the groups without a reset, so a gap, an overlap or a wrong order between two
    // groups fails at the first action affected.
    int next = 0;
    for (WindowAction::Group group : WindowAction::Group::allCases()) {
        const auto members = group.actions();
        ASSERT_FALSE(members.empty()) << group;
        EXPECT_EQ(members.front().ordinal(), ranges[group.ordinal()].first) << group;
        EXPECT_EQ(members.back().ordinal(), ranges[group.ordinal()].second) << group;
        for (WindowAction action : members) {
            EXPECT_EQ(action.ordinal(), next++);
            EXPECT_EQ(action.group(), group);
        }
    }
    // Reaching 42 shows that no action is left outside the groups.
    EXPECT_EQ(next, 42);
}

TEST(WindowActionTest, PerActionProperties) {
    int snappable = 0;
    int resizing = 0;
    for (WindowAction action : WindowAction::allCases()) {
        // A bool adds 0 or 1, so the sums count the actions with the property.
        snappable += action.isDragSnappable();
        resizing += action.resizes();
        EXPECT_EQ(action.resizes(), action.group() != WindowAction::Group::place) << action;
    }
    EXPECT_EQ(snappable, 33);
    // Follows from the loop's rule: 42 actions less the 8 in the place group leave 34.
    EXPECT_EQ(resizing, 34);
    EXPECT_TRUE(WindowAction(WindowAction::center).isDragSnappable());
    EXPECT_FALSE(WindowAction(WindowAction::larger).isDragSnappable());

    EXPECT_EQ(WindowAction(WindowAction::bottomRightSixth).gapDimension(), GapDimension::both);
    EXPECT_EQ(WindowAction(WindowAction::maximize).gapDimension(), GapDimension::both);
    EXPECT_EQ(WindowAction(WindowAction::almostMaximize).gapDimension(), GapDimension::none);
    EXPECT_EQ(WindowAction(WindowAction::maximizeHeight).gapDimension(), GapDimension::vertical);
    EXPECT_EQ(WindowAction(WindowAction::maximizeWidth).gapDimension(), GapDimension::horizontal);
    EXPECT_EQ(WindowAction(WindowAction::larger).gapDimension(), GapDimension::none);
    EXPECT_EQ(WindowAction(WindowAction::previousDisplay).gapDimension(), GapDimension::none);

    // The number is a GapEdges bit set of the sides where a neighbour may lie. Left is 1 and top
    // is 4, so the right half shares 1, the bottom half 4 and the bottom right corner 1 + 4 = 5.
    // The top left corner shares the other two sides, 10. A centre half, a first third and a
    // maximised window give 0.
    const std::array<std::pair<WindowAction, int>, 11> edges{{{WindowAction::leftHalf, 2},
                                                              {WindowAction::rightHalf, 1},
                                                              {WindowAction::centerHalf, 0},
                                                              {WindowAction::topHalf, 8},
                                                              {WindowAction::bottomHalf, 4},
                                                              {WindowAction::topLeft, 10},
                                                              {WindowAction::topRight, 9},
                                                              {WindowAction::bottomLeft, 6},
                                                              {WindowAction::bottomRight, 5},
                                                              {WindowAction::firstThird, 0},
                                                              {WindowAction::maximize, 0}}};
    for (auto [action, raw] : edges)
        EXPECT_EQ(action.gapSharedEdges().rawValue(), raw) << action;
}

TEST(GapOptionSetTest, SetOperations) {
    // Left and top combine as 1 | 4 = 5.
    const GapEdges corner = GapEdges::of({GapEdges::left, GapEdges::top});
    EXPECT_EQ(corner.rawValue(), 5);
    EXPECT_TRUE(corner.contains(GapEdges::top));
    EXPECT_FALSE(corner.contains(GapEdges::right));
    EXPECT_TRUE(corner.isSubset(GapEdges::all));
    EXPECT_TRUE(corner.isDisjoint(GapEdges::right | GapEdges::bottom));
    // The full set is 15, so the exclusive or leaves the two missing edges: 5 ^ 15 = 10.
    EXPECT_EQ((corner ^ GapEdges::all).rawValue(), 10);
    EXPECT_EQ((corner & GapEdges::left).rawValue(), 1);
    EXPECT_TRUE(GapEdges{}.isEmpty());

    // Both is the union of the two directions and not a separate value, so inserting one reaches
    // it and removing the other leaves a single direction.
    GapDimension d = GapDimension::horizontal;
    d.insert(GapDimension::vertical);
    EXPECT_EQ(d, GapDimension::both);
    d.remove(GapDimension::horizontal);
    EXPECT_EQ(d, GapDimension::vertical);
}

TEST(WindowActionTest, JsonIsTheRawValue) {
    // Stored as text, so reordering the actions does not change what saved documents mean.
    nlohmann::json j = WindowAction(WindowAction::centerThird);
    EXPECT_EQ(j, "centerThird");
    EXPECT_EQ(j.get<WindowAction>(), WindowAction::centerThird);
    EXPECT_EQ(nlohmann::json("place").get<WindowAction::Group>(), WindowAction::Group::place);
    // Title-like text, a number and a group name in the wrong case throw when read, where
    // fromRawValue would return nothing.
    EXPECT_THROW(nlohmann::json("Centre third").get<WindowAction>(), nlohmann::json::exception);
    EXPECT_THROW(nlohmann::json(3).get<WindowAction>(), nlohmann::json::exception);
    EXPECT_THROW(nlohmann::json("Halves").get<WindowAction::Group>(), nlohmann::json::exception);
}

}  // namespace
}  // namespace pellucor
