/*
 * Maps a pointer position to a snap area on one of several screens. area() walks the screens,
 * directional() finds the edge or corner band, the layout for that screen's orientation gives the
 * choice, and compound() resolves a compound choice to one action. Some results depend on the
 * action found last time, so the caller has to pass the previous result back in for two-thirds,
 * sixths and three-fourths to appear. y grows upward: maxY is the top of the screen.
 */
#include "layout/snap_areas.h"

#include <cmath>
#include <initializer_list>

#include <nlohmann/json.hpp>

#include "layout/hash_mix.h"

namespace pellucor {

namespace {

using A = WindowAction;
using D = SnapDirectional;

bool isOneOf(std::optional<WindowAction> action, std::initializer_list<A::Value> set) {
    if (!action) return false;
    for (A::Value a : set)
        if (*action == a) return true;
    return false;
}

struct Frame {
    double minX, maxX, minY, maxY, w, h;
    explicit Frame(const Rect& r)
        : minX(r.minX()), maxX(r.maxX()), minY(r.minY()), maxY(r.maxY()), w(r.width()), h(r.height()) {}
};

// All four edges count as inside, so a point on a border shared by two screens is held by both,
// and area() tries them in list order.
bool holds(const Frame& f, Point p) { return f.minX <= p.x && p.x <= f.maxX && f.minY <= p.y && p.y <= f.maxY; }

// The middle third grows into two-thirds when the pointer comes from a side third.
WindowAction middleThird(std::optional<WindowAction> previous) {
    // Each set includes its own result, so the two-thirds stays while the pointer keeps moving
    // inside the middle third.
    if (isOneOf(previous, {A::firstThird, A::firstTwoThirds})) return A::firstTwoThirds;
    if (isOneOf(previous, {A::lastThird, A::lastTwoThirds})) return A::lastTwoThirds;
    return A::centerThird;
}

// For a frame from 0 to 1000, third is 333: x up to 333 is the first third, up to 667 the middle,
// and the rest the last. The unit lost to floor goes to the middle.
WindowAction thirdsAcross(const Frame& f, double x, std::optional<WindowAction> previous) {
    const double third = std::floor(f.w / 3);
    if (x <= f.minX + third) return A::firstThird;
    if (f.minX + third <= x && x <= f.maxX - third) return middleThird(previous);
    return A::lastThird;
}

// The halves near the top and bottom of a side edge.
std::optional<WindowAction> nearEnds(const Frame& f, double y, const SnapMargins& m) {
    // The bottom is tested first, so it wins if the two zones overlap on a short screen. With minY
    // 0, bottom 5 and shortEdge 145, y up to 150 gives bottomHalf.
    if (y <= f.minY + m.bottom + m.shortEdge) return A::bottomHalf;
    if (y >= f.maxY - m.top - m.shortEdge) return A::topHalf;
    return std::nullopt;
}

}  // namespace

void to_json(nlohmann::json& j, const SnapMargins& m) {
    j = {{"top", m.top},     {"bottom", m.bottom}, {"left", m.left},
         {"right", m.right}, {"corner", m.corner}, {"shortEdge", m.shortEdge}};
}

void from_json(const nlohmann::json& j, SnapMargins& m) {
    auto number = [&](const char* key) {
        const nlohmann::json& v = j.at(key);
        if (!v.is_number()) throw nlohmann::json::type_error::create(302, std::string(key) + " must be a number", &v);
        return v.get<double>();
    };
    // Assigned once all six numbers are read, so a missing or non-numeric key throws and leaves m
    // unchanged.
    m = {number("top"), number("bottom"), number("left"), number("right"), number("corner"), number("shortEdge")};
}

namespace SnapAreas {

std::optional<SnapDirectional> directional(Point p, const Rect& frame, const SnapMargins& m) {
    const Frame f(frame);
    if (!holds(f, p)) return std::nullopt;
    // Corner zones reach further in than edge bands. In a frame 1000 by 800 from the origin, with
    // edge margins 5 and corner 20, (15, 790) is topLeft though it lies outside both edge bands,
    // while (15, 400) falls through every test to nullopt.
    const bool nearTop = p.y >= f.maxY - m.top - m.corner;
    const bool nearBottom = p.y <= f.minY + m.bottom + m.corner;
    if (p.x < f.minX + m.left + m.corner) {
        if (nearTop) return D::topLeft;
        if (nearBottom) return D::bottomLeft;
        if (p.x < f.minX + m.left) return D::left;
    }
    if (p.x > f.maxX - m.right - m.corner) {
        if (nearTop) return D::topRight;
        if (nearBottom) return D::bottomRight;
        if (p.x > f.maxX - m.right) return D::right;
    }
    if (p.y > f.maxY - m.top) return D::top;
    if (p.y < f.minY + m.bottom) return D::bottom;
    return std::nullopt;
}

std::optional<WindowAction> compound(CompoundSnapArea area, const SnapMargins& m, std::optional<WindowAction> p,
                                     Point pointer, const Rect& screenFrame) {
    const Frame f(screenFrame);
    const double x = pointer.x, y = pointer.y;
    switch (area) {
        case CompoundSnapArea::leftTopBottomHalf:
            return nearEnds(f, y, m).value_or(A::leftHalf);
        case CompoundSnapArea::rightTopBottomHalf:
            return nearEnds(f, y, m).value_or(A::rightHalf);
        case CompoundSnapArea::thirds:
            return thirdsAcross(f, x, p);
        case CompoundSnapArea::halves:
            return x < f.maxX - f.w / 2 ? A::leftHalf : A::rightHalf;
        case CompoundSnapArea::portraitThirdsSide: {
            if (auto half = nearEnds(f, y, m)) return half;
            // Thirds down the screen: the first third is the top one.
            const double third = std::floor(f.h / 3);
            if (f.minY <= y && y <= f.minY + third) return A::lastThird;
            if (f.minY + third <= y && y <= f.maxY - third) return middleThird(p);
            if (f.minY + third <= y && y <= f.maxY) return A::firstThird;
            return std::nullopt;
        }
        case CompoundSnapArea::portraitTopBottomHalves: {
            if (auto half = nearEnds(f, y, m)) return half;
            const double half = std::floor(f.h / 2);
            if (f.minY <= y && y <= f.minY + half) return A::bottomHalf;
            if (f.minY + half < y && y <= f.maxY) return A::topHalf;
            return std::nullopt;
        }
        case CompoundSnapArea::topSixths: {
            // The sixths are entered only from topLeft or topRight: after topLeft, the left third
            // gives topLeftSixth, then the middle topCenterSixth and the right topRightSixth.
            // Arriving with no previous action gives maximize.
            if (!p) return A::maximize;
            const double third = std::floor(f.w / 3);
            if (x <= f.minX + third && isOneOf(p, {A::topLeft, A::topLeftSixth, A::topCenterSixth}))
                return A::topLeftSixth;
            if (x >= f.maxX - third && isOneOf(p, {A::topRight, A::topRightSixth, A::topCenterSixth}))
                return A::topRightSixth;
            if (isOneOf(p, {A::topLeftSixth, A::topCenterSixth, A::topRightSixth})) return A::topCenterSixth;
            return A::maximize;
        }
        case CompoundSnapArea::bottomSixths: {
            if (!p) return thirdsAcross(f, x, std::nullopt);
            const double third = std::floor(f.w / 3);
            if (x <= f.minX + third && isOneOf(p, {A::bottomLeft, A::bottomLeftSixth, A::bottomCenterSixth}))
                return A::bottomLeftSixth;
            if (f.minX + third <= x && x <= f.maxX - third &&
                isOneOf(p, {A::bottomLeftSixth, A::bottomCenterSixth, A::bottomRightSixth}))
                return A::bottomCenterSixth;
            if (x >= f.minX + third && isOneOf(p, {A::bottomRight, A::bottomRightSixth, A::bottomCenterSixth}))
                return A::bottomRightSixth;
            // Whatever matched no sixth is handled as plain thirds, with the previous action
            // passed on so that firstThird still grows into firstTwoThirds in the middle.
            return thirdsAcross(f, x, p);
        }
        case CompoundSnapArea::fourths: {
            // For a width of 1000 from 0, the bands end at 250, 500, 750 and 1000. Moving from
            // firstFourth into the second band gives firstThreeFourths, and on into the third
            // gives centerHalf; a fresh start in the second band gives secondFourth.
            const double q = std::floor(f.w / 4);
            if (x <= f.minX + q) return A::firstFourth;
            if (f.minX + q <= x && x <= f.maxX - 2 * q) {
                if (isOneOf(p, {A::centerHalf, A::thirdFourth, A::lastThreeFourths})) return A::centerHalf;
                if (isOneOf(p, {A::firstFourth, A::firstThreeFourths})) return A::firstThreeFourths;
                return A::secondFourth;
            }
            if (f.minX + 2 * q <= x && x <= f.maxX - q) {
                if (isOneOf(p, {A::centerHalf, A::secondFourth, A::firstThreeFourths})) return A::centerHalf;
                if (isOneOf(p, {A::lastFourth, A::lastThreeFourths})) return A::lastThreeFourths;
                return A::thirdFourth;
            }
            return A::lastFourth;
        }
    }
    return std::nullopt;
}

std::optional<SnapArea> area(const std::vector<SnapScreen>& screens, const SnapAreaLayout& landscape,
                             const SnapAreaLayout& portrait, const std::optional<SnapArea>& previous,
                             const SnapMargins& margins, Point pointer) {
    // Used whatever screen or band it came from, which is what lets a corner's topLeft lead to the
    // sixths on the top edge.
    const std::optional<WindowAction> previousAction =
        previous ? std::optional<WindowAction>(previous->action) : std::nullopt;
    for (std::size_t i = 0; i < screens.size(); ++i) {
        const Rect& frame = screens[i].frame;
        auto band = directional(pointer, frame, margins);
        if (!band) continue;
        // The layout follows the shape of this screen. A choice of none returns nothing here, so
        // the loop goes on to the next screen.
        const SnapAreaChoice choice = (isLandscape(frame) ? landscape : portrait).choice(*band);
        if (auto action = choice.action()) return SnapArea{static_cast<int>(i), *band, *action};
        if (auto compoundArea = choice.compound()) {
            // A compound area that yields nothing ends the search.
            auto resolved = compound(*compoundArea, margins, previousAction, pointer, frame);
            if (!resolved) return std::nullopt;
            return SnapArea{static_cast<int>(i), *band, *resolved};
        }
    }
    return std::nullopt;
}

}  // namespace SnapAreas

}  // namespace pellucor

std::size_t std::hash<pellucor::SnapMargins>::operator()(const pellucor::SnapMargins& m) const noexcept {
    std::size_t seed = 0;
    // -0.0 equals 0.0, so both are hashed as 0.0 to keep equal values on equal hashes.
    for (double v : {m.top, m.bottom, m.left, m.right, m.corner, m.shortEdge})
        pellucor::hashMix(seed, std::hash<double>{}(v == 0 ? 0.0 : v));
    return seed;
}
