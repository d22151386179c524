/*
 * Feeds pointer events through a single optional gesture: an accepted press sets it, and later
 * events of the same button are swallowed and reported until a release, a second press or cancel
 * clears it.
 */
#include "layout/anywhere_gate.h"

namespace pellucor {

std::string_view rawValue(PointerButton button) { return button == PointerButton::left ? "left" : "right"; }

std::string_view rawValue(PointerPhase phase) {
    switch (phase) {
        case PointerPhase::down:
            return "down";
        case PointerPhase::dragged:
            return "dragged";
        case PointerPhase::up:
            break;
    }
    return "up";
}

std::string_view rawValue(AnywhereKind kind) { return kind == AnywhereKind::move ? "move" : "resize"; }

const std::array<KeyModifiers, 5>& AnywhereSettings::choices() {
    static constexpr std::array<KeyModifiers, 5> sets{KeyModifiers(3), KeyModifiers(9), KeyModifiers(10),
                                                      KeyModifiers(11), KeyModifiers(5)};
    return sets;
}

AnywhereGate::Outcome AnywhereGate::handle(PointerPhase phase, PointerButton button, KeyModifiers modifiers,
                                           const std::function<bool()>& hitTest) {
    if (active) {
        // The other button's events pass through to the applications and leave the gesture
        // running.
        if (active->button != button) return {};
        if (phase == PointerPhase::dragged) return {true, AnywhereEvent::moved()};
        // A release ends the gesture; so does a second press when the release was missed.
        active.reset();
        return {true, AnywhereEvent::ended()};
    }
    if (phase != PointerPhase::down) return {};
    // The match is exact, so an extra modifier prevents a start. An empty set is refused, as it
    // would otherwise match every plain press.
    if (!settings.isOn || settings.modifiers.isEmpty() || !(settings.modifiers == modifiers)) return {};
    // Asked last, after the cheaper checks; a missing hitTest counts as no window.
    if (!hitTest || !hitTest()) return {};
    const AnywhereKind kind = button == PointerButton::right ? AnywhereKind::resize : AnywhereKind::move;
    active = Gesture{kind, button};
    return {true, AnywhereEvent::began(kind, button)};
}

}  // namespace pellucor
