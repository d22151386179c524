/*
 * Builds the one log line for a refused window move, always starting with the road.
 */
#include "app/engine/move_refusal.h"

namespace pellucor {

std::string refusalText(MoveRefusal refusal, const RefusalSubject& about) {
    // Copied into strings because + does not join a std::string with a string_view.
    const std::string road(about.road), app(about.app), detail(about.detail);
    switch (refusal) {
        case MoveRefusal::noWindow:
            return road + ": " + app + " has no window to " + detail;
        case MoveRefusal::leftAlone:
            return road + ": " + app + "'s window left alone (" + detail + ")";
        case MoveRefusal::nothingToGoBackTo:
            return road + ": nothing to go back to for " + detail;
        case MoveRefusal::nothingToDo:
            return road + ": nothing to do for " + detail;
        case MoveRefusal::alreadyThere:
            return road + ": " + detail + " is already there";
        case MoveRefusal::alreadyAtPick:
            return road + ": " + detail + " is already at " + std::string(about.place);
    }
    // Only a value outside the enumerators gets here; without a default case the compiler can warn
    // about an unhandled one.
    return road;
}

}  // namespace pellucor
