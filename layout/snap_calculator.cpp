/*
 * Works out the frame a window action gives a window, from the window's present frame, the screens
 * and a record of the last snap. calculate() picks the screen, and place() sends actions that may
 * change screen to their own functions and the others to ruleFor(), which works inside one usable
 * frame. Gaps come next and fit() last, so that size limits and screen bounds have the final word
 * on the frame. A shape's sub-action names the cell it fills, and repeated presses step on from
 * the sub-action in the request's record. Nothing is remembered here between calls; y grows
 * upwards, so top shapes are measured down from the top edge.
 */
#include "layout/snap_calculator.h"

#include <algorithm>
#include <cmath>

#include "layout/snap_geometry.h"

namespace pellucor::SnapCalculator {
namespace {

using Action = WindowAction;
using Sub = SubAction;

// The usable frame an action works in, read once.
struct Frame {
    // Members are initialised in the order they are declared, so width and height must stay ahead
    // of landscape, which is computed from them.
    double left, right, bottom, top, width, height;
    // Strictly wider than high: a square frame counts as portrait and gets stacked shapes.
    bool landscape;

    explicit Frame(const Rect& usable)
        : left(usable.minX()),
          right(usable.maxX()),
          bottom(usable.minY()),
          top(usable.maxY()),
          width(usable.width()),
          height(usable.height()),
          landscape(width > height) {}
};

// A shape and the name of the cell it fills. The sub-action is empty for shapes without such a
// name; calculate() then takes the shared gap edges from the action instead.
struct Rule {
    Rect rect;
    std::optional<SubAction> subAction;
};

// An unset sub-action matches nothing, so callers need not test for one first.
bool isAny(std::optional<SubAction> sub, std::initializer_list<SubAction::Value> values) {
    if (!sub) return false;
    return std::find(values.begin(), values.end(), sub->value()) != values.end();
}

// The remainder of a negative number is negative in C++, so 3 is added before the second
// remainder: -1 gives 2, and 4 gives 1. The result is a valid index from 0 to 2 for negative
// counts too.
int modulo3(int count) { return ((count % 3) + 3) % 3; }

// --- Halves and corners ------------------------------------------------------

Rect sideHalf(const Rect& usable, bool left, double share) {
    // Rounded down, with the right half measured back from the right edge, so both halves touch
    // their outer edge exactly. At a width of 1001 each is 500 wide and the spare point falls
    // between them.
    const double width = std::floor(usable.width() * share);
    return Rect(left ? usable.minX() : usable.maxX() - width, usable.minY(), width, usable.height());
}

// Orientation is a parameter of its own because a repeat may keep the form of the last snap on a
// frame that is now turned the other way.
Rule centreHalf(const Frame& frame, bool landscape, double share) {
    if (landscape) {
        // Width and offset are rounded separately, which keeps both whole when the frame is whole:
        // 1001 at a share of 0.5 gives 501 wide, starting 250 in from the left.
        const double width = std::round(frame.width * share);
        return {Rect(frame.left + std::round((frame.width - width) * 0.5), frame.bottom, width, frame.height),
                Sub::centerVerticalHalf};
    }
    const double height = std::round(frame.height * share);
    return {Rect(frame.left, frame.bottom + std::round((frame.height - height) * 0.5), frame.width, height),
            Sub::centerHorizontalHalf};
}

// --- Thirds --------------------------------------------------------------------

enum class Third { first, centre, last, firstTwo, lastTwo, centreTwo };

// Side by side from the left in a landscape frame, stacked from the top in a portrait one, so
// "first" means left or top and "last" means right or bottom.
Rule third(Third which, const Frame& frame) {
    if (frame.landscape) {
        const double one = std::floor(frame.width / 3);
        // Two thirds are rounded once from the doubled width instead of doubling the rounded
        // third, which loses less: a width of 1001 gives 667 here, while twice 333 would be 666.
        const double two = std::floor((frame.width + frame.width) / 3);
        switch (which) {
            case Third::first:
                return {Rect(frame.left, frame.bottom, one, frame.height), Sub::leftThird};
            case Third::centre:
                // The centre third starts where the first one ends but keeps the unrounded width.
                // At 1000 wide it runs from 333 to about 666.3, and the last third starts at 667.
                return {Rect(frame.left + one, frame.bottom, frame.width / 3, frame.height), Sub::centerVerticalThird};
            case Third::last:
                return {Rect(frame.right - one, frame.bottom, one, frame.height), Sub::rightThird};
            case Third::firstTwo:
                return {Rect(frame.left, frame.bottom, two, frame.height), Sub::leftTwoThirds};
            case Third::lastTwo:
                return {Rect(frame.right - two, frame.bottom, two, frame.height), Sub::rightTwoThirds};
            case Third::centreTwo:
                // Starts half a third in, which leaves about a sixth of the frame free on both
                // sides. It carries the same sub-action as the centre third, so calculate() looks
                // up the same shared gap edges for both.
                return {Rect(frame.left + one * 0.5, frame.bottom, (frame.width / 3) * 2, frame.height),
                        Sub::centerVerticalThird};
        }
    }
    const double one = std::floor(frame.height / 3);
    const double two = std::floor((frame.height + frame.height) / 3);
    switch (which) {
        case Third::first:
            return {Rect(frame.left, frame.top - one, frame.width, one), Sub::topThird};
        case Third::centre:
            return {Rect(frame.left, frame.bottom + one, frame.width, frame.height / 3), Sub::centerHorizontalThird};
        case Third::last:
            return {Rect(frame.left, frame.bottom, frame.width, one), Sub::bottomThird};
        case Third::firstTwo:
            return {Rect(frame.left, frame.top - two, frame.width, two), Sub::topTwoThirds};
        case Third::lastTwo:
            return {Rect(frame.left, frame.bottom, frame.width, two), Sub::bottomTwoThirds};
        case Third::centreTwo:
            break;
    }
    // The portrait centre two thirds: in a frame 1200 high it starts 200 above the bottom and is
    // 800 high.
    return {Rect(frame.left, frame.bottom + one * 0.5, frame.width, (frame.height / 3) * 2),
            Sub::centerHorizontalThird};
}

// --- Fourths -------------------------------------------------------------------

enum class Fourth { first, second, third, last, firstThree, lastThree, centreThree };

// `landscape` is passed apart from the frame: some repeats keep the form of
// the last sub-action whatever the frame's orientation is now.
Rule fourth(Fourth which, const Frame& frame, bool landscape) {
    if (landscape) {
        // The first three fourths are laid from the left in rounded steps and the last from the
        // right edge. At 1002 wide a fourth is 250, the third one ends at 750 and the last begins
        // at 752, so the rounding remainder lies before the last one.
        const double one = std::floor(frame.width * 0.25);
        const double three = std::floor(frame.width * 3 * 0.25);
        switch (which) {
            case Fourth::first:
                return {Rect(frame.left, frame.bottom, one, frame.height), Sub::leftFourth};
            case Fourth::second:
                return {Rect(frame.left + one, frame.bottom, one, frame.height), Sub::centerLeftFourth};
            case Fourth::third:
                return {Rect(frame.left + 2 * one, frame.bottom, one, frame.height), Sub::centerRightFourth};
            case Fourth::last:
                return {Rect(frame.right - one, frame.bottom, one, frame.height), Sub::rightFourth};
            case Fourth::firstThree:
                return {Rect(frame.left, frame.bottom, three, frame.height), Sub::leftThreeFourths};
            case Fourth::lastThree:
                return {Rect(frame.right - three, frame.bottom, three, frame.height), Sub::rightThreeFourths};
            case Fourth::centreThree:
                // The centred three fourths start half a fourth in, which leaves an eighth of the
                // frame free at both ends, apart from rounding.
                return {Rect(frame.left + one * 0.5, frame.bottom, frame.width * 0.25 * 3, frame.height),
                        Sub::centerVerticalThreeFourths};
        }
    }
    // Stacked form: positions count down from the top edge, and the last fourth sits on the bottom
    // edge, so a rounding remainder lies just above it.
    const double one = std::floor(frame.height * 0.25);
    const double three = std::floor(frame.height * 3 * 0.25);
    switch (which) {
        case Fourth::first:
            return {Rect(frame.left, frame.top - one, frame.width, one), Sub::topFourth};
        case Fourth::second:
            return {Rect(frame.left, frame.top - 2 * one, frame.width, one), Sub::centerTopFourth};
        case Fourth::third:
            return {Rect(frame.left, frame.top - 3 * one, frame.width, one), Sub::centerBottomFourth};
        case Fourth::last:
            return {Rect(frame.left, frame.bottom, frame.width, one), Sub::bottomFourth};
        case Fourth::firstThree:
            return {Rect(frame.left, frame.top - three, frame.width, three), Sub::topThreeFourths};
        case Fourth::lastThree:
            return {Rect(frame.left, frame.bottom, frame.width, three), Sub::bottomThreeFourths};
        case Fourth::centreThree:
            break;
    }
    return {Rect(frame.left, frame.bottom + one * 0.5, frame.width, frame.height * 0.25 * 3),
            Sub::centerHorizontalThreeFourths};
}

// --- Sixths --------------------------------------------------------------------

Rule sixth(Action action, const Frame& frame) {
    if (frame.landscape) {
        // Landscape sixths are three columns by two rows, portrait ones two columns by three rows.
        // A frame of 1500 by 900 gives cells of 500 by 450, and one of 900 by 1500 gives cells of
        // 450 by 500.
        const double column = std::floor(frame.width / 3);
        const double row = std::floor(frame.height * 0.5);
        switch (action) {
            case Action::topLeftSixth:
                return {Rect(frame.left, frame.top - row, column, row), Sub::topLeftSixthLandscape};
            case Action::topCenterSixth:
                return {Rect(frame.left + column, frame.top - row, column, row), Sub::topCenterSixthLandscape};
            case Action::topRightSixth:
                return {Rect(frame.right - column, frame.top - row, column, row), Sub::topRightSixthLandscape};
            case Action::bottomLeftSixth:
                return {Rect(frame.left, frame.bottom, column, row), Sub::bottomLeftSixthLandscape};
            case Action::bottomCenterSixth:
                return {Rect(frame.left + column, frame.bottom, column, row), Sub::bottomCenterSixthLandscape};
            // Stands for the bottom right sixth; the action is not checked, so callers must pass
            // one of the six sixth actions.
            default:
                return {Rect(frame.right - column, frame.bottom, column, row), Sub::bottomRightSixthLandscape};
        }
    }
    const double column = std::floor(frame.width * 0.5);
    const double row = std::floor(frame.height / 3);
    switch (action) {
        case Action::topLeftSixth:
            return {Rect(frame.left, frame.top - row, column, row), Sub::topLeftSixthPortrait};
        // Portrait has no centre column, so the two centre actions take the middle row: the top
        // centre goes to its left cell and the bottom centre to its right cell.
        case Action::topCenterSixth:
            return {Rect(frame.left, frame.bottom + row, column, row), Sub::leftCenterSixthPortrait};
        case Action::topRightSixth:
            return {Rect(frame.left + column, frame.top - row, column, row), Sub::topRightSixthPortrait};
        case Action::bottomLeftSixth:
            return {Rect(frame.left, frame.bottom, column, row), Sub::bottomLeftSixthPortrait};
        case Action::bottomCenterSixth:
            return {Rect(frame.left + column, frame.bottom + row, column, row), Sub::rightCenterSixthPortrait};
        default:
            return {Rect(frame.right - column, frame.bottom, column, row), Sub::bottomRightSixthPortrait};
    }
}

// Two neighbouring sixths joined, named after the frame corner they are pushed into.
enum class TwoSixths { topLeft, topRight, bottomLeft, bottomRight };

// The pair is joined along the longer side of the frame: two columns of one row in landscape, two
// rows of one column in portrait. A 1500 by 900 frame gives 1000 by 450, a 900 by 1500 frame 450
// by 1000.
Rule twoSixths(TwoSixths which, const Frame& frame) {
    const bool landscape = frame.landscape;
    const double column = landscape ? std::floor((frame.width + frame.width) / 3) : std::floor(frame.width * 0.5);
    const double row = landscape ? std::floor(frame.height * 0.5) : std::floor((frame.height + frame.height) / 3);
    switch (which) {
        case TwoSixths::topLeft:
            return {Rect(frame.left, frame.top - row, column, row),
                    landscape ? Sub::topLeftTwoSixthsLandscape : Sub::topLeftTwoSixthsPortrait};
        case TwoSixths::topRight:
            return {Rect(frame.right - column, frame.top - row, column, row),
                    landscape ? Sub::topRightTwoSixthsLandscape : Sub::topRightTwoSixthsPortrait};
        case TwoSixths::bottomLeft:
            return {Rect(frame.left, frame.bottom, column, row),
                    landscape ? Sub::bottomLeftTwoSixthsLandscape : Sub::bottomLeftTwoSixthsPortrait};
        case TwoSixths::bottomRight:
            break;
    }
    return {Rect(frame.right - column, frame.bottom, column, row),
            landscape ? Sub::bottomRightTwoSixthsLandscape : Sub::bottomRightTwoSixthsPortrait};
}

// One link of the cycle through the six cells. Landscape and portrait need separate links because
// reading order visits the centre cells at different points.
struct SixthStep {
    // The cell the window was last put in, which also tells the orientation it had then.
    SubAction::Value from;
    // Steps are stored as actions, not as finished cells, so that sixth() draws the next cell for
    // the frame's present orientation.
    Action::Value forwards;
    Action::Value backwards;
};

// The next corner-sixth action after a sixth, stepping forwards (reading
// order) or backwards.
constexpr SixthStep sixthSteps[] = {
    {Sub::topLeftSixthLandscape, Action::topCenterSixth, Action::bottomRightSixth},
    {Sub::topCenterSixthLandscape, Action::topRightSixth, Action::topLeftSixth},
    {Sub::topRightSixthLandscape, Action::bottomLeftSixth, Action::topCenterSixth},
    {Sub::bottomLeftSixthLandscape, Action::bottomCenterSixth, Action::topRightSixth},
    {Sub::bottomCenterSixthLandscape, Action::bottomRightSixth, Action::bottomLeftSixth},
    {Sub::bottomRightSixthLandscape, Action::topLeftSixth, Action::bottomCenterSixth},
    {Sub::topLeftSixthPortrait, Action::topRightSixth, Action::bottomRightSixth},
    {Sub::topRightSixthPortrait, Action::topCenterSixth, Action::topLeftSixth},
    {Sub::leftCenterSixthPortrait, Action::bottomCenterSixth, Action::topRightSixth},
    {Sub::rightCenterSixthPortrait, Action::bottomLeftSixth, Action::topCenterSixth},
    {Sub::bottomLeftSixthPortrait, Action::bottomRightSixth, Action::bottomCenterSixth},
    {Sub::bottomRightSixthPortrait, Action::topLeftSixth, Action::bottomLeftSixth},
};

// The corner sixths' own cells, in landscape and portrait form.
struct SixthCell {
    Action::Value action;
    SubAction::Value landscape;
    SubAction::Value portrait;
};
// Covers the four actions that ruleFor() routes to cornerSixth(). Another action routed there
// needs a row here, because the search result is dereferenced directly.
constexpr SixthCell cornerSixthCells[] = {
    {Action::topLeftSixth, Sub::topLeftSixthLandscape, Sub::topLeftSixthPortrait},
    {Action::topRightSixth, Sub::topRightSixthLandscape, Sub::topRightSixthPortrait},
    {Action::bottomLeftSixth, Sub::bottomLeftSixthLandscape, Sub::bottomLeftSixthPortrait},
    {Action::bottomRightSixth, Sub::bottomRightSixthLandscape, Sub::bottomRightSixthPortrait},
};

// When repeats is true, last and its sub-action must both be set, as ruleFor() ensures; they are
// read without a further test. The step is looked up by the last cell and not by the last action,
// since the action stays the same while the cell moves on.
Rule cornerSixth(Action action, const Frame& frame, bool repeats, const std::optional<SnapRecord>& last) {
    if (!repeats) return sixth(action, frame);
    // The asked action's own cell, in either orientation, also continues the cycle.
    const SixthCell* own = std::find_if(std::begin(cornerSixthCells), std::end(cornerSixthCells),
                                        [&](const SixthCell& cell) { return cell.action == action.value(); });
    // After a different action the cycle goes on if the window already fills the cell asked for;
    // drawing that same cell again would change nothing. Otherwise the press starts at the
    // action's own cell.
    if (last->action != action && !isAny(last->subAction, {own->landscape, own->portrait})) return sixth(action, frame);
    // Left corners walk forwards and right corners backwards. In landscape, top left pressed with
    // a record of the top left cell gives the top centre, and from there the top right; top right
    // pressed from its own cell gives the top centre, then the top left.
    const bool forwards = action == Action::topLeftSixth || action == Action::bottomLeftSixth;
    for (const SixthStep& step : sixthSteps) {
        if (step.from == last->subAction->value()) return sixth(forwards ? step.forwards : step.backwards, frame);
    }
    // The last sub-action is no single sixth, so there is no place in the cycle to go on from.
    return sixth(action, frame);
}

// --- Repeats of thirds, fourths and centre sixths ----------------------------------

// The shape a repeat gives. `lastWasLandscape` says in which form the last
// sub-action was (side by side or stacked); most shapes follow the frame.
using NextShape = Rule (*)(const Frame& frame, bool lastWasLandscape);

// The shape is a template argument, so each use is a plain function whose address fits the
// constant table below.
template <Third which>
Rule nextThird(const Frame& frame, bool) {
    return third(which, frame);
}
template <Fourth which>
Rule nextFourth(const Frame& frame, bool) {
    return fourth(which, frame, frame.landscape);
}
// Keeps the last form even if the frame has turned. After a side by side fourth, the next shape in
// a portrait frame of 900 by 1400 is still a full-height part, 675 wide for three fourths.
template <Fourth which>
Rule nextFourthInLastForm(const Frame& frame, bool lastWasLandscape) {
    return fourth(which, frame, lastWasLandscape);
}
// The end of the inner fourths' growth. It uses a plain half and not the cycled share, because the
// growth itself is the size cycle here.
Rule centreHalfInLastForm(const Frame& frame, bool lastWasLandscape) {
    return centreHalf(frame, lastWasLandscape, 0.5);
}
template <TwoSixths which>
Rule nextTwoSixths(const Frame& frame, bool) {
    return twoSixths(which, frame);
}

// One row of the stepping table. A row applies when the action matches, the last action matches or
// is left open, and the last sub-action equals one of the two forms.
struct RepeatStep {
    Action::Value action;
    // None: whatever the last snap's action was.
    std::optional<Action::Value> lastAction;
    // The last sub-action in its landscape and its portrait form; none: that
    // form does not lead here.
    std::optional<SubAction::Value> lastLandscape;
    std::optional<SubAction::Value> lastPortrait;
    // Called with true when the landscape form matched and with false when the portrait form did.
    NextShape next;
};

// An empty value makes repeatedShape() skip the test of the last action.
constexpr std::optional<Action::Value> anyAction;
// An empty optional does not compare equal to a value, so a form filled with this cannot match. It
// splits a step in two where landscape and portrait lead to different corners.
constexpr std::optional<SubAction::Value> neither;

// Pressed again while a repeat mode is on, these actions step on from the
// sub-action the last snap left; the first row that matches decides.
constexpr RepeatStep repeatSteps[] = {
    // Thirds: first, centre, last, and back from the other end; two-thirds change sides.
    {Action::firstThird, Action::lastThird, Sub::leftThird, Sub::topThird, nextThird<Third::centre>},
    {Action::firstThird, Action::firstThird, Sub::leftThird, Sub::topThird, nextThird<Third::centre>},
    {Action::firstThird, Action::firstThird, Sub::centerVerticalThird, Sub::centerHorizontalThird,
     nextThird<Third::last>},
    {Action::lastThird, Action::firstThird, Sub::rightThird, Sub::bottomThird, nextThird<Third::centre>},
    {Action::lastThird, Action::lastThird, Sub::centerVerticalThird, Sub::centerHorizontalThird,
     nextThird<Third::first>},
    {Action::lastThird, Action::lastThird, Sub::rightThird, Sub::bottomThird, nextThird<Third::centre>},
    {Action::firstTwoThirds, anyAction, Sub::leftTwoThirds, Sub::topTwoThirds, nextThird<Third::lastTwo>},
    {Action::lastTwoThirds, anyAction, Sub::rightTwoThirds, Sub::bottomTwoThirds, nextThird<Third::firstTwo>},

    // Fourths: one step along and back from the other end; the inner fourths
    // grow to three-fourths, then to the centre half.
    {Action::firstFourth, Action::lastFourth, Sub::leftFourth, Sub::topFourth, nextFourth<Fourth::second>},
    {Action::firstFourth, Action::firstFourth, Sub::leftFourth, Sub::topFourth, nextFourth<Fourth::second>},
    {Action::firstFourth, Action::firstFourth, Sub::centerLeftFourth, Sub::centerTopFourth, nextFourth<Fourth::third>},
    {Action::firstFourth, Action::firstFourth, Sub::centerRightFourth, Sub::centerBottomFourth,
     nextFourth<Fourth::last>},
    {Action::lastFourth, Action::firstFourth, Sub::rightFourth, Sub::bottomFourth, nextFourth<Fourth::third>},
    {Action::lastFourth, Action::lastFourth, Sub::rightFourth, Sub::bottomFourth, nextFourth<Fourth::third>},
    {Action::lastFourth, Action::lastFourth, Sub::centerRightFourth, Sub::centerBottomFourth,
     nextFourth<Fourth::second>},
    {Action::lastFourth, Action::lastFourth, Sub::centerLeftFourth, Sub::centerTopFourth, nextFourth<Fourth::first>},
    {Action::secondFourth, Action::secondFourth, Sub::centerLeftFourth, Sub::centerTopFourth,
     nextFourthInLastForm<Fourth::lastThree>},
    {Action::secondFourth, Action::secondFourth, Sub::rightThreeFourths, Sub::bottomThreeFourths, centreHalfInLastForm},
    {Action::thirdFourth, Action::thirdFourth, Sub::centerRightFourth, Sub::centerBottomFourth,
     nextFourthInLastForm<Fourth::firstThree>},
    {Action::thirdFourth, Action::thirdFourth, Sub::leftThreeFourths, Sub::topThreeFourths, centreHalfInLastForm},
    {Action::firstThreeFourths, anyAction, Sub::leftThreeFourths, Sub::topThreeFourths, nextFourth<Fourth::lastThree>},
    {Action::lastThreeFourths, anyAction, Sub::rightThreeFourths, Sub::bottomThreeFourths,
     nextFourth<Fourth::firstThree>},

    // Centre sixths: two-sixths, right then left.
    {Action::topCenterSixth, anyAction, Sub::topCenterSixthLandscape, neither, nextTwoSixths<TwoSixths::topRight>},
    {Action::topCenterSixth, anyAction, neither, Sub::leftCenterSixthPortrait, nextTwoSixths<TwoSixths::bottomLeft>},
    {Action::topCenterSixth, anyAction, Sub::topRightTwoSixthsLandscape, Sub::bottomLeftTwoSixthsPortrait,
     nextTwoSixths<TwoSixths::topLeft>},
    {Action::bottomCenterSixth, anyAction, Sub::bottomCenterSixthLandscape, Sub::rightCenterSixthPortrait,
     nextTwoSixths<TwoSixths::bottomRight>},
    {Action::bottomCenterSixth, anyAction, Sub::bottomRightTwoSixthsLandscape, neither,
     nextTwoSixths<TwoSixths::bottomLeft>},
    {Action::bottomCenterSixth, anyAction, neither, Sub::bottomRightTwoSixthsPortrait,
     nextTwoSixths<TwoSixths::topRight>},
};

// The shape a repeated press steps on to, or none when the press starts afresh.
std::optional<Rule> repeatedShape(Action action, const SnapRecord& last, const Frame& frame) {
    // The caller must have checked that the sub-action is set.
    const SubAction::Value lastSub = last.subAction->value();
    for (const RepeatStep& step : repeatSteps) {
        if (step.action != action.value()) continue;
        if (step.lastAction && *step.lastAction != last.action.value()) continue;
        // The column that matches, not the frame, tells which form the last snap had. Pressing the
        // first third with a record of that action and the left third gives the centre, and from
        // the centre the last third.
        if (step.lastLandscape == lastSub) return step.next(frame, true);
        if (step.lastPortrait == lastSub) return step.next(frame, false);
    }
    // Cycles close through this exit: the first third has no row for the right third it reached
    // itself, so the next press draws the first third anew.
    return std::nullopt;
}

// --- Maximise and place ----------------------------------------------------------

Rect almostMaximized(const Frame& frame, double share) {
    // A share outside the range above 0 up to 1 falls back to 0.9. A share that is not a number
    // fails both comparisons and falls back too.
    const double kept = (share > 0 && share <= 1) ? share : 0.9;
    const double width = std::round(frame.width * kept);
    const double height = std::round(frame.height * kept);
    return Rect(frame.left + std::round((frame.width - width) * 0.5),
                frame.bottom + std::round((frame.height - height) * 0.5), width, height);
}

// Moves keep the window's size along the move and centre it across it.
Rect moved(Action action, const Rect& window, const Rect& frame) {
    if (action == Action::moveLeft || action == Action::moveRight) {
        // The window goes flush against the edge it moves to. One wider than the frame gets an x
        // left of the frame on a move to the right; fit() brings it back to the left edge.
        const double x = action == Action::moveLeft ? frame.minX() : frame.maxX() - window.width();
        // A window at least as high as the frame is cut to the frame's height instead of being
        // centred with a negative offset.
        if (window.height() >= frame.height()) return Rect(x, frame.minY(), window.width(), frame.height());
        return Rect(x, frame.minY() + std::round((frame.height() - window.height()) * 0.5), window.width(),
                    window.height());
    }
    // Every action that is not left, right or up is treated as a move down.
    const double y = action == Action::moveUp ? frame.maxY() - window.height() : frame.minY();
    if (window.width() >= frame.width()) return Rect(frame.minX(), y, frame.width(), window.height());
    return Rect(frame.minX() + std::round((frame.width() - window.width()) * 0.5), y, window.width(), window.height());
}

// larger and smaller: a step on each side, anchored to the edges of the
// frame the window already touches.
Rect resized(bool smaller, const Rect& window, const Frame& frame, const SnapSettings& settings) {
    // A step of 0 or less falls back to 30. The sign is turned for shrinking, so the sums below
    // serve both directions.
    double step = settings.sizeStep > 0 ? settings.sizeStep : 30;
    if (smaller) step = -step;
    // Rounded down, so an odd step is shared unevenly: growing by 25 moves the left edge out by 12
    // and the right one by 13. For shrinking, -12.5 becomes -13.
    const double half = std::floor(step * 0.5);
    const double gap = settings.gap;
    // A window placed with gaps stands one gap away from the frame's edge and must still count as
    // touching it; without gaps 5 points are allowed.
    const double tolerance = gap > 0 ? gap : 5;
    const bool left = std::fabs(window.minX() - frame.left) <= tolerance;
    const bool right = std::fabs(window.maxX() - frame.right) <= tolerance;
    const bool top = std::fabs(window.maxY() - frame.top) <= tolerance;
    const bool bottom = std::fabs(window.minY() - frame.bottom) <= tolerance;

    double width = window.width() + step;
    double x = window.minX() - half;
    if (right) {
        if (left) {
            // Touching both sides, the window keeps spanning the frame between the gaps. A left
            // half therefore grows or shrinks in width alone, while its full height stays.
            x = frame.left + gap;
            width = frame.width - 2 * gap;
        } else {
            // Recomputed from the new width so that the right edge stays put and the whole step
            // shows on the left.
            x = frame.right - width - gap;
        }
    } else if (left) {
        x = frame.left + gap;
    }
    // Just the size is capped here; an x that now reaches outside the frame is pulled back by
    // fit().
    if (width >= frame.width) width = frame.width;

    double height = window.height() + step;
    double y = window.minY() - half;
    // The same anchoring as for the width, with the bottom edge in the place of the left and the
    // top in the place of the right, since y grows upwards.
    if (top) {
        if (bottom) {
            y = frame.bottom + gap;
            height = frame.height - 2 * gap;
        } else {
            y = frame.top - height - gap;
        }
    } else if (bottom) {
        y = frame.bottom + gap;
    }
    if (height >= frame.height) {
        height = frame.height;
        y = window.minY();
    }

    // With all four edges touched, the anchoring above would fill the frame again and smaller
    // would do nothing. The step is therefore taken around the middle: at 30 the window loses 15
    // points on each side.
    if (smaller && left && right && top && bottom) {
        x = window.minX() - half;
        y = window.minY() - half;
        width = window.width() + step;
        height = window.height() + step;
    }
    // Shrinking stops before a side reaches a quarter of the frame, and then neither side changes.
    // In a frame 1600 wide, a window of 420 would become 390, which is not above 400, so it stays
    // as it is.
    if (smaller && (width <= std::floor(frame.width * 0.25) || height <= std::floor(frame.height * 0.25))) {
        return Rect(window.minX(), window.minY(), window.width(), window.height());
    }
    return Rect(x, y, width, height);
}

// --- One action inside one usable frame ---------------------------------------------

Rule ruleFor(const SnapRequest& request, const Rect& usable) {
    const Frame frame(usable);
    const Action action = request.action;
    const Rect& window = request.window;
    const std::optional<SnapRecord>& last = request.last;
    const RepeatMode mode = request.settings.repeatMode;
    // Thirds, fourths and sixths step on whenever a repeat mode is on.
    const bool repeats = mode != RepeatMode::off && last && last->subAction;
    // Tried before the switch, so a matching row replaces the action's first shape. The corner
    // sixths have no rows and reach cornerSixth() further down.
    if (repeats) {
        if (auto next = repeatedShape(action, *last, frame)) return *next;
    }
    // Affects the halves, the corners and the centre half; the thirds, fourths and sixths below
    // have fixed sizes and change through their sub-actions instead.
    const double share = mode.resizes() ? cycleShare(request) : 0.5;

    switch (action) {
        case Action::topHalf:
        case Action::bottomHalf: {
            const double height = std::floor(frame.height * share);
            return {
                Rect(frame.left, action == Action::topHalf ? frame.top - height : frame.bottom, frame.width, height),
                std::nullopt};
        }
        case Action::topLeft:
        case Action::topRight:
        case Action::bottomLeft:
        case Action::bottomRight: {
            const double width = std::floor(frame.width * share);
            // A corner's height stays at half the frame while its width follows the cycle.
            const double height = std::floor(frame.height * 0.5);
            const bool leftSide = action == Action::topLeft || action == Action::bottomLeft;
            const bool topSide = action == Action::topLeft || action == Action::topRight;
            return {Rect(leftSide ? frame.left : frame.right - width, topSide ? frame.top - height : frame.bottom,
                         width, height),
                    std::nullopt};
        }
        case Action::centerHalf:
            return centreHalf(frame, frame.landscape, share);

        case Action::firstThird:
            return third(Third::first, frame);
        case Action::centerThird:
            return third(Third::centre, frame);
        case Action::lastThird:
            return third(Third::last, frame);
        case Action::firstTwoThirds:
            return third(Third::firstTwo, frame);
        case Action::centerTwoThirds:
            return third(Third::centreTwo, frame);
        case Action::lastTwoThirds:
            return third(Third::lastTwo, frame);

        case Action::firstFourth:
            return fourth(Fourth::first, frame, frame.landscape);
        case Action::secondFourth:
            return fourth(Fourth::second, frame, frame.landscape);
        case Action::thirdFourth:
            return fourth(Fourth::third, frame, frame.landscape);
        case Action::lastFourth:
            return fourth(Fourth::last, frame, frame.landscape);
        case Action::firstThreeFourths:
            return fourth(Fourth::firstThree, frame, frame.landscape);
        case Action::centerThreeFourths:
            return fourth(Fourth::centreThree, frame, frame.landscape);
        case Action::lastThreeFourths:
            return fourth(Fourth::lastThree, frame, frame.landscape);

        case Action::topLeftSixth:
        case Action::topRightSixth:
        case Action::bottomLeftSixth:
        case Action::bottomRightSixth:
            return cornerSixth(action, frame, repeats, last);
        case Action::topCenterSixth:
        case Action::bottomCenterSixth:
            return sixth(action, frame);

        case Action::maximize:
            return {usable, std::nullopt};
        case Action::almostMaximize:
            return {almostMaximized(frame, request.settings.almostMaximizeShare), std::nullopt};
        case Action::maximizeHeight:
            // Keeps the window's own x and width, even where they lie partly outside the frame;
            // fit() moves the window inside afterwards.
            return {Rect(window.minX(), frame.bottom, window.width(), frame.height), std::nullopt};
        case Action::maximizeWidth:
            return {Rect(frame.left, window.minY(), frame.width, window.height()), std::nullopt};
        case Action::larger:
        case Action::smaller:
            return {resized(action == Action::smaller, window, frame, request.settings), std::nullopt};

        default:
            // The moves; the halves, centre, restore and display moves are placed by the caller.
            return {moved(action, window, usable), std::nullopt};
    }
}

// --- Placements that may change screen -----------------------------------------------

// Carries the usable frame it was placed in as its bounds, so it is not worked out twice.
Placement onScreen(const Rect& rect, int screen, Action action, const Rect& usable) {
    return Placement{rect, screen, action, std::nullopt, usable};
}

// Depending on the repeat mode, a repeated press cycles the width on the same screen or carries
// the window over to the neighbouring one. A first press gives a plain half in every mode, since
// cycleShare() also starts at 0.5.
std::optional<Placement> placeSideHalf(const SnapRequest& request, int screen) {
    const auto& screens = request.screens;
    const Action action = request.action;
    const bool left = action == Action::leftHalf;
    const Rect usable = screens[screen].usableFrame();
    const RepeatMode mode = request.settings.repeatMode;
    const Placement plain = onScreen(sideHalf(usable, left, 0.5), screen, action, usable);
    auto sized = [&] { return onScreen(sideHalf(usable, left, cycleShare(request)), screen, action, usable); };

    switch (mode) {
        case RepeatMode::off:
            return plain;
        case RepeatMode::cycleSizes:
            return sized();
        case RepeatMode::acrossAndCycle:
            // With a single screen there is nowhere to cross to, so the mode acts as plain size
            // cycling.
            if (screens.size() == 1) return sized();
            break;
        case RepeatMode::acrossDisplays:
            break;
    }
    const bool again = request.last && request.last->action == action;
    const auto adjacent = SnapGeometry::adjacent(screen, screens);
    // Without a neighbour, or on a first press, the window takes the half on its own screen.
    if (!again || !adjacent) return plain;
    const int target = left ? adjacent->previous : adjacent->next;
    if (mode == RepeatMode::acrossAndCycle) {
        // At the end of the row the window stays and cycles its size instead.
        const std::vector<int> order = SnapGeometry::ordered(screens);
        // Going to the previous screen yields the last of the row only by wrapping round from the
        // first, and the reverse holds for the right. With screens A and B from left to right, a
        // repeated left half on B crosses to A, while on A it cycles the width.
        if (target == (left ? order.back() : order.front())) return sized();
    }
    const Rect next = screens[target].usableFrame();
    // Arrives on the half nearest to the screen it left, so a left half crosses to the right half
    // of the previous screen. The placement names that opposite action, which also makes
    // calculate() use the gap edges of the side really taken.
    return onScreen(sideHalf(next, !left, 0.5), target, left ? Action::rightHalf : Action::leftHalf, next);
}

// Needs at least two screens and a neighbour; otherwise there is no placement and calculate()
// returns nothing.
std::optional<Placement> placeDisplayMove(const SnapRequest& request, int screen) {
    if (request.screens.size() < 2) return std::nullopt;
    const auto adjacent = SnapGeometry::adjacent(screen, request.screens);
    if (!adjacent) return std::nullopt;
    const int target = request.action == Action::nextDisplay ? adjacent->next : adjacent->previous;
    const Rect usable = request.screens[target].usableFrame();
    // A maximised window arrives maximised.
    if (request.last && request.last->action == Action::maximize)
        return onScreen(usable, target, Action::maximize, usable);
    // The size is carried over and centred, and cut where the new screen is smaller.
    const CentreFit fitted = centreFit(request.window, usable);
    // If the window is larger than the new frame both ways, centreFit() reports maximise, and the
    // placement takes that action instead of the display move.
    return onScreen(fitted.rect, target, fitted.action.value_or(request.action), usable);
}

// The first press moves to the edge of the present screen. A repeated one crosses to the neighbour
// if the mode allows it; with no neighbour it falls through to the ordinary move.
std::optional<Placement> placeMove(const SnapRequest& request, int screen) {
    const Action action = request.action;
    const bool again = request.last && request.last->action == action;
    if (request.settings.repeatMode.traversesDisplays() && again && request.screens.size() >= 2) {
        if (const auto adjacent = SnapGeometry::adjacent(screen, request.screens)) {
            const bool left = action == Action::moveLeft;
            const int target = left ? adjacent->previous : adjacent->next;
            // Arrives at the near edge of the next screen, as the opposite move.
            const Action opposite = left ? Action::moveRight : Action::moveLeft;
            const Rect usable = request.screens[target].usableFrame();
            // The opposite move sets the window against the edge it enters by: moving left onto
            // the previous screen places it at that screen's right edge.
            return onScreen(moved(opposite, request.window, usable), target, opposite, usable);
        }
    }
    const Rect usable = request.screens[screen].usableFrame();
    return onScreen(moved(action, request.window, usable), screen, action, usable);
}

// One infinite or undefined coordinate is enough to fail the whole frame.
bool isFinite(const Rect& r) {
    return std::isfinite(r.origin.x) && std::isfinite(r.origin.y) && std::isfinite(r.size.width) &&
           std::isfinite(r.size.height);
}

}  // namespace

// The share for this press, taken from the count of the last snap if it had the same action. A
// count of 0 gives the first entry, 1 the second and 3 the first again; after another action it
// starts at one half.
double cycleShare(const SnapRequest& request) {
    if (request.last && request.last->action == request.action) return shareCycle[modulo3(request.last->count)];
    return 0.5;
}

// Centres a window without enlarging it, and cuts a side that is longer than the frame's. An
// action is returned only when both sides are too long, because the result is then the whole frame
// and counts as maximised.
CentreFit centreFit(const Rect& window, const Rect& frame) {
    // Strictly larger: a window of exactly the frame's size passes through the last branch with
    // offsets of 0 and is not reported as maximised.
    if (window.height() > frame.height()) {
        if (window.width() > frame.width()) return {frame, Action::maximize};
        return {Rect(frame.minX() + std::round((frame.width() - window.width()) * 0.5), frame.minY(), window.width(),
                     frame.height()),
                std::nullopt};
    }
    // The offset is rounded and the size kept, so a window 701 high in a frame 1000 high starts
    // 150 above the bottom.
    const double y = frame.minY() + std::round((frame.height() - window.height()) * 0.5);
    if (window.width() > frame.width()) return {Rect(frame.minX(), y, frame.width(), window.height()), std::nullopt};
    return {Rect(frame.minX() + std::round((frame.width() - window.width()) * 0.5), y, window.width(), window.height()),
            std::nullopt};
}

// The index must already be valid for the request's screens, as calculate() ensures; it is used
// here without a check.
std::optional<Placement> place(const SnapRequest& request, int screen) {
    switch (request.action) {
        case Action::leftHalf:
        case Action::rightHalf:
            return placeSideHalf(request, screen);
        case Action::nextDisplay:
        case Action::previousDisplay:
            return placeDisplayMove(request, screen);
        case Action::moveLeft:
        case Action::moveRight:
            return placeMove(request, screen);
        case Action::center: {
            // Centring reads the usable frame with arguments of its own. The same frame goes along
            // as the bounds, so fit() does not push the window back into a different one.
            const Rect usable = request.screens[screen].usableFrame(true, false);
            const CentreFit fitted = centreFit(request.window, usable);
            return Placement{fitted.rect, screen, fitted.action.value_or(Action::center), std::nullopt, usable};
        }
        // calculate() answers restore before it gets here, as that needs no shape.
        case Action::restore:
            return std::nullopt;
        default: {
            const Rect usable = request.screens[screen].usableFrame();
            const Rule rule = ruleFor(request, usable);
            // Keeps the requested action even when a repeat drew another cell; the sub-action
            // carries the difference. The stepping table relies on this pairing, for example first
            // third with the centre cell.
            return Placement{rule.rect, screen, request.action, rule.subAction, usable};
        }
    }
}

// Returns nothing if there is no screen, the window's frame is null, the action has no placement,
// the gaps use up the space or the result is not finite. Callers must leave the window alone in
// that case.
std::optional<SnapResult> calculate(const SnapRequest& request) {
    const auto& screens = request.screens;
    if (screens.empty() || request.window.isNull()) return std::nullopt;
    const int count = static_cast<int>(screens.size());

    if (request.action == Action::restore) {
        if (!request.restoreRect || !isFinite(*request.restoreRect)) return std::nullopt;
        const Rect& back = *request.restoreRect;
        const int screen = SnapGeometry::screenIndex(back, screens);
        // The saved frame is returned untouched, with no gaps, size limits or bounds applied, so
        // the window gets back exactly what it had.
        return SnapResult{back, back, screen, Action::restore, std::nullopt, screens[screen].usableFrame()};
    }

    // A given index is clamped and not refused: with two screens, -1 means the first and 5 the
    // second. Without one, the window's own position decides.
    const int screen = request.screenIndex ? std::clamp(*request.screenIndex, 0, count - 1)
                                           : SnapGeometry::screenIndex(request.window, screens);
    const std::optional<Placement> placement = place(request, screen);
    if (!placement || placement->rect.isNull()) return std::nullopt;

    const double gap = request.settings.gap;
    Rect calculated = placement->rect;
    if (gap > 0) {
        // The sub-action goes first because it names the cell really filled, whose inner edges may
        // differ from those of the requested action. The edges come from the placement and not the
        // request, since a crossing may have swapped left and right.
        const GapEdges shared =
            placement->subAction ? placement->subAction->gapSharedEdges() : placement->action.gapSharedEdges();
        calculated = SnapGeometry::applyGaps(calculated, placement->action.gapDimension(), shared, gap);
        // No room left inside the gaps: nothing sensible to place.
        if (calculated.isNull()) return std::nullopt;
    }

    // The frame of the target screen, which after a crossing is not the screen the window started
    // on.
    const Rect bounds = placement->bounds.value_or(screens[placement->screenIndex].usableFrame());
    // A window that cannot be resized keeps its own size for sizing actions; fit() then centres it
    // on the area it should have filled.
    const bool keepsSize = request.action.resizes() && !request.resizable;
    const Rect rect = fit(calculated, request.window, request.limits, keepsSize, bounds, gap);
    // Damaged inputs (a frame or a setting that is not a number) must never
    // turn into a frame written to a window.
    if (!isFinite(rect)) return std::nullopt;
    // Both frames are returned: the final one, and the one before size limits and bounds, so that
    // a caller can tell whether the window could take the intended shape.
    return SnapResult{rect, calculated, placement->screenIndex, placement->action, placement->subAction, bounds};
}

// The frame an action gives on a first press: without a last snap no cycle or crossing applies,
// and without a saved frame restore gives nothing.
std::optional<SnapResult> footprint(WindowAction of, const Rect& window, const std::vector<SnapScreen>& screens,
                                    int screenIndex, const std::optional<SizeLimits>& limits, bool resizable,
                                    const SnapSettings& settings) {
    return calculate(
        SnapRequest{of, window, screens, screenIndex, std::nullopt, std::nullopt, limits, resizable, settings});
}

// Applies the size limits around the middle of the given frame and then moves the result inside
// the bounds. It shifts but does not shrink to the bounds, so a window whose minimum is larger
// than the screen still sticks out.
Rect fit(const Rect& rect, const Rect& window, const std::optional<SizeLimits>& limits, bool keepsSize, const Rect& in,
         double gap) {
    Size wanted(keepsSize ? window.width() : rect.width(), keepsSize ? window.height() : rect.height());
    if (limits) {
        // The minimum also applies to a size that is being kept, since it is compared with the
        // wanted size and not with the calculated one.
        wanted.width = std::max(wanted.width, limits->minimum.width);
        wanted.height = std::max(wanted.height, limits->minimum.height);
        if (limits->maximum) {
            // The maximum wins over the minimum; 0 or less bounds nothing.
            if (limits->maximum->width > 0 && limits->maximum->width < wanted.width)
                wanted.width = limits->maximum->width;
            if (limits->maximum->height > 0) wanted.height = std::min(wanted.height, limits->maximum->height);
        }
    }

    double x = rect.minX();
    double width = rect.width();
    // Differences of up to half a point are ignored, so a fractional size, such as a centre third
    // of 333.33 against a minimum of 333.6, does not shift the window.
    if (std::fabs(wanted.width - width) > 0.5) {
        // A window that must be larger than its area spreads evenly on both sides. An area from
        // 505 to 990 with a minimum width of 600 is 115 short, so x moves by -58 to 447.
        x = rect.minX() + std::round((rect.width() - wanted.width) * 0.5);
        width = wanted.width;
    }
    double y = rect.minY();
    double height = rect.height();
    if (std::fabs(wanted.height - height) > 0.5) {
        y = rect.minY() + std::round((rect.height() - wanted.height) * 0.5);
        height = wanted.height;
    }

    if (x < in.minX()) {
        x = in.minX();
    } else if (x + width > in.maxX()) {
        // Pushed back from the right edge with one gap left free. In the example above, with
        // bounds from 0 to 1000 and a gap of 10, 447 plus 600 passes the edge, so x becomes 390.
        // If the width does not fit at all, the left edge wins and the rest sticks out on the
        // right.
        x = std::max(in.minX(), in.maxX() - width - gap);
    }
    if (y < in.minY()) {
        y = in.minY();
    } else if (y + height > in.maxY()) {
        // As y grows upwards, a window that is too high rests on the bottom edge of the bounds and
        // sticks out at the top.
        y = std::max(in.minY(), in.maxY() - height - gap);
    }
    return Rect(x, y, width, height);
}

}  // namespace pellucor::SnapCalculator
