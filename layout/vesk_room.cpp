/*
 * Turns a list of bar windows into at most one strip per display. strips drops the windows that
 * cannot count as a visible bar, asks placement which display and edge each remaining one sits on,
 * and keeps the deepest strip per display, with reserved as the upper limit. placement tests
 * candidate edges through fits, display by display. Nothing is kept between calls.
 */
#include "layout/vesk_room.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "layout/hash_mix.h"

namespace pellucor {
namespace {

using Edge = VeskStrip::Edge;

// Besides the edge itself, the window's midpoint must lie within the screen's span along that
// edge; otherwise a bar on a neighbouring display whose edge lines up would match too. With a
// screen from y 0, a window at minY 2 still fits and one at minY 3 does not.
bool fits(const Rect& window, const Rect& screen, Edge edge) {
    const double tolerance = VeskRoom::edgeTolerance;
    switch (edge) {
        case Edge::bottom:
            return std::fabs(window.minY() - screen.minY()) <= tolerance && window.midX() >= screen.minX() &&
                   window.midX() <= screen.maxX();
        case Edge::left:
            return std::fabs(window.minX() - screen.minX()) <= tolerance && window.midY() >= screen.minY() &&
                   window.midY() <= screen.maxY();
        case Edge::right:
            return std::fabs(window.maxX() - screen.maxX()) <= tolerance && window.midY() >= screen.minY() &&
                   window.midY() <= screen.maxY();
    }
    return false;
}

}  // namespace

// An icon size of 64 gives 92; a missing or non-finite one gives 48 + 28 = 76.
double VeskBarSettings::reserved() const {
    // A stored icon size that is no number is treated as none.
    const double icons = iconSize && std::isfinite(*iconSize) ? *iconSize : standardIconSize;
    return icons + barMargin;
}

std::optional<VeskPlacement> VeskRoom::placement(const Rect& bounds, const std::vector<Rect>& screens,
                                                 std::optional<Edge> preferred) {
    // A bar at least as wide as high lies along the bottom; an upright one
    // on a side, the preferred side tried first.
    std::array<Edge, 2> candidates{Edge::left, Edge::right};
    std::size_t count = 2;
    if (bounds.width() >= bounds.height()) {
        candidates[0] = Edge::bottom;
        count = 1;
    } else if (preferred == Edge::right) {
        candidates = {Edge::right, Edge::left};
    }
    // Displays are tried in list order with both candidate sides each, so an earlier display wins
    // over the preferred side on a later one.
    for (std::size_t i = 0; i < screens.size(); ++i) {
        for (std::size_t c = 0; c < count; ++c) {
            if (fits(bounds, screens[i], candidates[c])) return VeskPlacement{static_cast<int>(i), candidates[c]};
        }
    }
    return std::nullopt;
}

std::map<int, VeskStrip> VeskRoom::strips(const std::vector<VeskBarWindow>& windows, const std::vector<Rect>& screens,
                                          const VeskBarSettings& settings, std::int64_t barLevel) {
    std::map<int, VeskStrip> result;
    if (settings.autohide || windows.empty()) return result;
    const double cap = settings.reserved();
    for (const VeskBarWindow& window : windows) {
        // Written as a negated comparison so that an alpha that is NaN is skipped as well.
        if (window.level != barLevel || !(window.alpha > 0.01)) continue;
        if (!(window.bounds.width() > 1) || !(window.bounds.height() > 1)) continue;
        const auto place = placement(window.bounds, screens, settings.edge);
        if (!place) continue;
        const double thickness = place->edge == Edge::bottom ? window.bounds.height() : window.bounds.width();
        // With a cap of 76, a bar 120 thick yields 76 and one 60.4 thick yields 60.
        const double inset = std::round(std::min(thickness, cap));
        auto it = result.find(place->screenIndex);
        // On an equal inset the earlier window's strip stays.
        if (it == result.end()) {
            result.emplace(place->screenIndex, VeskStrip{place->edge, inset});
        } else if (it->second.inset < inset) {
            it->second = VeskStrip{place->edge, inset};
        }
    }
    return result;
}

}  // namespace pellucor

// Mixes the same three properties that operator== compares. The rectangle is standardized first,
// so a rectangle written with a negative width hashes like its positive twin.
std::size_t std::hash<pellucor::VeskBarWindow>::operator()(const pellucor::VeskBarWindow& window) const noexcept {
    const pellucor::Rect r = window.bounds.standardized();
    std::size_t h = 0;
    for (double v : {r.origin.x, r.origin.y, r.size.width, r.size.height})
        pellucor::hashMix(h, v);
    pellucor::hashMix(h, window.level);
    pellucor::hashMix(h, window.alpha);
    return h;
}
