/*
 * Turns text such as ctrl+opt+left into a key code and a mask of Carbon modifier bits, and turns
 * such a mask into event flags. Text is lowercased and cut at each plus sign, and every piece is
 * looked up by name. One modifier table serves both parsers and the flag conversion, so a modifier
 * added there reaches all three; keys have a table of their own. Parsing stops at the first fault
 * and returns a message for it.
 */
#include "app/program/script/key_combination.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>

#include "platform/desktop/hot_key_service.h"
#include "platform/desktop/window_list.h"

namespace pellucor {

namespace {

// One row per spelling, so several rows carry the same bit and flag. Rows that share a bit must
// share the flag too.
struct ModifierName {
    std::string_view name;
    std::uint32_t bit;  // Carbon's
    unsigned eventFlag;
};

using Event = platform::DesktopEvent;
constexpr ModifierName modifierNames[] = {
    {"ctrl", platform::controlKey, Event::controlFlag}, {"control", platform::controlKey, Event::controlFlag},
    {"⌃", platform::controlKey, Event::controlFlag},    {"opt", platform::optionKey, Event::optionFlag},
    {"option", platform::optionKey, Event::optionFlag}, {"alt", platform::optionKey, Event::optionFlag},
    {"⌥", platform::optionKey, Event::optionFlag},      {"shift", platform::shiftKey, Event::shiftFlag},
    {"⇧", platform::shiftKey, Event::shiftFlag},        {"cmd", platform::cmdKey, Event::commandFlag},
    {"command", platform::cmdKey, Event::commandFlag},  {"⌘", platform::cmdKey, Event::commandFlag},
};

// Compares exactly, so callers pass lowercased text. No match is not yet an error for a full
// combination, where the piece may still be a key.
std::optional<std::uint32_t> modifierBit(std::string_view part) {
    for (const auto& modifier : modifierNames)
        if (modifier.name == part) return modifier.bit;
    return std::nullopt;
}

std::string lowercased(std::string_view text) {
    std::string lowered(text);
    // Works byte by byte. In the C locale only ASCII letters change, so the UTF-8 bytes of symbols
    // such as ⌘ come through intact.
    std::transform(lowered.begin(), lowered.end(), lowered.begin(), [](unsigned char c) { return std::tolower(c); });
    return lowered;
}

// Built on the first call and shared from then on. The transparent comparison lets a string_view
// be looked up without making a string. The values are the Mac's virtual key codes, which follow
// key positions and not the alphabet; some keys have two names, as return and enter.
const std::map<std::string, std::uint32_t, std::less<>>& keyCodes() {
    static const std::map<std::string, std::uint32_t, std::less<>> codes = [] {
        std::map<std::string, std::uint32_t, std::less<>> m = {
            {"a", 0},        {"s", 1},          {"d", 2},
            {"f", 3},        {"h", 4},          {"g", 5},
            {"z", 6},        {"x", 7},          {"c", 8},
            {"v", 9},        {"b", 11},         {"q", 12},
            {"w", 13},       {"e", 14},         {"r", 15},
            {"y", 16},       {"t", 17},         {"1", 18},
            {"2", 19},       {"3", 20},         {"4", 21},
            {"6", 22},       {"5", 23},         {"=", 24},
            {"9", 25},       {"7", 26},         {"-", 27},
            {"8", 28},       {"0", 29},         {"]", 30},
            {"o", 31},       {"u", 32},         {"[", 33},
            {"i", 34},       {"p", 35},         {"return", 36},
            {"enter", 36},   {"l", 37},         {"j", 38},
            {"'", 39},       {"k", 40},         {";", 41},
            {"\\", 42},      {",", 43},         {"/", 44},
            {"n", 45},       {"m", 46},         {".", 47},
            {"tab", 48},     {"space", 49},     {"`", 50},
            {"delete", 51},  {"escape", 53},    {"esc", 53},
            {"left", 123},   {"right", 124},    {"down", 125},
            {"up", 126},     {"home", 115},     {"end", 119},
            {"pageup", 116}, {"pagedown", 121}, {"forwarddelete", 117},
        };
        // Listed in order from f1 to f20, since the codes follow no sequence: f[0] is 122 for f1,
        // and f[4] is 96 for f5.
        const std::uint32_t f[] = {122, 120, 99,  118, 96,  97,  98, 100, 101, 109,
                                   103, 111, 105, 107, 113, 106, 64, 79,  80,  90};
        for (int i = 0; i < 20; ++i)
            m["f" + std::to_string(i + 1)] = f[i];
        return m;
    }();
    return codes;
}

}  // namespace

// For "cmd+shift+f5" the first two pieces set their bits, the third sets the key to 96, and the
// loop ends as no plus is left.
platform::Result<KeyCombination, std::string> KeyCombination::parse(std::string_view text) {
    // The pieces are views into this string, so it has to live as long as the loop.
    const std::string rest = lowercased(text);
    const std::string unknown = "unknown key combination '" + std::string(text) + "'";
    KeyCombination combination;
    // Optional because 0 is a real key code, that of "a", and cannot stand for no key yet.
    std::optional<std::uint32_t> key;
    std::size_t start = 0;
    while (true) {
        // A "+" right after another separator, or at the end, is the plus
        // key's place; we have none, so it is an error like any unknown part.
        const std::size_t plus = rest.find('+', start);
        const std::string_view part =
            std::string_view(rest).substr(start, plus == std::string::npos ? plus : plus - start);
        if (part.empty()) return platform::fail(unknown);
        // Tested before the piece is looked up, so "a+ctrl" and "a+b" both fail here: the key has
        // to come last.
        if (key) return platform::fail("'" + std::string(text) + "' goes on after its key");
        if (auto bit = modifierBit(part)) {
            // Compares bits and not names, so "ctrl+control+a" is caught as a repeat.
            if (combination.modifiers & *bit)
                return platform::fail("'" + std::string(text) + "' names a modifier twice");
            combination.modifiers |= *bit;
        } else if (auto code = keyCodes().find(part); code != keyCodes().end()) {
            key = code->second;
        } else {
            return platform::fail(unknown);
        }
        if (plus == std::string::npos) break;
        start = plus + 1;
    }
    // Modifiers alone, as "ctrl+opt", end the loop without a key.
    if (!key) return platform::fail("'" + std::string(text) + "' has no key");
    combination.keyCode = *key;
    return combination;
}

platform::Result<std::uint32_t, std::string> KeyCombination::parseModifiers(std::string_view text) {
    std::uint32_t modifiers = 0;
    std::size_t start = 0;
    // The bound is inclusive so that an empty last name is still read and refused. For "ctrl+" the
    // second round starts at 5, the text's length, and finds an empty name; empty text fails the
    // same way. After a proper last name, start is one past the length and the loop ends.
    while (start <= text.size()) {
        // With no plus left, find gives npos, which is cut down to the text's length.
        const auto end = std::min(text.find('+', start), text.size());
        const std::string name = lowercased(text.substr(start, end - start));
        const auto bit = modifierBit(name);
        if (!bit) return platform::fail("'" + name + "' is not a modifier key (ctrl, opt, shift, cmd)");
        if (modifiers & *bit) return platform::fail("'" + name + "' is named twice");
        modifiers |= *bit;
        start = end + 1;
    }
    return modifiers;
}

unsigned KeyCombination::eventFlags(std::uint32_t modifiers) {
    unsigned flags = 0;
    // Spellings that share a bit set the same flag again, which changes nothing. Bits without a
    // row in the table are dropped.
    for (const auto& modifier : modifierNames)
        if (modifiers & modifier.bit) flags |= modifier.eventFlag;
    return flags;
}

}  // namespace pellucor
