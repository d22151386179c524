/*
 * Checks the value types that describe a snap: the sub-action, the repeat mode, the settings, the
 * stored record and the result. Raw values are what JSON stores, so they have to be unique and
 * read back to the same case, while titles are display texts that are not accepted in their place.
 * Reading JSON is strict: a missing required key, a wrong type or an unknown name throws an
 * nlohmann::json::exception instead of falling back to a default. Only a record's sub-action may
 * be absent.
 */
#include "layout/snap_request.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>

namespace pellucor {
namespace {

TEST(SubActionTest, RawValuesTitlesAndSharedEdges) {
    EXPECT_EQ(SubAction::allCases().size(), 46u);
    EXPECT_EQ(SubAction::fromRawValue("centerVerticalThird")->ordinal(), 1);
    EXPECT_EQ(SubAction::fromRawValue("centreVerticalThird"), std::nullopt);
    // This is a display title, not a raw value, so it finds nothing.
    EXPECT_EQ(SubAction::fromRawValue("Centre third"), std::nullopt);
    EXPECT_EQ(SubAction::fromRawValue(""), std::nullopt);
    std::set<std::string_view> raw;
    for (SubAction s : SubAction::allCases()) {
        EXPECT_EQ(SubAction::fromRawValue(s.rawValue()), s);
        raw.insert(s.rawValue());
    }
    // A set drops duplicates, so a full count proves that no two sub-actions share a raw value.
    EXPECT_EQ(raw.size(), 46u);

    using E = GapEdges;
    struct Case {
        SubAction sub;
        std::string_view title;
        GapEdges shared;
    };
    // The shared edges are those that face a neighbouring part of the same division. The bottom
    // three-fourths, for instance, meet the remaining fourth only at their top, while a middle
    // column has neighbours on both sides.
    const Case cases[] = {
        {SubAction::leftThird, "Left third", E::right},
        {SubAction::centerHorizontalThird, "Centre third", E::top | E::bottom},
        {SubAction::centerLeftFourth, "Second fourth", E::left | E::right},
        {SubAction::bottomThreeFourths, "Bottom three-fourths", E::top},
        {SubAction::topCenterSixthLandscape, "Top centre sixth", E::left | E::right | E::bottom},
        {SubAction::leftCenterSixthPortrait, "Middle left sixth", E::right | E::top | E::bottom},
        {SubAction::bottomRightTwoSixthsPortrait, "Bottom right two-sixths", E::left | E::top},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.sub.title(), c.title) << c.sub;
        EXPECT_EQ(c.sub.gapSharedEdges(), c.shared) << c.sub;
    }
}

TEST(RepeatModeTest, FlagsAndTexts) {
    using M = RepeatMode;
    EXPECT_EQ(M::allCases(), (std::array<M, 4>{M::cycleSizes, M::acrossDisplays, M::acrossAndCycle, M::off}));
    // acrossAndCycle sets both flags and off sets neither, so the two questions are independent
    // and code should ask the flags rather than compare modes.
    for (M m : M::allCases()) {
        EXPECT_EQ(m.resizes(), m == M::cycleSizes || m == M::acrossAndCycle) << m;
        EXPECT_EQ(m.traversesDisplays(), m == M::acrossDisplays || m == M::acrossAndCycle) << m;
        EXPECT_EQ(M::fromRawValue(m.rawValue()), m);
    }
    EXPECT_EQ(M(M::acrossDisplays).title(), "Next display");
    EXPECT_EQ(M(M::off).title(), "Nothing");
    EXPECT_EQ(M(M::acrossDisplays).detail(),
              "Press left or right again at the screen\u2019s edge to go on to the next display.");
    EXPECT_EQ(M::fromRawValue("Off"), std::nullopt);
}

TEST(RepeatModeTest, RepeatNotes) {
    using A = WindowAction;
    using M = RepeatMode;
    for (A a : A::allCases())
        EXPECT_EQ(a.repeatNote(M::off), std::nullopt) << a;
    // These actions have no note in any mode, not even in the ones that cycle sizes or cross
    // displays.
    for (A a : {A::centerThird, A::centerTwoThirds, A::maximize, A::restore, A::moveUp, A::previousDisplay}) {
        for (M m : M::allCases())
            EXPECT_EQ(a.repeatNote(m), std::nullopt) << a << " " << m;
    }
    struct Case {
        A action;
        M mode;
        std::optional<std::string_view> note;
    };
    // The note depends on action and mode together. Halves follow the mode: centerHalf has no note
    // when repeats only cross displays. thirdFourth still announces its size cycle under
    // acrossDisplays, although resizes() is false there. The moves are the reverse of centerHalf:
    // no note under cycleSizes, one when displays are crossed.
    const Case cases[] = {
        {A::centerHalf, M::acrossDisplays, std::nullopt},
        {A::centerHalf, M::acrossAndCycle, "Again for two-thirds, then a third"},
        {A::rightHalf, M::acrossDisplays, "Again to go on to the next display"},
        {A::leftHalf, M::acrossAndCycle, "Again for the next display, or two-thirds on one screen"},
        {A::lastThreeFourths, M::cycleSizes, "Again for the other side\u2019s"},
        {A::thirdFourth, M::acrossDisplays, "Again for three-fourths, then the centre half"},
        {A::bottomCenterSixth, M::cycleSizes, "Again for two-sixths, right then left"},
        {A::moveLeft, M::cycleSizes, std::nullopt},
        {A::moveRight, M::acrossAndCycle, "Again at the edge to go on to the next display"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.action.repeatNote(c.mode), c.note) << c.action << " " << c.mode;
}

TEST(SnapSettingsTest, JsonNeedsEveryKey) {
    const SnapSettings settings{10, RepeatMode::acrossAndCycle, 0.9, 30};
    const nlohmann::json j = settings;
    EXPECT_EQ(j, nlohmann::json::parse(
                     R"({"gap":10,"repeatMode":"acrossAndCycle","almostMaximizeShare":0.9,"sizeStep":30})"));
    EXPECT_EQ(j.get<SnapSettings>(), settings);
    for (const char* key : {"gap", "repeatMode", "almostMaximizeShare", "sizeStep"}) {
        // Each round starts from a fresh copy of the complete object, so exactly one key is
        // missing at a time.
        nlohmann::json missing = j;
        missing.erase(key);
        EXPECT_THROW(missing.get<SnapSettings>(), nlohmann::json::exception) << key;
    }
    nlohmann::json bad = j;
    bad["repeatMode"] = "sometimes";
    EXPECT_THROW(bad.get<SnapSettings>(), nlohmann::json::exception);
    bad = j;
    // A number written as a string is refused, not converted.
    bad["gap"] = "10";
    EXPECT_THROW(bad.get<SnapSettings>(), nlohmann::json::exception);
    EXPECT_EQ(SnapSettings::gapRange.upperBound, 24);
}

TEST(SnapRecordTest, JsonLeavesOutAMissingSubAction) {
    const SnapRecord plain{WindowAction::leftHalf, std::nullopt, Rect(0, 0, 720, 875), 2};
    const nlohmann::json j = plain;
    // The key is left out altogether rather than written as null.
    EXPECT_FALSE(j.contains("subAction"));
    // A rectangle is stored as a pair of pairs, origin first and then size.
    EXPECT_EQ(j["rect"], nlohmann::json::parse("[[0,0],[720,875]]"));
    EXPECT_EQ(j.get<SnapRecord>(), plain);

    const SnapRecord third{WindowAction::firstThird, SubAction::rightThird, Rect(960, 0, 480, 875.5), 3};
    EXPECT_EQ(nlohmann::json(third)["subAction"], "rightThird");
    EXPECT_EQ(nlohmann::json(third).get<SnapRecord>(), third);
}

TEST(SnapRecordTest, JsonRejectsMalformedRecords) {
    // In turn: a fractional count, a count as text, one too large for a 32-bit int, no count, a
    // flat rectangle, an unknown action and an unknown sub-action.
    const char* bad[] = {
        R"({"action":"leftHalf","rect":[[0,0],[1,1]],"count":1.5})",
        R"({"action":"leftHalf","rect":[[0,0],[1,1]],"count":"1"})",
        R"({"action":"leftHalf","rect":[[0,0],[1,1]],"count":1e12})",
        R"({"action":"leftHalf","rect":[[0,0],[1,1]]})",
        R"({"action":"leftHalf","rect":[0,0,1,1],"count":1})",
        R"({"action":"centreHalf","rect":[[0,0],[1,1]],"count":1})",
        R"({"action":"leftHalf","subAction":"leftThirds","rect":[[0,0],[1,1]],"count":1})",
    };
    for (const char* text : bad) {
        EXPECT_THROW(nlohmann::json::parse(text).get<SnapRecord>(), nlohmann::json::exception) << text;
    }
    // A floating-point number is accepted as a count when its value is whole, so 4.0 reads as 4
    // while 1.5 above throws.
    EXPECT_EQ(
        nlohmann::json::parse(R"({"action":"leftHalf","rect":[[0,0],[1,1]],"count":4.0})").get<SnapRecord>().count, 4);
}

TEST(SnapResultTest, TitleAndEquality) {
    SnapResult r{Rect(0, 0, 1, 1),  Rect(0, 0, 1, 1), 0, WindowAction::centerTwoThirds, SubAction::centerVerticalThird,
                 Rect(0, 0, 10, 10)};
    // The sub-action names a third, but the title says two-thirds: here the action's own title is
    // used.
    EXPECT_EQ(r.title(), "Centre two-thirds");
    r.action = WindowAction::firstThird;
    r.subAction = SubAction::rightThird;
    // For firstThird the sub-action's title wins, so the text names the third the window really
    // landed in.
    EXPECT_EQ(r.title(), "Right third");
    r.action = WindowAction::leftHalf;
    r.subAction.reset();
    EXPECT_EQ(r.title(), "Left half");

    SnapResult other = r;
    // Changes one rectangle only, which must be enough to make the results unequal.
    other.calculated = Rect(0, 0, 2, 1);
    EXPECT_NE(r, other);
    EXPECT_EQ(r, SnapResult(r));
    // Equal results have to hash alike, or unordered containers would fail to find them.
    EXPECT_EQ(std::hash<SnapResult>{}(r), std::hash<SnapResult>{}(SnapResult(r)));
}

}  // namespace
}  // namespace pellucor
