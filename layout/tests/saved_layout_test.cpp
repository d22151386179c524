/*
 * Checks the saved window layout: its JSON form, its equality and hash, and the texts and preview
 * rectangles derived from it. Most tests start from one valid sample and alter a single part, so a
 * failure points at that part. Reading returns no layout at all when a required part is missing or
 * of the wrong type, and does not return a partly filled one. Preview rectangles turn screen
 * coordinates, which grow upwards, into fractions measured down from the top of the usable area.
 */
#include "layout/saved_layout.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace pellucor {
namespace {

using nlohmann::json;

LayoutWindow window(std::string bundleID, std::string appName, std::optional<std::string> title, Rect frame,
                    std::int64_t order) {
    return {std::move(bundleID), std::move(appName), std::move(title), frame, order};
}

// One window has a title and the other has none, so both forms of the optional key appear in each
// round trip. The shortcut and restoresOnConnect stay at their defaults.
SavedLayout sample() {
    SavedLayout layout;
    layout.id = "5A0C8F2E-4C4B-4B7A-9E55-0D6F4B8D2C11";
    layout.name = "Writing";
    layout.display = {"37D8832A-2D66-02CA-B9F7-8F30A301B230", "Built-in Retina Display", Rect(0, 0, 1512, 982),
                      Rect(0, 0, 1512, 944)};
    layout.windows = {window("com.example.editor", "Editor", "Notes", Rect(100, 50, 1200, 800), 0),
                      window("com.example.term", "Term", std::nullopt, Rect(0, 0, 756, 944), 0)};
    // The fraction is exact in binary, so a loss of the part below one second shows up as
    // inequality.
    layout.savedAt = 788000000.25;
    return layout;
}

TEST(SavedLayout, JsonRoundTripWritesOptionalKeysOnlyWhenPresent) {
    SavedLayout layout = sample();
    json j = layout.toJson();
    EXPECT_FALSE(j.contains("shortcut"));
    EXPECT_EQ(j["windows"][0]["title"], "Notes");
    // A missing title is left out of the object, not written as null, though reading accepts null
    // as well.
    EXPECT_FALSE(j["windows"][1].contains("title"));
    // A rectangle is stored as a pair of pairs, origin then size; a flat list of four numbers is
    // refused on reading.
    EXPECT_EQ(j["windows"][0]["frame"], json::parse("[[100, 50], [1200, 800]]"));
    EXPECT_EQ(SavedLayout::fromJson(j), layout);

    layout.shortcut = KeyShortcut{KeyCode(18), KeyModifiers(11)};
    layout.restoresOnConnect = true;
    j = layout.toJson();
    EXPECT_EQ(j["shortcut"], json::parse(R"({"key": 18, "modifiers": 11})"));
    auto read = SavedLayout::fromJson(j);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->shortcut, layout.shortcut);
    EXPECT_EQ(*read, layout);

    SavedLayout empty = sample();
    empty.windows.clear();
    // The key must be written even with no windows, because reading fails without it.
    EXPECT_EQ(empty.toJson()["windows"], json::array());
    EXPECT_EQ(SavedLayout::fromJson(empty.toJson()), empty);
}

TEST(SavedLayout, ReadingAcceptsNullOptionalsAndExtraKeys) {
    json j = sample().toJson();
    j["windows"][1]["title"] = nullptr;
    j["shortcut"] = nullptr;
    j["colour"] = "blue";
    j["display"]["extra"] = 1;
    j["savedAt"] = 788000000;  // any JSON number
    // A whole number in floating form is valid for an integer field, whereas 1.5 makes the read
    // fail.
    j["windows"][0]["order"] = 0.0;
    auto read = SavedLayout::fromJson(j);
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->windows[1].title);
    EXPECT_FALSE(read->shortcut);
    EXPECT_EQ(read->savedAt, 788000000);
}

TEST(SavedLayout, ReadingFailsAsAWholeOnAnyBadPart) {
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas below cannot capture anything.
        void (*spoil)(json&);
    };
    const Case cases[] = {
        {"no restoresOnConnect", [](json& j) { j.erase("restoresOnConnect"); }},
        {"no savedAt", [](json& j) { j.erase("savedAt"); }},
        {"no windows", [](json& j) { j.erase("windows"); }},
        {"name not a string", [](json& j) { j["name"] = 3; }},
        {"restoresOnConnect a number", [](json& j) { j["restoresOnConnect"] = 1; }},
        {"savedAt a string", [](json& j) { j["savedAt"] = "today"; }},
        {"display without area", [](json& j) { j["display"].erase("area"); }},
        {"one window without order", [](json& j) { j["windows"][1].erase("order"); }},
        {"fractional order", [](json& j) { j["windows"][0]["order"] = 1.5; }},
        {"title a number", [](json& j) { j["windows"][0]["title"] = 7; }},
        {"flat rectangle", [](json& j) { j["windows"][0]["frame"] = json::parse("[100, 50, 1200, 800]"); }},
        {"rectangle of text", [](json& j) { j["display"]["frame"] = json::parse(R"([["0", 0], [1, 1]])"); }},
        {"shortcut without modifiers", [](json& j) { j["shortcut"] = json::parse(R"({"key": 18})"); }},
        {"not an object", [](json& j) { j = json::array(); }},
    };
    for (const Case& c : cases) {
        // Each case spoils a fresh copy, which makes the spoiled part the one reason for the
        // failure.
        json j = sample().toJson();
        c.spoil(j);
        EXPECT_FALSE(SavedLayout::fromJson(j)) << c.name;
    }
}

TEST(SavedLayout, EqualityIsCanonicalAndReadsStandardForms) {
    SavedLayout a = sample(), b = sample();
    // The same word with a composed and with a decomposed accent: the bytes differ, yet the titles
    // must compare and hash as equal.
    a.windows[0].title = "Caf\u00e9";
    b.windows[0].title = "Cafe\u0301";
    // Starting at (756, 944) with negative sizes, this covers the same area as the sample's second
    // window, 0 to 756 by 0 to 944.
    b.windows[1].frame = Rect(756, 944, -756, -944);
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<SavedLayout>{}(a), std::hash<SavedLayout>{}(b));

    // Negative zero equals zero but has other bits, so hashing the raw bits would give equal
    // layouts different hashes.
    b.windows[1].frame = Rect(-0.0, 0, 756, 944);
    EXPECT_EQ(std::hash<SavedLayout>{}(a), std::hash<SavedLayout>{}(b));

    SavedLayout later = sample();
    later.savedAt += 1;
    EXPECT_NE(later, sample());
    SavedLayout reordered = sample();
    reordered.windows[1].order = 1;
    EXPECT_NE(reordered, sample());
    SavedLayout untitled = sample();
    untitled.windows[0].title.reset();
    EXPECT_NE(untitled, sample());
    SavedLayout shouting = sample();
    shouting.name = "WRITING";
    EXPECT_NE(shouting, sample());
}

TEST(SavedLayout, BundleIDsAndAppNamesKeepFirstOccurrence) {
    SavedLayout layout = sample();
    layout.windows = {window("p", "Pages", std::nullopt, Rect(), 0), window("q", "Quill", std::nullopt, Rect(), 0),
                      window("p", "Pages Beta", std::nullopt, Rect(), 1),
                      window("r", "Quill", std::nullopt, Rect(), 0)};
    EXPECT_EQ(layout.bundleIDs(), (std::vector<std::string>{"p", "q", "r"}));
    // Names are gathered once per bundle ID, not once per name. "Pages Beta" is dropped because
    // "p" already gave "Pages", while "Quill" appears twice, for "q" and for "r".
    EXPECT_EQ(layout.appNames(), (std::vector<std::string>{"Pages", "Quill", "Quill"}));
}

TEST(SavedLayout, DefaultNameSummarisesTheNames) {
    const std::vector<std::string> all{"A", "B", "C", "D", "E", "F", "G", "H", "I", "J"};
    struct Case {
        std::size_t count;
        const char* text;
    };
    // Up to three names are written out. From four on, two are shown and the rest counted, so 10
    // names give 10 - 2 = 8 more.
    const Case cases[] = {{0, "Empty layout"},    {1, "A"}, {2, "A and B"}, {3, "A, B and C"}, {4, "A, B and 2 more"},
                          {10, "A, B and 8 more"}};
    for (const Case& c : cases)
        EXPECT_EQ(SavedLayout::defaultName({all.begin(), all.begin() + c.count}), c.text) << c.count;
    // Names are joined as they stand, even if one contains the joining word.
    EXPECT_EQ(SavedLayout::defaultName({"Salt and Pepper", "X"}), "Salt and Pepper and X");
}

TEST(SavedLayout, UnitRectMeasuresFromTheTopOfTheUsableArea) {
    SavedLayout layout = sample();
    layout.display.frame = Rect(0, 0, 1000, 800);
    // The area is 25 points shorter than the frame, so dividing by the wrong height would show in
    // the results.
    layout.display.area = Rect(0, 0, 1000, 775);
    struct Case {
        Rect frame;
        Rect unit;
    };
    // The window is first cut to the area: x from -100 to 500 leaves 0 to 500, or 0.5 of the
    // width. The vertical offset is the gap below the area's top, so a window reaching 387.5 gives
    // (775 - 387.5) / 775 = 0.5. A window outside the area, or a null frame, gives the zero
    // rectangle.
    const Case cases[] = {
        {Rect(-100, 0, 600, 775), Rect(0, 0, 0.5, 1)},
        {Rect(0, 387.5, 1000, 387.5), Rect(0, 0, 1, 0.5)},
        {Rect(0, 0, 1000, 387.5), Rect(0, 0.5, 1, 0.5)},
        {Rect(2000, 0, 100, 100), Rect::zero()},
        {Rect::null(), Rect::zero()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(layout.unitRect(window("a", "A", std::nullopt, c.frame, 0)), c.unit) << c.frame;
}

TEST(SavedLayout, UnitRectIsZeroWithoutAPreview) {
    struct Case {
        Rect frame;
        Rect area;
        Rect window;
    };
    const Case cases[] = {
        {Rect(0, 0, 1000, 800), Rect(0, -50, 1000, 10), Rect(0, -30, 100, 10)},  // area top below the frame
        {Rect(0, 0, 1000, 800), Rect(0, -10, 1000, 10), Rect(0, 0, 100, 100)},   // area top at the frame bottom
        {Rect(0, 0, 0, 800), Rect(0, 0, 0, 775), Rect(0, 0, 100, 100)},          // no width
        {Rect(0, 0, 1000, 800), Rect(0, 0, 1000, 775), Rect(0, 780, 100, 10)},   // above the area
    };
    // One layout serves each case, so both its frame and its area are set anew on every pass.
    SavedLayout layout = sample();
    for (const Case& c : cases) {
        layout.display.frame = c.frame;
        layout.display.area = c.area;
        // A zero rectangle is the answer for degenerate input, so callers get neither a division
        // by zero width nor a negative size.
        EXPECT_EQ(layout.unitRect(window("a", "A", std::nullopt, c.window, 0)), Rect::zero()) << c.area << c.window;
    }
}

}  // namespace
}  // namespace pellucor
