/*
 * Checks how size limits of a window are learned, combined and stored. learned() compares the size
 * asked for with the size the window took, and returns new limits only when they say more than the
 * known ones. merged() joins two sets of limits by keeping the tighter bound on each axis, and
 * isTrusted() rejects minimums that nearly fill the area. A maximum is optional throughout, also
 * in the JSON form.
 */
#include "layout/size_limits.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace pellucor {
namespace {

TEST(SizeLimitsTest, LearnedFromOvershoot) {
    const Size screen(1440, 875);
    struct Row {
        const char* name;
        std::optional<SizeLimits> known;
        Size asked;
        Size got;
        Size area;
        std::optional<SizeLimits> result;
    };
    // An overshoot must pass the tolerance, so 502 for 500 teaches nothing while 502.5 becomes a
    // minimum of 503. The area check runs on the merged minimum: known height 750 of 800 and new
    // width 950 of 1000 are both over the 0.9 share, so nothing is returned.
    const Row rows[] = {
        {"two points is within tolerance", std::nullopt, {500, 400}, {502, 400}, screen, std::nullopt},
        {"took less than asked", std::nullopt, {500, 400}, {480, 390}, screen, std::nullopt},
        {"overshoot is ceiled", std::nullopt, {500, 400}, {502.5, 400}, screen, SizeLimits::minimumOf(503, 0)},
        {"nothing new", SizeLimits::minimumOf(600, 300), {500, 250}, {600, 300}, screen, std::nullopt},
        {"raises one axis",
         SizeLimits::minimumOf(600, 0),
         {500, 250},
         {600, 320.2},
         screen,
         SizeLimits::minimumOf(600, 321)},
        {"never lowers", SizeLimits::minimumOf(700, 500), {400, 300}, {650, 300}, screen, std::nullopt},
        {"keeps the known maximum",
         SizeLimits{{300, 200}, Size(900, 800)},
         {300, 200},
         {400, 200},
         screen,
         SizeLimits{{400, 200}, Size(900, 800)}},
        {"nearly the whole area", std::nullopt, {400, 300}, {950, 760}, {1000, 800}, std::nullopt},
        {"one axis under the share",
         std::nullopt,
         {400, 300},
         {950, 700},
         {1000, 800},
         SizeLimits::minimumOf(950, 700)},
        {"merged reaches the area", SizeLimits::minimumOf(0, 750), {400, 300}, {950, 300}, {1000, 800}, std::nullopt},
        {"garbage reading", std::nullopt, {400, 300}, {INFINITY, NAN}, screen, std::nullopt},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(SizeLimits::learned(row.known, row.asked, row.got, row.area), row.result) << row.name;
    }
}

TEST(SizeLimitsTest, FixedTrustedAndMerged) {
    EXPECT_FALSE(SizeLimits::minimumOf(400, 300).isFixed());
    EXPECT_TRUE(SizeLimits::fixed(Size(400, 300)).isFixed());
    EXPECT_FALSE((SizeLimits{{400, 300}, Size(400, 301)}).isFixed());

    EXPECT_TRUE(SizeLimits::minimumOf(899, 720).isTrusted(Size(1000, 800)));
    // A minimum is rejected when both axes reach 0.9 of the area, that value included. With width
    // 899 one axis is below it, and the limits still count.
    EXPECT_FALSE(SizeLimits::minimumOf(900, 720).isTrusted(Size(1000, 800)));

    const SizeLimits a{{400, 100}, Size(1000, 500)};
    const SizeLimits b{{300, 200}, Size(800, 600)};
    // The larger minimum and the smaller maximum win on each axis, so each side can contribute:
    // 400 from a and 200 from b.
    EXPECT_EQ(a.merged(b), (SizeLimits{{400, 200}, Size(800, 500)}));
    EXPECT_EQ(a.merged(SizeLimits::minimumOf(0, 0)), a);
    EXPECT_EQ(SizeLimits::minimumOf(0, 0).merged(b), (SizeLimits{{300, 200}, Size(800, 600)}));
    // A component of 0 or less is no bound: the other side's bound is kept.
    const SizeLimits heightOnly{{0, 0}, Size(0, 500)};
    EXPECT_EQ(heightOnly.merged(b), (SizeLimits{{300, 200}, Size(800, 500)}));
    EXPECT_EQ(b.merged(heightOnly), (SizeLimits{{300, 200}, Size(800, 500)}));
    // Neither width is a bound here, so the result's width must not become one either; -1 still
    // means unbounded.
    EXPECT_EQ(heightOnly.merged(SizeLimits{{0, 0}, Size(-1, 600)}), (SizeLimits{{0, 0}, Size(-1, 500)}));
}

TEST(SizeLimitsTest, Json) {
    const SizeLimits withMax{{503, 0}, Size(1200, 900)};
    const nlohmann::json j = withMax;
    EXPECT_EQ(j, nlohmann::json::parse(R"({"minimum":[503,0],"maximum":[1200,900]})"));
    EXPECT_EQ(j.get<SizeLimits>(), withMax);
    EXPECT_EQ(nlohmann::json(SizeLimits::minimumOf(1, 2)).dump(), R"({"minimum":[1.0,2.0]})");
    EXPECT_EQ(nlohmann::json::parse(R"({"minimum":[1,2]})").get<SizeLimits>(), SizeLimits::minimumOf(1, 2));
    // An absent maximum is fine but a null one is not. Parsing happens inside the check, so 1e999,
    // too large for a double, may fail there or in the conversion.
    for (const char* text : {R"({"maximum":[1,2]})", R"({"minimum":[1]})", R"({"minimum":["1",2]})",
                             R"({"minimum":[1,2],"maximum":null})", R"({"minimum":[1e999,2]})", R"([[1,2]])"}) {
        EXPECT_THROW(nlohmann::json::parse(text).get<SizeLimits>(), nlohmann::json::exception) << text;
    }
}

}  // namespace
}  // namespace pellucor
