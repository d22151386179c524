/*
 * Checks the key code, modifier set and shortcut value types from plain numbers up to their JSON
 * form. The first tests fix how modifier bits and key codes turn into text, and the later ones
 * build on that, because a shortcut's text is its modifier glyphs followed by its key name.
 * Validity, JSON reading and equality are then tested on whole shortcuts built by one helper from
 * raw numbers.
 */
#include "layout/key_shortcut.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace pellucor {
namespace {

// Goes through fromRaw, so a test can pass bits that have no name, such as 16.
KeyShortcut shortcut(std::uint32_t key, std::int64_t modifiers) {
    return {KeyCode(key), KeyModifiers::fromRaw(modifiers)};
}

// The bits are control 1, option 2, shift 4 and command 8, and text follows that order: 9 = 1 + 8
// gives "⌃⌘". Bit 16 has no glyph, so 16 | 2 prints as option alone.
TEST(KeyModifiersTest, GlyphsAndNamesInFixedOrder) {
    struct Row {
        std::int64_t raw;
        std::string glyphs;
        std::string names;
    };
    for (const Row& row :
         {Row{0, "", ""}, Row{3, "⌃⌥", "Control-Option"}, Row{4, "⇧", "Shift"}, Row{9, "⌃⌘", "Control-Command"},
          Row{12, "⇧⌘", "Shift-Command"}, Row{15, "⌃⌥⇧⌘", "Control-Option-Shift-Command"}, Row{16, "", ""},
          Row{16 | 2, "⌥", "Option"}}) {
        const auto m = KeyModifiers::fromRaw(row.raw);
        EXPECT_EQ(m.glyphs(), row.glyphs) << row.raw;
        EXPECT_EQ(m.names(), row.names) << row.raw;
    }
    EXPECT_EQ(KeyModifiers::fromRaw(11).glyphList(), (std::vector<std::string>{"⌃", "⌥", "⌘"}));
}

TEST(KeyModifiersTest, UnnamedBitsTakePartInEquality) {
    const auto controlOption = KeyModifiers::of({KeyModifiers::control, KeyModifiers::option});
    EXPECT_EQ(controlOption.rawValue(), 3);
    // 19 and 3 print the same glyphs yet differ, so equal text does not imply equal modifiers.
    EXPECT_NE(KeyModifiers::fromRaw(3 | 16), controlOption);
    EXPECT_EQ((controlOption - KeyModifiers::option), KeyModifiers::control);
    EXPECT_TRUE(KeyModifiers::fromRaw(7).isSuperset(controlOption));
}

TEST(KeyCodeTest, NamesFromTheFixedTable) {
    struct Row {
        std::uint32_t code;
        std::string name;
    };
    // Code 27 yields the minus sign U+2212 and 78 a plain hyphen, which keeps the two keys apart
    // in text. A code outside the table becomes "#" and its unsigned decimal value, hence
    // #4294967295 and not #-1.
    for (const Row& row :
         {Row{0, "A"}, Row{46, "M"}, Row{23, "5"}, Row{22, "6"}, Row{27, "\u2212"}, Row{78, "-"}, Row{42, "\\"},
          Row{49, "Space"}, Row{36, "↩"}, Row{51, "⌫"}, Row{117, "⌦"}, Row{76, "⌤"}, Row{123, "←"}, Row{126, "↑"},
          Row{122, "F1"}, Row{90, "F20"}, Row{82, "0"}, Row{10, "#10"}, Row{4294967295u, "#4294967295"}}) {
        EXPECT_EQ(KeyCode(row.code).name(), row.name) << row.code;
    }
}

TEST(KeyCodeTest, TableHasNinetyEightDistinctCodesAndTwentyFunctionKeys) {
    int named = 0;
    int function = 0;
    for (std::uint32_t code = 0; code < 256; ++code) {
        // A leading '#' marks the fallback name, so this count relies on no table entry starting
        // with that character.
        named += KeyCode(code).name()[0] != '#';
        function += KeyCode(code).isFunctionKey();
    }
    EXPECT_EQ(named, 98);
    EXPECT_EQ(function, 20);
    EXPECT_FALSE(KeyCode(49).isFunctionKey());
}

TEST(KeyShortcutTest, TextAndCaps) {
    const auto s = shortcut(36, 11);
    EXPECT_EQ(s.text(), "⌃⌥⌘↩");
    EXPECT_EQ(s.description(), s.text());
    EXPECT_EQ(s.caps(), (std::vector<std::string>{"⌃", "⌥", "⌘", "↩"}));
    EXPECT_EQ(shortcut(123, 3).text(), "⌃⌥←");
    EXPECT_EQ(shortcut(10, 0).caps(), (std::vector<std::string>{"#10"}));
}

TEST(KeyShortcutTest, ValidityNeedsAModifierBeyondShiftOrAFunctionKey) {
    struct Row {
        std::uint32_t key;
        std::int64_t modifiers;
        bool valid;
    };
    // Shift alone (4) does not make key 0 valid, but option (2) does, and so does the unnamed bit
    // 16. Function keys 122 and 90 pass with no modifier or with shift.
    for (const Row& row : {Row{0, 0, false}, Row{0, 4, false}, Row{0, 2, true}, Row{122, 0, true}, Row{90, 4, true},
                           Row{0, 16, true}, Row{49, 8, true}}) {
        EXPECT_EQ(shortcut(row.key, row.modifiers).isValid(), row.valid) << row.key << " " << row.modifiers;
    }
}

TEST(KeyShortcutTest, JsonForm) {
    const nlohmann::json j = shortcut(123, 3);
    EXPECT_EQ(j, nlohmann::json::parse(R"({"key":123,"modifiers":3})"));
    EXPECT_EQ(j.get<KeyShortcut>(), shortcut(123, 3));

    EXPECT_EQ(nlohmann::json::parse(R"({"key":36,"modifiers":11,"note":"x"})").get<KeyShortcut>(), shortcut(36, 11));
    // A number written with a fraction part is accepted when its value is whole; 36.5 below is
    // refused.
    EXPECT_EQ(nlohmann::json::parse(R"({"key":36.0,"modifiers":3})").get<KeyShortcut>(), shortcut(36, 3));

    // Out-of-range numbers must throw and not wrap: -1 and 4294967296 lie just outside 32 unsigned
    // bits, and 1e300 exceeds a 64-bit integer.
    for (const char* text :
         {R"({"key":36})", R"({"modifiers":3})", R"({"key":"36","modifiers":3})", R"({"key":36.5,"modifiers":3})",
          R"({"key":-1,"modifiers":3})", R"({"key":4294967296,"modifiers":3})", R"({"key":36,"modifiers":null})",
          R"({"key":36,"modifiers":1e300})", R"([36,3])"}) {
        EXPECT_THROW(nlohmann::json::parse(text).get<KeyShortcut>(), nlohmann::json::exception) << text;
    }
}

TEST(KeyShortcutTest, EqualityAndHashCoverBothFields) {
    // The first pair differs just in modifiers and the second just in key, so dropping either
    // field from the comparison fails here.
    EXPECT_NE(shortcut(126, 3), shortcut(126, 7));
    EXPECT_NE(shortcut(124, 3), shortcut(123, 3));
    EXPECT_EQ(std::hash<KeyShortcut>{}(shortcut(126, 7)), std::hash<KeyShortcut>{}(shortcut(126, 7)));
}

}  // namespace
}  // namespace pellucor
