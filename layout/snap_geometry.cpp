/*
 * Answers questions about rectangles and screen lists without keeping any state. Screens are
 * passed around as indices into the caller's vector, so a result holds only for the same list in
 * the same order. The neighbour lookup first sorts those indices into reading order and then steps
 * through that order, not through the vector.
 */
#include "layout/snap_geometry.h"

namespace pellucor::SnapGeometry {

// Insets by the whole gap first, then gives half of it back on each shared edge, so that two
// neighbours end up one gap apart: with gap 10, a tile over 0 to 100 sharing its right edge ends
// at 95, and the next one starts at 105.
Rect applyGaps(const Rect& rect, GapDimension dimension, GapEdges sharedEdges, double gap) {
    const bool horizontal = dimension.contains(GapDimension::horizontal);
    const bool vertical = dimension.contains(GapDimension::vertical);
    Rect r = rect.insetBy(horizontal ? gap : 0, vertical ? gap : 0);
    if (r.isNull()) return r;
    const double h = gap * 0.5;
    if (horizontal) {
        if (sharedEdges.contains(GapEdges::left)) {
            r.origin.x -= h;
            r.size.width += h;
        }
        if (sharedEdges.contains(GapEdges::right)) r.size.width += h;
    }
    if (vertical) {
        if (sharedEdges.contains(GapEdges::bottom)) {
            r.origin.y -= h;
            r.size.height += h;
        }
        if (sharedEdges.contains(GapEdges::top)) r.size.height += h;
    }
    return r;
}

int screenIndex(const Rect& containing, const std::vector<SnapScreen>& in) {
    int best = 0;
    double bestShare = 0;
    const double area = containing.width() * containing.height();
    for (int i = 0; i < static_cast<int>(in.size()); ++i) {
        const Rect& frame = in[i].frame;
        if (frame.contains(containing)) return i;
        const Rect common = containing.intersection(frame);
        // An empty rectangle has no area to divide by, so only full containment can choose a
        // screen for it.
        if (common.isNull() || area <= 0) continue;
        const double share = (common.width() * common.height()) / area;
        if (share > bestShare) {
            best = i;
            bestShare = share;
        }
    }
    return best;
}

std::optional<int> screenIndex(const Point& at, const std::vector<SnapScreen>& in) {
    for (int i = 0; i < static_cast<int>(in.size()); ++i) {
        if (in[i].frame.containsInclusive(at)) return i;
    }
    return std::nullopt;
}

std::vector<int> ordered(const std::vector<SnapScreen>& screens) {
    auto before = [&](int a, int b) {
        const Rect& fa = screens[a].frame;
        const Rect& fb = screens[b].frame;
        // y grows upward, so here a lies wholly above b. Screens that overlap in height count as
        // one row and go by x.
        if (fa.minY() >= fb.maxY()) return true;
        if (fb.minY() >= fa.maxY()) return false;
        return fa.minX() < fb.minX();
    };
    // An insertion sort: stable, and safe even when odd frames (overlapping
    // or without height) make the rule inconsistent, which would leave the
    // standard sorts with undefined behaviour.
    std::vector<int> order;
    order.reserve(screens.size());
    for (int i = 0; i < static_cast<int>(screens.size()); ++i) {
        order.push_back(i);
        for (std::size_t j = order.size() - 1; j > 0 && before(order[j], order[j - 1]); --j) {
            std::swap(order[j], order[j - 1]);
        }
    }
    return order;
}

std::optional<Adjacent> adjacent(int to, const std::vector<SnapScreen>& in) {
    const int n = static_cast<int>(in.size());
    if (n < 2) return std::nullopt;
    if (n == 2) {
        const int other = to == 0 ? 1 : 0;
        return Adjacent{other, other};
    }
    const std::vector<int> order = ordered(in);
    for (int p = 0; p < n; ++p) {
        if (order[p] != to) continue;
        // Adding n before the modulo keeps the index from going negative at p = 0: for the order
        // 2, 0, 1, screen 2 gets previous 1 and next 0.
        return Adjacent{order[(p + n - 1) % n], order[(p + 1) % n]};
    }
    return std::nullopt;
}

}  // namespace pellucor::SnapGeometry
