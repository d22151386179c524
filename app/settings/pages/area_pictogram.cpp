/*
 * Draws a small screen in layers from back to front: the filled outline, the target place if the
 * choice has one, then the edge or corner marker on top. markerRect and targetRect compute plain
 * frames from the drawing's size, and body places them from the top left.
 */
#include "app/settings/pages/area_pictogram.h"

#include <algorithm>
#include <cmath>

#include "app/components/action_pictogram.h"
#include "kit/ui/house.h"

namespace pellucor {

using namespace platform::ui;

namespace {

// A compound is represented by its first action, since the drawing has room for one place only.
std::optional<WindowAction> targetAction(const SnapAreaChoice& choice) {
    if (auto action = choice.action()) return action;
    if (auto compound = choice.compound()) {
        const auto& actions = compound->actions();
        if (!actions.empty()) return actions.front();
    }
    return std::nullopt;
}

}  // namespace

Rect AreaPictogram::markerRect(SnapDirectional directional, double W, double H) {
    // x, y, width, height per directional, as functions of the drawing's size.
    struct Row {
        // Each value is a fixed number of points plus a multiple of the drawing's size. For
        // topRight at a width of 34, x is -7 + 1 × 34 = 27, so the 7 point square ends at the
        // right border.
        double x, xW, y, yH, w, wW, h, hH;
    };
    static constexpr Row rows[SnapDirectional::count] = {
        /* topLeft */ {0, 0, 0, 0, 7, 0, 7, 0},
        /* top */ {7, 0, 0, 0, -14, 1, 2.5, 0},
        /* topRight */ {-7, 1, 0, 0, 7, 0, 7, 0},
        /* left */ {0, 0, 4.2, 0, 2.5, 0, -8.4, 1},
        /* right */ {-2.5, 1, 4.2, 0, 2.5, 0, -8.4, 1},
        /* bottomLeft */ {0, 0, -7, 1, 7, 0, 7, 0},
        /* bottom */ {7, 0, -2.5, 1, -14, 1, 2.5, 0},
        /* bottomRight */ {-7, 1, -7, 1, 7, 0, 7, 0},
    };
    // The table is indexed by ordinal, so its rows must stay in the order of the directionals.
    const Row& r = rows[directional.ordinal()];
    // The top bar is W - 14 wide, 20 points at a width of 34; below 14 it would turn negative, so
    // it stops at 0.
    return Rect(r.x + r.xW * W, r.y + r.yH * H, std::max(0.0, r.w + r.wW * W), std::max(0.0, r.h + r.hH * H));
}

std::optional<Rect> AreaPictogram::targetRect(const SnapAreaChoice& choice, double aspect, double W, double H) {
    auto action = targetAction(choice);
    if (!action) return std::nullopt;
    const Rect u = pictogramRect(*action, aspect);
    // Leaves a margin of 2.5 points around the screen and 1 point between neighbours. At a width
    // of 34, a left half spans 2.5 to 16.5 and a right half 17.5 to 31.5.
    double w = u.width() * (W - 4) - 1, h = u.height() * (H - 4) - 1;
    // Keeps a narrow place visible, and a tiny drawing from giving a negative size.
    if (w <= 2) w = 2;
    if (h <= 2) h = 2;
    return Rect(u.minX() * (W - 4) + 2.5, u.minY() * (H - 4) + 2.5, w, h);
}

View AreaPictogram::body() const {
    // A width that is NaN, infinite or negative becomes 0 before other sizes are derived from it.
    const double W = std::isfinite(width) && width > 0 ? width : 0;
    const double H = pictogramHeight(W, aspect);
    const Shape screen = RoundedRectangle(0.11 * W);
    std::vector<View> layers{fill(screen, House::tileFill()).frame(W, H),
                             strokeBorder(screen, House::inkSecondary().opacity(0.45), 1).frame(W, H)};
    if (auto target = targetRect(choice, aspect, W, H))
        layers.push_back(fill(RoundedRectangle(1.5), House::accent().opacity(0.55))
                             .frame(target->width(), target->height())
                             .offset(target->minX(), target->minY()));
    const Rect marker = markerRect(directional, W, H);
    layers.push_back(fill(RoundedRectangle(directional.isCorner() ? 3 : 1.25), House::accent())
                         .frame(marker.width(), marker.height())
                         .offset(marker.minX(), marker.minY()));
    return ZStack(Alignment::topLeading(), std::move(layers)).frame(W, H).accessibilityHidden(true);
}

}  // namespace pellucor
