/*
 * Builds the list of displays by joining each platform screen with the display identifier in its
 * device description and the UUID of that identifier, and works out the proportions for drawing a
 * screen. The functions keep no state, so two lists can be compared to find what changed.
 */
#include "app/core/mosaq_display.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <variant>

namespace pellucor {

std::optional<std::uint32_t> screenDisplayID(const platform::Screen& screen) {
    auto it = screen.deviceDescription.find("NSScreenNumber");
    if (it == screen.deviceDescription.end()) return std::nullopt;
    if (const auto* whole = std::get_if<std::int64_t>(&it->second)) return static_cast<std::uint32_t>(*whole);
    if (const auto* real = std::get_if<double>(&it->second)) {
        // A number that does not fit the identifier is no identifier.
        if (!std::isfinite(*real) || *real < 0 || *real > std::numeric_limits<std::uint32_t>::max())
            return std::nullopt;
        return static_cast<std::uint32_t>(*real);
    }
    return std::nullopt;
}

std::optional<std::string> MosaqDisplay::uuidString(std::uint32_t displayID) {
    return platform::displayUUIDString(displayID);
}

std::vector<MosaqDisplay> MosaqDisplay::current() {
    const std::uint32_t mainID = platform::mainDisplayID();
    std::vector<MosaqDisplay> displays;
    for (const platform::Screen& screen : platform::Screen::screens()) {
        auto id = screenDisplayID(screen);
        // A screen without an identifier or a UUID is left out, because displays are told apart by
        // UUID.
        if (!id) continue;
        auto uuid = uuidString(*id);
        if (!uuid) continue;
        displays.push_back(MosaqDisplay{*uuid, *id, screen.localizedName, screen.frame, screen.visibleFrame,
                                        *id == mainID, platform::displayIsBuiltin(*id)});
    }
    return displays;
}

double screenAspect(const Rect& frame) {
    constexpr double fallback = 1.6;
    const double ratio = frame.width() / frame.height();
    // The negated comparisons also catch NaN, which fails every comparison. A height of 0 ends
    // here despite the division above, and 3840 by 1080, about 3.56, passes on to be clamped to 3.
    if (!(frame.height() > 0) || !std::isfinite(ratio) || !(ratio > 0)) return fallback;
    return std::clamp(ratio, 0.5, 3.0);
}

double firstDisplayAspect(const std::vector<MosaqDisplay>& displays) {
    return displays.empty() ? 1.6 : screenAspect(displays.front().frame);
}

}  // namespace pellucor
