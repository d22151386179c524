#pragma once

// Move and resize from anywhere: hold the chosen modifiers and drag inside a
// window, left button to move it, right button to resize it from the nearest
// corner. The gate decides, event by event, whether a gesture begins,
// continues or ends and whether the event is swallowed.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>

#include "layout/hash_mix.h"
#include "layout/key_shortcut.h"

namespace pellucor {

enum class PointerButton : std::uint8_t { left, right };
enum class PointerPhase : std::uint8_t { down, dragged, up };
enum class AnywhereKind : std::uint8_t { move, resize };

// Raw values are the case names.
std::string_view rawValue(PointerButton button);
std::string_view rawValue(PointerPhase phase);
std::string_view rawValue(AnywhereKind kind);

struct AnywhereSettings {
    bool isOn = true;
    KeyModifiers modifiers = standardModifiers();

    // Control and option.
    static KeyModifiers standardModifiers() { return KeyModifiers::control | KeyModifiers::option; }
    // The sets the settings offer, in order.
    static const std::array<KeyModifiers, 5>& choices();

    friend bool operator==(const AnywhereSettings&, const AnywhereSettings&) = default;
};

// What the gate reports to the engine.
struct AnywhereEvent {
    enum class Kind : std::uint8_t { began, moved, ended };
    Kind kind;
    // Set for `began` only.
    std::optional<AnywhereKind> gesture;
    std::optional<PointerButton> button;

    static AnywhereEvent began(AnywhereKind gesture, PointerButton button) { return {Kind::began, gesture, button}; }
    static AnywhereEvent moved() { return {Kind::moved, std::nullopt, std::nullopt}; }
    static AnywhereEvent ended() { return {Kind::ended, std::nullopt, std::nullopt}; }

    friend bool operator==(const AnywhereEvent&, const AnywhereEvent&) = default;
};

struct AnywhereGate {
    struct Gesture {
        AnywhereKind kind;
        PointerButton button;
        friend bool operator==(const Gesture&, const Gesture&) = default;
    };
    struct Outcome {
        // Swallowed: not passed on to the applications.
        bool consumed = false;
        std::optional<AnywhereEvent> event;
        friend bool operator==(const Outcome&, const Outcome&) = default;
    };

    explicit AnywhereGate(AnywhereSettings settings = {}) : settings(settings) {}

    // `hitTest` says whether a movable window is under the pointer; it is asked
    // only when a gesture could begin. Once a gesture runs, settings and
    // modifiers are no longer looked at: only the same button ends it.
    Outcome handle(PointerPhase phase, PointerButton button, KeyModifiers modifiers,
                   const std::function<bool()>& hitTest);
    void cancel() { active.reset(); }
    bool isActive() const { return active.has_value(); }

    AnywhereSettings settings;
    std::optional<Gesture> active;
};

}  // namespace pellucor

template <>
struct std::hash<pellucor::AnywhereSettings> {
    std::size_t operator()(const pellucor::AnywhereSettings& s) const noexcept {
        std::size_t seed = std::hash<bool>{}(s.isOn);
        pellucor::hashMix(seed, std::hash<pellucor::KeyModifiers>{}(s.modifiers));
        return seed;
    }
};
template <>
struct std::hash<pellucor::AnywhereEvent> {
    std::size_t operator()(const pellucor::AnywhereEvent& e) const noexcept {
        std::size_t seed = std::hash<int>{}(static_cast<int>(e.kind));
        if (e.gesture) pellucor::hashMix(seed, std::hash<int>{}(static_cast<int>(*e.gesture)));
        if (e.button) pellucor::hashMix(seed, std::hash<int>{}(static_cast<int>(*e.button)));
        return seed;
    }
};
