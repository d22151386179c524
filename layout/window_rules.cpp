/*
 * Decides whether a window may be snapped and words the reason when it may not. refusal checks one
 * window's traits in a fixed order, and detail looks up the sentence for the result in a table
 * whose rows must follow SnapRefusalCase.
 */
#include "layout/window_rules.h"

#include <ostream>

#include "layout/hash_mix.h"

namespace pellucor {
namespace {

// Indexed by ordinal.
constexpr std::array<std::string_view, SnapRefusal::rawValues.size()> kDetails{
    "The app didn\u2019t say what this window is",
    "Dialogs, sheets and panels stay where they are",
    "Windows that float above the rest stay where they are",
    "This window can\u2019t be moved",
    "The window is minimised",
    "The window is in full screen",
};

}  // namespace

WindowTraits WindowTraits::standard() {
    return {
        std::string(WindowRules::windowRole), std::string(WindowRules::standardSubrole), 0, true, true, false, false};
}

std::string_view SnapRefusal::detail() const { return kDetails[ordinal()]; }

// The order picks the reason reported: a minimised dialog gives minimized, not notStandard.
std::optional<SnapRefusal> WindowRules::refusal(const WindowTraits& traits) {
    if (traits.isMinimized) return SnapRefusal::minimized;
    if (traits.isFullScreen) return SnapRefusal::fullScreen;
    if (!traits.role || !traits.subrole) return SnapRefusal::unknown;
    if (*traits.role != windowRole || *traits.subrole != standardSubrole) return SnapRefusal::notStandard;
    // An absent level passes, so a window the window server does not list is not refused for it.
    if (traits.level && *traits.level != 0) return SnapRefusal::aboveNormalLevel;
    // A window whose size is fixed can still be moved.
    if (!traits.positionSettable) return SnapRefusal::cannotMove;
    return std::nullopt;
}

}  // namespace pellucor

// Covers the same seven fields as the defaulted operator==.
std::size_t std::hash<pellucor::WindowTraits>::operator()(const pellucor::WindowTraits& t) const noexcept {
    std::size_t h = 0;
    pellucor::hashMix(h, t.role);
    pellucor::hashMix(h, t.subrole);
    pellucor::hashMix(h, t.level);
    pellucor::hashMix(h, t.positionSettable);
    pellucor::hashMix(h, t.sizeSettable);
    pellucor::hashMix(h, t.isMinimized);
    pellucor::hashMix(h, t.isFullScreen);
    return h;
}
