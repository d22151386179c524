#include "layout/window_rules.h"

#include <ostream>

#include "layout/hash_mix.h"

namespace pellucor {
namespace {

struct RefusalInfo {
    std::string_view rawValue;
    std::string_view detail;
};

constexpr std::array<RefusalInfo, 6> kRefusals{{
    {"unknown", "The app didn\u2019t say what this window is"},
    {"notStandard", "Dialogs, sheets and panels stay where they are"},
    {"aboveNormalLevel", "Windows that float above the rest stay where they are"},
    {"cannotMove", "This window can\u2019t be moved"},
    {"minimized", "The window is minimised"},
    {"fullScreen", "The window is in full screen"},
}};

}  // namespace

WindowTraits WindowTraits::standard() {
    return {
        std::string(WindowRules::windowRole), std::string(WindowRules::standardSubrole), 0, true, true, false, false};
}

std::optional<SnapRefusal> SnapRefusal::fromRawValue(std::string_view text) {
    for (std::size_t i = 0; i < kRefusals.size(); ++i) {
        if (kRefusals[i].rawValue == text) return SnapRefusal(static_cast<Value>(i));
    }
    return std::nullopt;
}

std::string_view SnapRefusal::rawValue() const { return kRefusals[static_cast<std::size_t>(value_)].rawValue; }
std::string_view SnapRefusal::detail() const { return kRefusals[static_cast<std::size_t>(value_)].detail; }

std::ostream& operator<<(std::ostream& os, SnapRefusal refusal) { return os << refusal.rawValue(); }

std::optional<SnapRefusal> WindowRules::refusal(const WindowTraits& traits) {
    if (traits.isMinimized) return SnapRefusal::minimized;
    if (traits.isFullScreen) return SnapRefusal::fullScreen;
    if (!traits.role || !traits.subrole) return SnapRefusal::unknown;
    if (*traits.role != windowRole || *traits.subrole != standardSubrole) return SnapRefusal::notStandard;
    if (traits.level && *traits.level != 0) return SnapRefusal::aboveNormalLevel;
    // A window whose size is fixed can still be moved.
    if (!traits.positionSettable) return SnapRefusal::cannotMove;
    return std::nullopt;
}

}  // namespace pellucor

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
