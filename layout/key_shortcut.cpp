/*
 * Turns shortcuts into display text and JSON, and decides which ones are acceptable. Two constant
 * tables drive the text: one lists the modifiers, the other maps key codes to names through a
 * lookup map built on first use. KeyShortcut joins the results of its two parts, both for text and
 * for JSON, where a bad part makes the whole read throw.
 */
#include "layout/key_shortcut.h"

#include <array>
#include <ostream>
#include <unordered_map>
#include <utility>

#include <nlohmann/json.hpp>

#include "layout/json_integer.h"
#include "layout/stored_json.h"

namespace pellucor {
namespace {

struct ModifierInfo {
    KeyModifiers member;
    std::string_view glyph;
    std::string_view name;
};

// The order of the entries is the order in which glyphs(), glyphList() and names() produce their
// output.
constexpr std::array<ModifierInfo, 4> kModifiers{{
    {KeyModifiers::control, "\u2303", "Control"},
    {KeyModifiers::option, "\u2325", "Option"},
    {KeyModifiers::shift, "\u21E7", "Shift"},
    {KeyModifiers::command, "\u2318", "Command"},
}};

// Names are for display and cannot be turned back into codes: 29 and 82 both read "0". The array
// size must equal the number of entries, because a spare slot would be a key 0 with an empty name.
constexpr std::array<std::pair<std::uint32_t, std::string_view>, 98> kKeyNames{{
    // Letters
    {0, "A"},
    {1, "S"},
    {2, "D"},
    {3, "F"},
    {4, "H"},
    {5, "G"},
    {6, "Z"},
    {7, "X"},
    {8, "C"},
    {9, "V"},
    {11, "B"},
    {12, "Q"},
    {13, "W"},
    {14, "E"},
    {15, "R"},
    {16, "Y"},
    {17, "T"},
    {31, "O"},
    {32, "U"},
    {34, "I"},
    {35, "P"},
    {37, "L"},
    {38, "J"},
    {40, "K"},
    {45, "N"},
    {46, "M"},
    // Digits of the main block
    {18, "1"},
    {19, "2"},
    {20, "3"},
    {21, "4"},
    {23, "5"},
    {22, "6"},
    {26, "7"},
    {28, "8"},
    {25, "9"},
    {29, "0"},
    // Punctuation; the main minus is the minus sign, unlike the keypad's
    {24, "="},
    {27, "\u2212"},
    {30, "]"},
    {33, "["},
    {39, "'"},
    {41, ";"},
    {42, "\\"},
    {43, ","},
    {44, "/"},
    {47, "."},
    {50, "`"},
    // Special keys
    {36, "\u21A9"},
    {48, "\u21E5"},
    {49, "Space"},
    {51, "\u232B"},
    {53, "\u238B"},
    {117, "\u2326"},
    {115, "\u2196"},
    {119, "\u2198"},
    {116, "\u21DE"},
    {121, "\u21DF"},
    {123, "\u2190"},
    {124, "\u2192"},
    {125, "\u2193"},
    {126, "\u2191"},
    // Function keys
    {122, "F1"},
    {120, "F2"},
    {99, "F3"},
    {118, "F4"},
    {96, "F5"},
    {97, "F6"},
    {98, "F7"},
    {100, "F8"},
    {101, "F9"},
    {109, "F10"},
    {103, "F11"},
    {111, "F12"},
    {105, "F13"},
    {107, "F14"},
    {113, "F15"},
    {106, "F16"},
    {64, "F17"},
    {79, "F18"},
    {80, "F19"},
    {90, "F20"},
    // Keypad
    {82, "0"},
    {83, "1"},
    {84, "2"},
    {85, "3"},
    {86, "4"},
    {87, "5"},
    {88, "6"},
    {89, "7"},
    {91, "8"},
    {92, "9"},
    {65, "."},
    {67, "*"},
    {69, "+"},
    {75, "/"},
    {76, "\u2324"},
    {78, "-"},
    {81, "="},
}};

// The codes named F1 to F20 above, in that order. A function key added to one table must be added
// to the other, or it would have a name but not count as a function key in isValid().
constexpr std::array<std::uint32_t, 20> kFunctionKeys{122, 120, 99,  118, 96,  97,  98, 100, 101, 109,
                                                      103, 111, 105, 107, 113, 106, 64, 79,  80,  90};

const std::unordered_map<std::uint32_t, std::string_view>& keyNames() {
    // Built once; static initialisation is thread-safe.
    static const std::unordered_map<std::uint32_t, std::string_view> table(kKeyNames.begin(), kKeyNames.end());
    return table;
}

}  // namespace

// Walks the table and not the bits, so a bit without an entry adds nothing to the text.
std::string KeyModifiers::glyphs() const {
    std::string out;
    for (const auto& m : kModifiers) {
        if (contains(m.member)) out += m.glyph;
    }
    return out;
}

std::vector<std::string> KeyModifiers::glyphList() const {
    std::vector<std::string> out;
    for (const auto& m : kModifiers) {
        if (contains(m.member)) out.emplace_back(m.glyph);
    }
    return out;
}

std::string KeyModifiers::names() const {
    std::string out;
    for (const auto& m : kModifiers) {
        if (!contains(m.member)) continue;
        // The separator goes in only once something precedes it, so raw value 5 gives
        // "Control-Shift" and an empty set gives an empty string.
        if (!out.empty()) out += '-';
        out += m.name;
    }
    return out;
}

std::string KeyCode::name() const {
    const auto& table = keyNames();
    if (auto it = table.find(raw_); it != table.end()) return std::string(it->second);
    // Code 10 has no entry, for example, and reads "#10".
    return "#" + std::to_string(raw_);
}

bool KeyCode::isFunctionKey() const {
    for (std::uint32_t code : kFunctionKeys) {
        if (code == raw_) return true;
    }
    return false;
}

std::string KeyShortcut::text() const { return modifiers.glyphs() + key.name(); }

std::vector<std::string> KeyShortcut::caps() const {
    auto out = modifiers.glyphList();
    out.push_back(key.name());
    return out;
}

bool KeyShortcut::isValid() const {
    // Clearing the shift bit leaves whatever else is held: raw 4 (shift) becomes 0 and needs a
    // function key, while raw 5 (control and shift) becomes 1 and passes with any key.
    return (modifiers.rawValue() & ~KeyModifiers::shift.rawValue()) != 0 || key.isFunctionKey();
}

std::ostream& operator<<(std::ostream& os, const KeyShortcut& shortcut) { return os << shortcut.text(); }

void to_json(nlohmann::json& j, const KeyModifiers& modifiers) { j = modifiers.rawValue(); }
void from_json(const nlohmann::json& j, KeyModifiers& modifiers) {
    // Read as a signed 64-bit number, the type of the raw value, so bits without a name survive a
    // round trip through JSON.
    modifiers = KeyModifiers::fromRaw(exactIntegerFromJson<std::int64_t>(j, "modifiers"));
}

void to_json(nlohmann::json& j, const KeyCode& key) { j = key.rawValue(); }
// The unsigned target makes a negative code, or one above 4294967295, throw instead of wrapping to
// another key.
void from_json(const nlohmann::json& j, KeyCode& key) { key = KeyCode(exactIntegerFromJson<std::uint32_t>(j, "key")); }

void to_json(nlohmann::json& j, const KeyShortcut& shortcut) {
    j = nlohmann::json{{"key", shortcut.key}, {"modifiers", shortcut.modifiers}};
}

std::optional<KeyShortcut> KeyShortcut::fromJson(const nlohmann::json& j) { return readJson<KeyShortcut>(j); }

void from_json(const nlohmann::json& j, KeyShortcut& shortcut) {
    // at() throws for a missing key; extra keys are ignored.
    shortcut.key = j.at("key").get<KeyCode>();
    // If this throws, the key has already been replaced, so the shortcut is then a mix of old and
    // new.
    shortcut.modifiers = j.at("modifiers").get<KeyModifiers>();
}

}  // namespace pellucor
