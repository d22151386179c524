#include "layout/snap_calculator.h"

#include <algorithm>
#include <cmath>

#include "layout/snap_geometry.h"

namespace pellucor::SnapCalculator {
namespace {

using A = WindowAction;
using S = SubAction;

// The usable frame an action works in, read once.
struct Frame {
    double x0, x1, y0, y1, W, H;
    bool landscape;

    explicit Frame(const Rect& u)
        : x0(u.minX()), x1(u.maxX()), y0(u.minY()), y1(u.maxY()), W(u.width()), H(u.height()), landscape(W > H) {}
};

struct Rule {
    Rect rect;
    std::optional<SubAction> subAction;
};

bool isAny(std::optional<SubAction> sub, std::initializer_list<SubAction::Value> values) {
    if (!sub) return false;
    return std::find(values.begin(), values.end(), sub->value()) != values.end();
}

int modulo3(int count) { return ((count % 3) + 3) % 3; }

// --- Halves and corners ------------------------------------------------------

Rect sideHalf(const Rect& u, bool left, double share) {
    const double w = std::floor(u.width() * share);
    return Rect(left ? u.minX() : u.maxX() - w, u.minY(), w, u.height());
}

Rule centreHalf(const Frame& f, bool landscape, double s) {
    if (landscape) {
        const double w = std::round(f.W * s);
        return {Rect(f.x0 + std::round((f.W - w) * 0.5), f.y0, w, f.H), S::centerVerticalHalf};
    }
    const double h = std::round(f.H * s);
    return {Rect(f.x0, f.y0 + std::round((f.H - h) * 0.5), f.W, h), S::centerHorizontalHalf};
}

// --- Thirds --------------------------------------------------------------------

enum class Third { first, centre, last, firstTwo, lastTwo, centreTwo };

Rule third(Third which, const Frame& f) {
    if (f.landscape) {
        const double t = std::floor(f.W / 3);
        const double d = std::floor((f.W + f.W) / 3);
        switch (which) {
            case Third::first:
                return {Rect(f.x0, f.y0, t, f.H), S::leftThird};
            case Third::centre:
                return {Rect(f.x0 + t, f.y0, f.W / 3, f.H), S::centerVerticalThird};
            case Third::last:
                return {Rect(f.x1 - t, f.y0, t, f.H), S::rightThird};
            case Third::firstTwo:
                return {Rect(f.x0, f.y0, d, f.H), S::leftTwoThirds};
            case Third::lastTwo:
                return {Rect(f.x1 - d, f.y0, d, f.H), S::rightTwoThirds};
            case Third::centreTwo:
                return {Rect(f.x0 + t * 0.5, f.y0, (f.W / 3) * 2, f.H), S::centerVerticalThird};
        }
    }
    const double t = std::floor(f.H / 3);
    const double d = std::floor((f.H + f.H) / 3);
    switch (which) {
        case Third::first:
            return {Rect(f.x0, f.y1 - t, f.W, t), S::topThird};
        case Third::centre:
            return {Rect(f.x0, f.y0 + t, f.W, f.H / 3), S::centerHorizontalThird};
        case Third::last:
            return {Rect(f.x0, f.y0, f.W, t), S::bottomThird};
        case Third::firstTwo:
            return {Rect(f.x0, f.y1 - d, f.W, d), S::topTwoThirds};
        case Third::lastTwo:
            return {Rect(f.x0, f.y0, f.W, d), S::bottomTwoThirds};
        case Third::centreTwo:
            break;
    }
    return {Rect(f.x0, f.y0 + t * 0.5, f.W, (f.H / 3) * 2), S::centerHorizontalThird};
}

// --- Fourths -------------------------------------------------------------------

enum class Fourth { first, second, third, last, firstThree, lastThree, centreThree };

// `landscape` is passed apart from the frame: some repeats keep the form of
// the last sub-action whatever the frame's orientation is now.
Rule fourth(Fourth which, const Frame& f, bool landscape) {
    if (landscape) {
        const double q = std::floor(f.W * 0.25);
        const double t = std::floor(f.W * 3 * 0.25);
        switch (which) {
            case Fourth::first:
                return {Rect(f.x0, f.y0, q, f.H), S::leftFourth};
            case Fourth::second:
                return {Rect(f.x0 + q, f.y0, q, f.H), S::centerLeftFourth};
            case Fourth::third:
                return {Rect(f.x0 + 2 * q, f.y0, q, f.H), S::centerRightFourth};
            case Fourth::last:
                return {Rect(f.x1 - q, f.y0, q, f.H), S::rightFourth};
            case Fourth::firstThree:
                return {Rect(f.x0, f.y0, t, f.H), S::leftThreeFourths};
            case Fourth::lastThree:
                return {Rect(f.x1 - t, f.y0, t, f.H), S::rightThreeFourths};
            case Fourth::centreThree:
                return {Rect(f.x0 + q * 0.5, f.y0, f.W * 0.25 * 3, f.H), S::centerVerticalThreeFourths};
        }
    }
    const double q = std::floor(f.H * 0.25);
    const double t = std::floor(f.H * 3 * 0.25);
    switch (which) {
        case Fourth::first:
            return {Rect(f.x0, f.y1 - q, f.W, q), S::topFourth};
        case Fourth::second:
            return {Rect(f.x0, f.y1 - 2 * q, f.W, q), S::centerTopFourth};
        case Fourth::third:
            return {Rect(f.x0, f.y1 - 3 * q, f.W, q), S::centerBottomFourth};
        case Fourth::last:
            return {Rect(f.x0, f.y0, f.W, q), S::bottomFourth};
        case Fourth::firstThree:
            return {Rect(f.x0, f.y1 - t, f.W, t), S::topThreeFourths};
        case Fourth::lastThree:
            return {Rect(f.x0, f.y0, f.W, t), S::bottomThreeFourths};
        case Fourth::centreThree:
            break;
    }
    return {Rect(f.x0, f.y0 + q * 0.5, f.W, f.H * 0.25 * 3), S::centerHorizontalThreeFourths};
}

// --- Sixths --------------------------------------------------------------------

Rule sixth(A action, const Frame& f) {
    if (f.landscape) {
        const double c = std::floor(f.W / 3);
        const double r = std::floor(f.H * 0.5);
        switch (action) {
            case A::topLeftSixth:
                return {Rect(f.x0, f.y1 - r, c, r), S::topLeftSixthLandscape};
            case A::topCenterSixth:
                return {Rect(f.x0 + c, f.y1 - r, c, r), S::topCenterSixthLandscape};
            case A::topRightSixth:
                return {Rect(f.x1 - c, f.y1 - r, c, r), S::topRightSixthLandscape};
            case A::bottomLeftSixth:
                return {Rect(f.x0, f.y0, c, r), S::bottomLeftSixthLandscape};
            case A::bottomCenterSixth:
                return {Rect(f.x0 + c, f.y0, c, r), S::bottomCenterSixthLandscape};
            default:
                return {Rect(f.x1 - c, f.y0, c, r), S::bottomRightSixthLandscape};
        }
    }
    const double c = std::floor(f.W * 0.5);
    const double r = std::floor(f.H / 3);
    switch (action) {
        case A::topLeftSixth:
            return {Rect(f.x0, f.y1 - r, c, r), S::topLeftSixthPortrait};
        case A::topCenterSixth:
            return {Rect(f.x0, f.y0 + r, c, r), S::leftCenterSixthPortrait};
        case A::topRightSixth:
            return {Rect(f.x0 + c, f.y1 - r, c, r), S::topRightSixthPortrait};
        case A::bottomLeftSixth:
            return {Rect(f.x0, f.y0, c, r), S::bottomLeftSixthPortrait};
        case A::bottomCenterSixth:
            return {Rect(f.x0 + c, f.y0 + r, c, r), S::rightCenterSixthPortrait};
        default:
            return {Rect(f.x1 - c, f.y0, c, r), S::bottomRightSixthPortrait};
    }
}

enum class TwoSixths { topLeft, topRight, bottomLeft, bottomRight };

Rule twoSixths(TwoSixths which, const Frame& f) {
    const double c = f.landscape ? std::floor((f.W + f.W) / 3) : std::floor(f.W * 0.5);
    const double r = f.landscape ? std::floor(f.H * 0.5) : std::floor((f.H + f.H) / 3);
    switch (which) {
        case TwoSixths::topLeft:
            return {Rect(f.x0, f.y1 - r, c, r),
                    f.landscape ? S::topLeftTwoSixthsLandscape : S::topLeftTwoSixthsPortrait};
        case TwoSixths::topRight:
            return {Rect(f.x1 - c, f.y1 - r, c, r),
                    f.landscape ? S::topRightTwoSixthsLandscape : S::topRightTwoSixthsPortrait};
        case TwoSixths::bottomLeft:
            return {Rect(f.x0, f.y0, c, r),
                    f.landscape ? S::bottomLeftTwoSixthsLandscape : S::bottomLeftTwoSixthsPortrait};
        case TwoSixths::bottomRight:
            break;
    }
    return {Rect(f.x1 - c, f.y0, c, r),
            f.landscape ? S::bottomRightTwoSixthsLandscape : S::bottomRightTwoSixthsPortrait};
}

struct SixthStep {
    SubAction::Value from;
    A::Value forwards;
    A::Value backwards;
};

// The next corner-sixth action after a sixth, stepping forwards (reading
// order) or backwards.
constexpr SixthStep kSixthSteps[] = {
    {S::topLeftSixthLandscape, A::topCenterSixth, A::bottomRightSixth},
    {S::topCenterSixthLandscape, A::topRightSixth, A::topLeftSixth},
    {S::topRightSixthLandscape, A::bottomLeftSixth, A::topCenterSixth},
    {S::bottomLeftSixthLandscape, A::bottomCenterSixth, A::topRightSixth},
    {S::bottomCenterSixthLandscape, A::bottomRightSixth, A::bottomLeftSixth},
    {S::bottomRightSixthLandscape, A::topLeftSixth, A::bottomCenterSixth},
    {S::topLeftSixthPortrait, A::topRightSixth, A::bottomRightSixth},
    {S::topRightSixthPortrait, A::topCenterSixth, A::topLeftSixth},
    {S::leftCenterSixthPortrait, A::bottomCenterSixth, A::topRightSixth},
    {S::rightCenterSixthPortrait, A::bottomLeftSixth, A::topCenterSixth},
    {S::bottomLeftSixthPortrait, A::bottomRightSixth, A::bottomCenterSixth},
    {S::bottomRightSixthPortrait, A::topLeftSixth, A::bottomLeftSixth},
};

Rule cornerSixth(A action, const Frame& f, bool repeats, const std::optional<SnapRecord>& last) {
    if (!repeats) return sixth(action, f);
    // The asked action's own cell, in either orientation, also continues the cycle.
    SubAction::Value ownLandscape = S::bottomRightSixthLandscape;
    SubAction::Value ownPortrait = S::bottomRightSixthPortrait;
    switch (action) {
        case A::topLeftSixth:
            ownLandscape = S::topLeftSixthLandscape;
            ownPortrait = S::topLeftSixthPortrait;
            break;
        case A::topRightSixth:
            ownLandscape = S::topRightSixthLandscape;
            ownPortrait = S::topRightSixthPortrait;
            break;
        case A::bottomLeftSixth:
            ownLandscape = S::bottomLeftSixthLandscape;
            ownPortrait = S::bottomLeftSixthPortrait;
            break;
        default:
            break;
    }
    if (last->action != action && !isAny(last->subAction, {ownLandscape, ownPortrait})) return sixth(action, f);
    const bool forwards = action == A::topLeftSixth || action == A::bottomLeftSixth;
    for (const SixthStep& step : kSixthSteps) {
        if (step.from == last->subAction->value()) return sixth(forwards ? step.forwards : step.backwards, f);
    }
    return sixth(action, f);
}

// --- Maximise and place ----------------------------------------------------------

Rect almostMaximized(const Frame& f, double share) {
    const double a = (share > 0 && share <= 1) ? share : 0.9;
    const double w = std::round(f.W * a);
    const double h = std::round(f.H * a);
    return Rect(f.x0 + std::round((f.W - w) * 0.5), f.y0 + std::round((f.H - h) * 0.5), w, h);
}

// Moves keep the window's size along the move and centre it across it.
Rect moved(A action, const Rect& wn, const Rect& frame) {
    if (action == A::moveLeft || action == A::moveRight) {
        const double x = action == A::moveLeft ? frame.minX() : frame.maxX() - wn.width();
        if (wn.height() >= frame.height()) return Rect(x, frame.minY(), wn.width(), frame.height());
        return Rect(x, frame.minY() + std::round((frame.height() - wn.height()) * 0.5), wn.width(), wn.height());
    }
    const double y = action == A::moveUp ? frame.maxY() - wn.height() : frame.minY();
    if (wn.width() >= frame.width()) return Rect(frame.minX(), y, frame.width(), wn.height());
    return Rect(frame.minX() + std::round((frame.width() - wn.width()) * 0.5), y, wn.width(), wn.height());
}

// larger and smaller: a step on each side, anchored to the edges of the
// frame the window already touches.
Rect resized(bool smaller, const Rect& wn, const Frame& f, const SnapSettings& settings) {
    double st = settings.sizeStep > 0 ? settings.sizeStep : 30;
    if (smaller) st = -st;
    const double half = std::floor(st * 0.5);
    const double gap = settings.gap;
    const double tol = gap > 0 ? gap : 5;
    const bool left = std::fabs(wn.minX() - f.x0) <= tol;
    const bool right = std::fabs(wn.maxX() - f.x1) <= tol;
    const bool top = std::fabs(wn.maxY() - f.y1) <= tol;
    const bool bottom = std::fabs(wn.minY() - f.y0) <= tol;

    double w = wn.width() + st;
    double x = wn.minX() - half;
    if (right) {
        if (left) {
            x = f.x0 + gap;
            w = f.W - 2 * gap;
        } else {
            x = f.x1 - w - gap;
        }
    } else if (left) {
        x = f.x0 + gap;
    }
    if (w >= f.W) w = f.W;

    double h = wn.height() + st;
    double y = wn.minY() - half;
    if (top) {
        if (bottom) {
            y = f.y0 + gap;
            h = f.H - 2 * gap;
        } else {
            y = f.y1 - h - gap;
        }
    } else if (bottom) {
        y = f.y0 + gap;
    }
    if (h >= f.H) {
        h = f.H;
        y = wn.minY();
    }

    if (smaller && left && right && top && bottom) {
        x = wn.minX() - half;
        y = wn.minY() - half;
        w = wn.width() + st;
        h = wn.height() + st;
    }
    if (smaller && (w <= std::floor(f.W * 0.25) || h <= std::floor(f.H * 0.25))) {
        return Rect(wn.minX(), wn.minY(), wn.width(), wn.height());
    }
    return Rect(x, y, w, h);
}

// --- One action inside one usable frame ---------------------------------------------

Rule ruleFor(const SnapRequest& request, const Rect& usable) {
    const Frame f(usable);
    const A action = request.action;
    const Rect& wn = request.window;
    const std::optional<SnapRecord>& last = request.last;
    const RepeatMode mode = request.settings.repeatMode;
    // Thirds, fourths and sixths step on whenever a repeat mode is on.
    const bool repeats = mode != RepeatMode::off && last && last->subAction;
    const std::optional<SubAction> lastSub = last ? last->subAction : std::nullopt;
    auto lastActionIs = [&](A a) { return last && last->action == a; };
    const double s = mode.resizes() ? cycleShare(request) : 0.5;

    switch (action) {
        case A::topHalf:
        case A::bottomHalf: {
            const double h = std::floor(f.H * s);
            return {Rect(f.x0, action == A::topHalf ? f.y1 - h : f.y0, f.W, h), std::nullopt};
        }
        case A::topLeft:
        case A::topRight:
        case A::bottomLeft:
        case A::bottomRight: {
            const double w = std::floor(f.W * s);
            const double h = std::floor(f.H * 0.5);
            const bool leftSide = action == A::topLeft || action == A::bottomLeft;
            const bool topSide = action == A::topLeft || action == A::topRight;
            return {Rect(leftSide ? f.x0 : f.x1 - w, topSide ? f.y1 - h : f.y0, w, h), std::nullopt};
        }
        case A::centerHalf:
            return centreHalf(f, f.landscape, s);

        case A::firstThird:
            if (repeats && lastActionIs(A::lastThird) && isAny(lastSub, {S::leftThird, S::topThird})) {
                return third(Third::centre, f);
            }
            if (repeats && lastActionIs(A::firstThird)) {
                if (isAny(lastSub, {S::leftThird, S::topThird})) return third(Third::centre, f);
                if (isAny(lastSub, {S::centerVerticalThird, S::centerHorizontalThird})) return third(Third::last, f);
            }
            return third(Third::first, f);
        case A::centerThird:
            return third(Third::centre, f);
        case A::lastThird:
            if (repeats && lastActionIs(A::firstThird) && isAny(lastSub, {S::rightThird, S::bottomThird})) {
                return third(Third::centre, f);
            }
            if (repeats && lastActionIs(A::lastThird)) {
                if (isAny(lastSub, {S::centerVerticalThird, S::centerHorizontalThird})) return third(Third::first, f);
                if (isAny(lastSub, {S::rightThird, S::bottomThird})) return third(Third::centre, f);
            }
            return third(Third::last, f);
        case A::firstTwoThirds:
            if (repeats && isAny(lastSub, {S::leftTwoThirds, S::topTwoThirds})) return third(Third::lastTwo, f);
            return third(Third::firstTwo, f);
        case A::centerTwoThirds:
            return third(Third::centreTwo, f);
        case A::lastTwoThirds:
            if (repeats && isAny(lastSub, {S::rightTwoThirds, S::bottomTwoThirds})) return third(Third::firstTwo, f);
            return third(Third::lastTwo, f);

        case A::firstFourth:
            if (repeats && lastActionIs(A::lastFourth) && isAny(lastSub, {S::leftFourth, S::topFourth})) {
                return fourth(Fourth::second, f, f.landscape);
            }
            if (repeats && lastActionIs(A::firstFourth)) {
                if (isAny(lastSub, {S::leftFourth, S::topFourth})) return fourth(Fourth::second, f, f.landscape);
                if (isAny(lastSub, {S::centerLeftFourth, S::centerTopFourth})) {
                    return fourth(Fourth::third, f, f.landscape);
                }
                if (isAny(lastSub, {S::centerRightFourth, S::centerBottomFourth})) {
                    return fourth(Fourth::last, f, f.landscape);
                }
            }
            return fourth(Fourth::first, f, f.landscape);
        case A::lastFourth:
            if (repeats && lastActionIs(A::firstFourth) && isAny(lastSub, {S::rightFourth, S::bottomFourth})) {
                return fourth(Fourth::third, f, f.landscape);
            }
            if (repeats && lastActionIs(A::lastFourth)) {
                if (isAny(lastSub, {S::rightFourth, S::bottomFourth})) return fourth(Fourth::third, f, f.landscape);
                if (isAny(lastSub, {S::centerRightFourth, S::centerBottomFourth})) {
                    return fourth(Fourth::second, f, f.landscape);
                }
                if (isAny(lastSub, {S::centerLeftFourth, S::centerTopFourth})) {
                    return fourth(Fourth::first, f, f.landscape);
                }
            }
            return fourth(Fourth::last, f, f.landscape);
        case A::secondFourth:
            if (repeats && lastActionIs(A::secondFourth)) {
                switch (lastSub->value()) {
                    case S::centerLeftFourth:
                        return fourth(Fourth::lastThree, f, true);
                    case S::centerTopFourth:
                        return fourth(Fourth::lastThree, f, false);
                    case S::rightThreeFourths:
                        return centreHalf(f, true, 0.5);
                    case S::bottomThreeFourths:
                        return centreHalf(f, false, 0.5);
                    default:
                        break;
                }
            }
            return fourth(Fourth::second, f, f.landscape);
        case A::thirdFourth:
            if (repeats && lastActionIs(A::thirdFourth)) {
                switch (lastSub->value()) {
                    case S::centerRightFourth:
                        return fourth(Fourth::firstThree, f, true);
                    case S::centerBottomFourth:
                        return fourth(Fourth::firstThree, f, false);
                    case S::leftThreeFourths:
                        return centreHalf(f, true, 0.5);
                    case S::topThreeFourths:
                        return centreHalf(f, false, 0.5);
                    default:
                        break;
                }
            }
            return fourth(Fourth::third, f, f.landscape);
        case A::firstThreeFourths:
            if (repeats && isAny(lastSub, {S::leftThreeFourths, S::topThreeFourths})) {
                return fourth(Fourth::lastThree, f, f.landscape);
            }
            return fourth(Fourth::firstThree, f, f.landscape);
        case A::centerThreeFourths:
            return fourth(Fourth::centreThree, f, f.landscape);
        case A::lastThreeFourths:
            if (repeats && isAny(lastSub, {S::rightThreeFourths, S::bottomThreeFourths})) {
                return fourth(Fourth::firstThree, f, f.landscape);
            }
            return fourth(Fourth::lastThree, f, f.landscape);

        case A::topLeftSixth:
        case A::topRightSixth:
        case A::bottomLeftSixth:
        case A::bottomRightSixth:
            return cornerSixth(action, f, repeats, last);
        case A::topCenterSixth:
            if (repeats) {
                if (isAny(lastSub, {S::topCenterSixthLandscape})) return twoSixths(TwoSixths::topRight, f);
                if (isAny(lastSub, {S::leftCenterSixthPortrait})) return twoSixths(TwoSixths::bottomLeft, f);
                if (isAny(lastSub, {S::topRightTwoSixthsLandscape, S::bottomLeftTwoSixthsPortrait})) {
                    return twoSixths(TwoSixths::topLeft, f);
                }
            }
            return sixth(action, f);
        case A::bottomCenterSixth:
            if (repeats) {
                if (isAny(lastSub, {S::bottomCenterSixthLandscape, S::rightCenterSixthPortrait})) {
                    return twoSixths(TwoSixths::bottomRight, f);
                }
                if (isAny(lastSub, {S::bottomRightTwoSixthsLandscape})) return twoSixths(TwoSixths::bottomLeft, f);
                if (isAny(lastSub, {S::bottomRightTwoSixthsPortrait})) return twoSixths(TwoSixths::topRight, f);
            }
            return sixth(action, f);

        case A::maximize:
            return {usable, std::nullopt};
        case A::almostMaximize:
            return {almostMaximized(f, request.settings.almostMaximizeShare), std::nullopt};
        case A::maximizeHeight:
            return {Rect(wn.minX(), f.y0, wn.width(), f.H), std::nullopt};
        case A::maximizeWidth:
            return {Rect(f.x0, wn.minY(), f.W, wn.height()), std::nullopt};
        case A::larger:
        case A::smaller:
            return {resized(action == A::smaller, wn, f, request.settings), std::nullopt};

        default:
            // The moves; the halves, centre, restore and display moves are placed by the caller.
            return {moved(action, wn, usable), std::nullopt};
    }
}

// --- Placements that may change screen -----------------------------------------------

// Carries the usable frame it was placed in as its bounds, so it is not worked out twice.
Placement onScreen(const Rect& rect, int screen, A action, const Rect& usable) {
    return Placement{rect, screen, action, std::nullopt, usable};
}

std::optional<Placement> placeSideHalf(const SnapRequest& request, int i) {
    const auto& screens = request.screens;
    const A action = request.action;
    const bool left = action == A::leftHalf;
    const Rect u = screens[i].usableFrame();
    const RepeatMode mode = request.settings.repeatMode;
    const Placement plain = onScreen(sideHalf(u, left, 0.5), i, action, u);
    auto sized = [&] { return onScreen(sideHalf(u, left, cycleShare(request)), i, action, u); };

    switch (mode) {
        case RepeatMode::off:
            return plain;
        case RepeatMode::cycleSizes:
            return sized();
        case RepeatMode::acrossAndCycle:
            if (screens.size() == 1) return sized();
            break;
        case RepeatMode::acrossDisplays:
            break;
    }
    const bool again = request.last && request.last->action == action;
    const auto adjacent = SnapGeometry::adjacent(i, screens);
    if (!again || !adjacent) return plain;
    const int target = left ? adjacent->previous : adjacent->next;
    if (mode == RepeatMode::acrossAndCycle) {
        // At the end of the row the window stays and cycles its size instead.
        const std::vector<int> order = SnapGeometry::ordered(screens);
        if (target == (left ? order.back() : order.front())) return sized();
    }
    const Rect next = screens[target].usableFrame();
    return onScreen(sideHalf(next, !left, 0.5), target, left ? A::rightHalf : A::leftHalf, next);
}

std::optional<Placement> placeDisplayMove(const SnapRequest& request, int i) {
    if (request.screens.size() < 2) return std::nullopt;
    const auto adjacent = SnapGeometry::adjacent(i, request.screens);
    if (!adjacent) return std::nullopt;
    const int target = request.action == A::nextDisplay ? adjacent->next : adjacent->previous;
    const Rect u = request.screens[target].usableFrame();
    // A maximised window arrives maximised.
    if (request.last && request.last->action == A::maximize) return onScreen(u, target, A::maximize, u);
    const CentreFit fitted = centreFit(request.window, u);
    return onScreen(fitted.rect, target, fitted.action.value_or(request.action), u);
}

std::optional<Placement> placeMove(const SnapRequest& request, int i) {
    const A action = request.action;
    const bool again = request.last && request.last->action == action;
    if (request.settings.repeatMode.traversesDisplays() && again && request.screens.size() >= 2) {
        if (const auto adjacent = SnapGeometry::adjacent(i, request.screens)) {
            const bool left = action == A::moveLeft;
            const int target = left ? adjacent->previous : adjacent->next;
            // Arrives at the near edge of the next screen, as the opposite move.
            const A opposite = left ? A::moveRight : A::moveLeft;
            const Rect u = request.screens[target].usableFrame();
            return onScreen(moved(opposite, request.window, u), target, opposite, u);
        }
    }
    const Rect u = request.screens[i].usableFrame();
    return onScreen(moved(action, request.window, u), i, action, u);
}

bool isFinite(const Rect& r) {
    return std::isfinite(r.origin.x) && std::isfinite(r.origin.y) && std::isfinite(r.size.width) &&
           std::isfinite(r.size.height);
}

}  // namespace

double cycleShare(const SnapRequest& request) {
    if (request.last && request.last->action == request.action) return shareCycle[modulo3(request.last->count)];
    return 0.5;
}

CentreFit centreFit(const Rect& window, const Rect& frame) {
    if (window.height() > frame.height()) {
        if (window.width() > frame.width()) return {frame, A::maximize};
        return {Rect(frame.minX() + std::round((frame.width() - window.width()) * 0.5), frame.minY(), window.width(),
                     frame.height()),
                std::nullopt};
    }
    const double y = frame.minY() + std::round((frame.height() - window.height()) * 0.5);
    if (window.width() > frame.width()) return {Rect(frame.minX(), y, frame.width(), window.height()), std::nullopt};
    return {Rect(frame.minX() + std::round((frame.width() - window.width()) * 0.5), y, window.width(), window.height()),
            std::nullopt};
}

std::optional<Placement> place(const SnapRequest& request, int i) {
    switch (request.action) {
        case A::leftHalf:
        case A::rightHalf:
            return placeSideHalf(request, i);
        case A::nextDisplay:
        case A::previousDisplay:
            return placeDisplayMove(request, i);
        case A::moveLeft:
        case A::moveRight:
            return placeMove(request, i);
        case A::center: {
            const Rect u = request.screens[i].usableFrame(true, false);
            const CentreFit fitted = centreFit(request.window, u);
            return Placement{fitted.rect, i, fitted.action.value_or(A::center), std::nullopt, u};
        }
        case A::restore:
            return std::nullopt;
        default: {
            const Rect u = request.screens[i].usableFrame();
            const Rule rule = ruleFor(request, u);
            return Placement{rule.rect, i, request.action, rule.subAction, u};
        }
    }
}

std::optional<SnapResult> resolve(const SnapRequest& request) {
    const auto& screens = request.screens;
    if (screens.empty() || request.window.isNull()) return std::nullopt;
    const int n = static_cast<int>(screens.size());

    if (request.action == A::restore) {
        if (!request.restoreRect || !isFinite(*request.restoreRect)) return std::nullopt;
        const Rect& back = *request.restoreRect;
        const int screen = SnapGeometry::screenIndex(back, screens);
        return SnapResult{back, back, screen, A::restore, std::nullopt, screens[screen].usableFrame()};
    }

    const int i = request.screenIndex ? std::clamp(*request.screenIndex, 0, n - 1)
                                      : SnapGeometry::screenIndex(request.window, screens);
    const std::optional<Placement> placement = place(request, i);
    if (!placement || placement->rect.isNull()) return std::nullopt;

    const double gap = request.settings.gap;
    Rect calculated = placement->rect;
    if (gap > 0) {
        const GapEdges shared =
            placement->subAction ? placement->subAction->gapSharedEdges() : placement->action.gapSharedEdges();
        calculated = SnapGeometry::applyGaps(calculated, placement->action.gapDimension(), shared, gap);
        // No room left inside the gaps: nothing sensible to place.
        if (calculated.isNull()) return std::nullopt;
    }

    const Rect bounds = placement->bounds.value_or(screens[placement->screenIndex].usableFrame());
    const bool keepsSize = request.action.resizes() && !request.resizable;
    const Rect rect = fit(calculated, request.window, request.limits, keepsSize, bounds, gap);
    // Damaged inputs (a frame or a setting that is not a number) must never
    // turn into a frame written to a window.
    if (!isFinite(rect)) return std::nullopt;
    return SnapResult{rect, calculated, placement->screenIndex, placement->action, placement->subAction, bounds};
}

std::optional<SnapResult> calculate(const SnapRequest& request) { return resolve(request); }

std::optional<SnapResult> footprint(WindowAction of, const Rect& window, const std::vector<SnapScreen>& screens,
                                    int screenIndex, const std::optional<SizeLimits>& limits, bool resizable,
                                    const SnapSettings& settings) {
    return resolve(
        SnapRequest{of, window, screens, screenIndex, std::nullopt, std::nullopt, limits, resizable, settings});
}

Rect fit(const Rect& rect, const Rect& window, const std::optional<SizeLimits>& limits, bool keepsSize, const Rect& in,
         double gap) {
    double tw = keepsSize ? window.width() : rect.width();
    double th = keepsSize ? window.height() : rect.height();
    if (limits) {
        tw = std::max(tw, limits->minimum.width);
        th = std::max(th, limits->minimum.height);
        if (limits->maximum) {
            // The maximum wins over the minimum; 0 or less bounds nothing.
            if (limits->maximum->width > 0 && limits->maximum->width < tw) tw = limits->maximum->width;
            if (limits->maximum->height > 0) th = std::min(th, limits->maximum->height);
        }
    }

    double x = rect.minX();
    double w = rect.width();
    if (std::fabs(tw - w) > 0.5) {
        x = rect.minX() + std::round((rect.width() - tw) * 0.5);
        w = tw;
    }
    double y = rect.minY();
    double h = rect.height();
    if (std::fabs(th - h) > 0.5) {
        y = rect.minY() + std::round((rect.height() - th) * 0.5);
        h = th;
    }

    if (x < in.minX()) {
        x = in.minX();
    } else if (x + w > in.maxX()) {
        x = std::max(in.minX(), in.maxX() - w - gap);
    }
    if (y < in.minY()) {
        y = in.minY();
    } else if (y + h > in.maxY()) {
        y = std::max(in.minY(), in.maxY() - h - gap);
    }
    return Rect(x, y, w, h);
}

}  // namespace pellucor::SnapCalculator
