#include "layout/layout_matcher.h"

#include <gtest/gtest.h>

namespace pellucor {
namespace {

LayoutWindow saved(std::string bundleID, std::optional<std::string> title, std::int64_t order) {
    return {std::move(bundleID), "App", std::move(title), Rect(), order};
}

OpenWindow open(std::uint32_t id, std::string bundleID, std::optional<std::string> title, std::int64_t order) {
    return {id, std::move(bundleID), std::move(title), order};
}

using Matches = std::vector<LayoutMatch>;

TEST(LayoutMatcher, TitlePairsSettleByDistanceAcrossTheLayout) {
    // Distances: (3,2)=1, (0,2)=2, (3,5)=2, (0,5)=5.
    const std::vector<LayoutWindow> s{saved("a", "Doc", 0), saved("a", "Doc", 3)};
    const std::vector<OpenWindow> o{open(20, "a", "Doc", 2), open(50, "a", "Doc", 5)};
    EXPECT_EQ(LayoutMatcher::match(s, o), (Matches{{0, 50}, {1, 20}}));
}

TEST(LayoutMatcher, TitleBeatsOrderAndTheRestFallBackInOrder) {
    EXPECT_EQ(LayoutMatcher::match({saved("a", "X", 0)}, {open(1, "a", "Y", 0), open(2, "a", "X", 1)}),
              (Matches{{0, 2}}));

    // An empty title and no title both take the first free window in group order.
    const std::vector<LayoutWindow> s{saved("a", "", 5), saved("a", std::nullopt, 1)};
    const std::vector<OpenWindow> o{open(7, "a", "", 9), open(8, "a", "Z", 3)};
    EXPECT_EQ(LayoutMatcher::match(s, o), (Matches{{0, 7}, {1, 8}}));

    // More saved windows than open ones: the last in fallback order stays out.
    const std::vector<LayoutWindow> three{saved("a", std::nullopt, 2), saved("a", std::nullopt, 0),
                                          saved("a", std::nullopt, 1)};
    EXPECT_EQ(LayoutMatcher::match(three, {open(4, "a", std::nullopt, 1), open(3, "a", std::nullopt, 0)}),
              (Matches{{1, 3}, {2, 4}}));
}

TEST(LayoutMatcher, EqualOrdersGoLowestUnsignedIdFirst) {
    const std::uint32_t high = 0x80000001u;
    EXPECT_EQ(LayoutMatcher::match({saved("a", std::nullopt, 0)},
                                   {open(high, "a", std::nullopt, 0), open(0x80000000u, "a", std::nullopt, 0)}),
              (Matches{{0, 0x80000000u}}));
    EXPECT_EQ(LayoutMatcher::match({saved("a", "T", 0)}, {open(high, "a", "T", 4), open(5, "a", "T", 4)}),
              (Matches{{0, 5}}));
}

TEST(LayoutMatcher, ApplicationsAndTextsMatchCanonicallyAndExactly) {
    const std::vector<LayoutWindow> s{saved("b", "Caf\u00e9", 0), saved("gone", "T", 0), saved("a", "doc", 0),
                                      saved("a", "Doc ", 1)};
    const std::vector<OpenWindow> o{open(1, "a", "Doc", 0), open(2, "b", "Cafe\u0301", 3), open(3, "b", "Other", 0),
                                    open(4, "A", "doc", 0)};
    // Saved 0 takes the decomposed title though another window is closer in
    // order; saved 2 and 3 find no equal title (case, trailing space) and fall
    // back, and "A" is another application than "a".
    EXPECT_EQ(LayoutMatcher::match(s, o), (Matches{{0, 2}, {2, 1}}));
    EXPECT_TRUE(LayoutMatcher::match({}, o).empty());
    EXPECT_TRUE(LayoutMatcher::match(s, {}).empty());
}

TEST(LayoutMatcher, ExtremeOrdersDoNotOverflowTheDistance) {
    const std::int64_t lo = std::numeric_limits<std::int64_t>::min(), hi = std::numeric_limits<std::int64_t>::max();
    const std::vector<LayoutWindow> s{saved("a", "T", lo), saved("a", "T", hi)};
    const std::vector<OpenWindow> o{open(1, "a", "T", hi), open(2, "a", "T", lo + 1)};
    EXPECT_EQ(LayoutMatcher::match(s, o), (Matches{{0, 2}, {1, 1}}));
}

}  // namespace
}  // namespace pellucor
