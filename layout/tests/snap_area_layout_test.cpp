/*
 * Checks what happens when a window is dragged to a screen edge or corner, as a setting: each of
 * the eight areas maps to a choice, which is nothing, one window action or a compound area. A
 * choice is stored as one short text with a prefix, and a layout as a JSON object from area name
 * to that text. The tests start with the names and texts, go on to the options offered per area,
 * and end with whole layouts. Reading is lenient or strict depending on the entry point, and the
 * last tests set out that difference.
 */
#include "layout/snap_area_layout.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace pellucor {
namespace {

using nlohmann::json;
using A = WindowAction;
using C = SnapAreaChoice;
using D = SnapDirectional;
using O = ScreenOrientation;

TEST(SnapDirectional, CasesTitlesAndCorners) {
    std::vector<std::string_view> corners;
    // The corners are collected in the order of allCases(), so this fixes their order as well as
    // which areas count as corners.
    for (D d : D::allCases())
        if (d.isCorner()) corners.push_back(d.rawValue());
    EXPECT_EQ(corners, (std::vector<std::string_view>{"topLeft", "topRight", "bottomLeft", "bottomRight"}));
    EXPECT_EQ(D(D::bottomRight).title(), "Bottom right corner");
    EXPECT_EQ(D::fromRawValue("bottom"), D(D::bottom));
    EXPECT_FALSE(D::fromRawValue("Bottom"));
    EXPECT_EQ(O(O::portrait).title(), "Portrait");
}

TEST(SnapAreaChoice, StorageValues) {
    struct Case {
        const char* text;
        std::optional<C> choice;
    };
    // An empty choice marks text that must be rejected. The prefix decides which names are valid,
    // so "action:thirds" fails although "compound:thirds" is fine, and a title such as "Left half"
    // is no substitute for the raw value.
    const Case cases[] = {
        {"none", C::none()},
        {"action:center", C::ofAction(A::center)},
        {"action:leftHalf", C::ofAction(A::leftHalf)},
        {"compound:thirds", C::ofCompound(CompoundSnapArea::thirds)},
        {"None", std::nullopt},
        {"action:", std::nullopt},
        {"action:Left half", std::nullopt},
        {"action:thirds", std::nullopt},
        {"compound:", std::nullopt},
        {"compound:leftHalf", std::nullopt},
        {"Action:leftHalf", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(C::fromStorageValue(c.text), c.choice) << c.text;
        if (c.choice) {
            EXPECT_EQ(c.choice->storageValue(), c.text);
        }
    }
}

TEST(SnapAreaChoice, Titles) {
    EXPECT_EQ(C::ofAction(A::center).title(), A(A::center).title());
    EXPECT_EQ(C::ofCompound(CompoundSnapArea::leftTopBottomHalf).title(), "Halves near corners");
    // Left and right share one title although they are different compounds, so a title cannot
    // identify a choice.
    EXPECT_EQ(C::ofCompound(CompoundSnapArea::rightTopBottomHalf).title(), "Halves near corners");
    EXPECT_EQ(C::none().title(), "Nothing");
    EXPECT_EQ(CompoundSnapArea(CompoundSnapArea::bottomSixths).title(), "Bottom sixths from the corners, else thirds");
}

TEST(SnapAreaChoice, OptionsPerAreaAndOrientation) {
    auto compounds = [](D d, O o) {
        // The views outlive the choices that options() returned, so rawValue() has to refer to
        // text that does not belong to them.
        std::vector<std::string_view> names;
        for (const C& c : C::options(d, o))
            if (auto area = c.compound()) names.push_back(area->rawValue());
        return names;
    };
    using V = std::vector<std::string_view>;
    EXPECT_EQ(compounds(D::left, O::landscape), (V{"leftTopBottomHalf"}));
    EXPECT_EQ(compounds(D::left, O::portrait),
              (V{"leftTopBottomHalf", "portraitThirdsSide", "portraitTopBottomHalves"}));
    EXPECT_EQ(compounds(D::right, O::portrait),
              (V{"rightTopBottomHalf", "portraitThirdsSide", "portraitTopBottomHalves"}));
    EXPECT_EQ(compounds(D::top, O::landscape), (V{"thirds", "halves", "topSixths", "fourths"}));
    EXPECT_EQ(compounds(D::bottom, O::landscape), (V{"thirds", "halves", "bottomSixths", "fourths"}));
    EXPECT_EQ(compounds(D::bottom, O::portrait), (V{"halves"}));
    EXPECT_TRUE(compounds(D::topRight, O::portrait).empty());

    const auto corner = C::options(D::topLeft, O::landscape);
    // One entry for nothing, 32 actions from leftHalf to maximizeWidth at indexes 1 to 32, then
    // center at the end: 1 + 32 + 1 = 34. A corner offers no compounds.
    ASSERT_EQ(corner.size(), 34u);
    EXPECT_EQ(corner.front(), C::none());
    EXPECT_EQ(corner[1], C::ofAction(A::leftHalf));
    EXPECT_EQ(corner[32], C::ofAction(A::maximizeWidth));
    EXPECT_EQ(corner[33], C::ofAction(A::center));
    const auto left = C::options(D::left, O::portrait);
    // The three portrait compounds of the left edge come before the actions, giving 34 + 3 = 37
    // entries and moving leftHalf from index 1 to 4.
    ASSERT_EQ(left.size(), 37u);
    EXPECT_EQ(left[4], C::ofAction(A::leftHalf));
}

TEST(SnapAreaLayout, DefaultsAreSharedAndComplete) {
    // Addresses are compared, not values: both accessors must hand out the same shared object.
    EXPECT_EQ(&SnapAreaLayout::landscape(), &SnapAreaLayout::standard(O::landscape));
    EXPECT_EQ(&SnapAreaLayout::portrait(), &SnapAreaLayout::standard(O::portrait));
    EXPECT_EQ(SnapAreaLayout::landscape().areas.size(), 8u);
    EXPECT_EQ(SnapAreaLayout::landscape()[D::left], C::ofCompound(CompoundSnapArea::leftTopBottomHalf));
    EXPECT_EQ(SnapAreaLayout::landscape()[D::bottom], C::ofCompound(CompoundSnapArea::thirds));
    EXPECT_EQ(SnapAreaLayout::portrait()[D::right], C::ofCompound(CompoundSnapArea::portraitThirdsSide));
    EXPECT_EQ(SnapAreaLayout::portrait()[D::bottom], C::ofCompound(CompoundSnapArea::halves));
    EXPECT_EQ(SnapAreaLayout::portrait()[D::top], C::ofAction(A::maximize));
}

TEST(SnapAreaLayout, JsonRoundTripOfTheDefaults) {
    const json j = SnapAreaLayout::landscape().toJson();
    EXPECT_EQ(j.size(), 8u);
    EXPECT_EQ(j["topLeft"], "action:topLeft");
    EXPECT_EQ(j["left"], "compound:leftTopBottomHalf");
    // Goes through text and back, so the check covers the written form and not just the json
    // object in memory.
    EXPECT_EQ(SnapAreaLayout::fromJson(json::parse(j.dump())), SnapAreaLayout::landscape());
}

// Text that makes no sense is skipped: "middle" is no area and "sideways" no compound, so one of
// three members is left. A value that is not text fails the whole read.
TEST(SnapAreaLayout, ReadingDropsBadMembersButFailsOnNonText) {
    auto read = SnapAreaLayout::fromJson(
        json::parse(R"({"top": "action:leftHalf", "middle": "action:maximize", "left": "compound:sideways"})"));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->areas.size(), 1u);
    EXPECT_EQ((*read)[D::top], C::ofAction(A::leftHalf));
    EXPECT_EQ((*read)[D::left], C::none());

    EXPECT_FALSE(SnapAreaLayout::fromJson(json::parse(R"({"top": 3})")));
    // The type is checked even under an unknown area name, so the null fails the read although
    // "middle" itself would be skipped.
    EXPECT_FALSE(SnapAreaLayout::fromJson(json::parse(R"({"middle": null, "top": "none"})")));
    EXPECT_FALSE(SnapAreaLayout::fromJson(json::parse(R"(["top"])")));
    // An empty object is a valid layout without entries, not a failure.
    EXPECT_TRUE(SnapAreaLayout::fromJson(json::object()));
}

TEST(SnapAreaLayout, AnExplicitNoneIsWrittenAndKept) {
    SnapAreaLayout layout = SnapAreaLayout::landscape();
    layout.setChoice(D::top, C::none());
    EXPECT_EQ(layout.toJson()["top"], "none");
    auto read = SnapAreaLayout::fromJson(layout.toJson());
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, layout);

    // Looking up an erased area gives the same answer as a stored none, but equality and hash work
    // on the stored entries and tell the two apart. Code that compares layouts must not treat them
    // as equal.
    SnapAreaLayout missing = layout;
    missing.areas.erase(D::top);
    EXPECT_EQ(missing[D::top], layout[D::top]);
    EXPECT_NE(missing, layout);
    EXPECT_NE(std::hash<SnapAreaLayout>{}(missing), std::hash<SnapAreaLayout>{}(layout));
}

TEST(SnapAreaChoice, SingleChoiceJson) {
    EXPECT_EQ(json(C::ofCompound(CompoundSnapArea::fourths)), "compound:fourths");
    EXPECT_EQ(json("action:topRight").get<C>(), C::ofAction(A::topRight));
    try {
        (void)json("action:sideways").get<C>();
        // Reached only if get() returned normally. The handler below takes just DecodingError, so
        // another exception type fails the test too.
        FAIL() << "expected a decoding error";
    } catch (const C::DecodingError& e) {
        EXPECT_STREQ(e.what(), "Unknown snap area action:sideways");
    }
}

// readJson() turns a decoding error into an empty optional. One bad entry loses the whole map,
// even when "a" is valid, unlike SnapAreaLayout::fromJson(), which drops the bad member and keeps
// the rest.
TEST(SnapAreaChoice, ReadingStoredChoicesNeverThrows) {
    using Choices = std::map<std::string, C>;
    EXPECT_EQ(readJson<Choices>(json::parse(R"({"a": "none", "b": "compound:halves"})")),
              (Choices{{"a", C::none()}, {"b", C::ofCompound(CompoundSnapArea::halves)}}));
    for (const char* bad : {R"({"a": "none", "b": "action:sideways"})", R"({"a": 3})", R"({"a": "Action:left"})"})
        EXPECT_EQ(readJson<Choices>(json::parse(bad)), std::nullopt) << bad;
}

}  // namespace
}  // namespace pellucor
