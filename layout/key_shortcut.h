#pragma once

// A keyboard shortcut: a virtual key code (ANSI key positions) with a set of
// modifier keys, and the fixed display names of the keys.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "layout/hash_mix.h"
#include "layout/option_set.h"

namespace pellucor {

// Unnamed bits are carried along and take part in equality.
class KeyModifiers : public OptionSet<KeyModifiers, std::int64_t> {
  public:
    using OptionSet::OptionSet;
    static const KeyModifiers control;
    static const KeyModifiers option;
    static const KeyModifiers shift;
    static const KeyModifiers command;

    // Glyphs of the members present, in the order control, option, shift, command.
    std::string glyphs() const;
    std::vector<std::string> glyphList() const;
    // Names of the members present joined by "-", e.g. "Control-Option".
    std::string names() const;
};
inline constexpr KeyModifiers KeyModifiers::control{1};
inline constexpr KeyModifiers KeyModifiers::option{2};
inline constexpr KeyModifiers KeyModifiers::shift{4};
inline constexpr KeyModifiers KeyModifiers::command{8};

class KeyCode {
  public:
    constexpr KeyCode() = default;
    constexpr explicit KeyCode(std::uint32_t rawValue) : raw_(rawValue) {}
    constexpr std::uint32_t rawValue() const { return raw_; }

    // The fixed display name; "#" and the decimal code for a key with none.
    std::string name() const;
    bool isFunctionKey() const;

    // The keys the system itself uses.
    static const KeyCode a, s, d, f, h, g, z, x, c, v, b, q, w, e, r, y, t, o, u, i, p, l, j, k, n, m;
    static const KeyCode equals, minus, returnKey, deleteKey, leftArrow, rightArrow, downArrow, upArrow, escape, space;

    friend constexpr bool operator==(KeyCode, KeyCode) = default;

  private:
    std::uint32_t raw_ = 0;
};
inline constexpr KeyCode KeyCode::a{0}, KeyCode::s{1}, KeyCode::d{2}, KeyCode::f{3}, KeyCode::h{4}, KeyCode::g{5},
    KeyCode::z{6}, KeyCode::x{7}, KeyCode::c{8}, KeyCode::v{9}, KeyCode::b{11}, KeyCode::q{12}, KeyCode::w{13},
    KeyCode::e{14}, KeyCode::r{15}, KeyCode::y{16}, KeyCode::t{17}, KeyCode::o{31}, KeyCode::u{32}, KeyCode::i{34},
    KeyCode::p{35}, KeyCode::l{37}, KeyCode::j{38}, KeyCode::k{40}, KeyCode::n{45}, KeyCode::m{46};
inline constexpr KeyCode KeyCode::equals{24}, KeyCode::minus{27}, KeyCode::returnKey{36}, KeyCode::deleteKey{51},
    KeyCode::leftArrow{123}, KeyCode::rightArrow{124}, KeyCode::downArrow{125}, KeyCode::upArrow{126},
    KeyCode::escape{53}, KeyCode::space{49};

struct KeyShortcut {
    KeyCode key;
    KeyModifiers modifiers;

    // Modifier glyphs followed directly by the key name, e.g. "⌃⌥←".
    std::string text() const;
    std::string description() const { return text(); }
    // One entry per modifier glyph, then the key name.
    std::vector<std::string> caps() const;
    // A shortcut needs a modifier other than shift, unless it is on a function key.
    bool isValid() const;

    // Reading never throws: a value that does not read gives nothing.
    static std::optional<KeyShortcut> fromJson(const nlohmann::json& j);

    friend bool operator==(const KeyShortcut&, const KeyShortcut&) = default;
};

std::ostream& operator<<(std::ostream& os, const KeyShortcut& shortcut);

// JSON: modifiers and key codes are numbers; a shortcut is {"key": …, "modifiers": …}.
// Missing keys, values of another type or out of range fail the enclosing
// document: the readers throw for nlohmann, so read through fromJson.
void to_json(nlohmann::json& j, const KeyModifiers& modifiers);
void from_json(const nlohmann::json& j, KeyModifiers& modifiers);
void to_json(nlohmann::json& j, const KeyCode& key);
void from_json(const nlohmann::json& j, KeyCode& key);
void to_json(nlohmann::json& j, const KeyShortcut& shortcut);
void from_json(const nlohmann::json& j, KeyShortcut& shortcut);

}  // namespace pellucor

template <>
struct std::hash<pellucor::KeyCode> {
    std::size_t operator()(pellucor::KeyCode key) const noexcept { return std::hash<std::uint32_t>{}(key.rawValue()); }
};

template <>
struct std::hash<pellucor::KeyModifiers> {
    std::size_t operator()(pellucor::KeyModifiers m) const noexcept { return std::hash<std::int64_t>{}(m.rawValue()); }
};

template <>
struct std::hash<pellucor::KeyShortcut> {
    std::size_t operator()(const pellucor::KeyShortcut& s) const noexcept {
        std::size_t h = std::hash<pellucor::KeyCode>{}(s.key);
        pellucor::hashMix(h, s.modifiers);
        return h;
    }
};
