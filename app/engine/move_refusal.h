#pragma once

// Why a window road leaves a window where it is, and the one line each
// refusal is logged as.

#include <cstdint>
#include <string>
#include <string_view>

namespace pellucor {

enum class MoveRefusal : std::uint8_t {
    noWindow,
    leftAlone,
    nothingToGoBackTo,
    nothingToDo,
    alreadyThere,
    alreadyAtPick
};

struct RefusalSubject {
    // The road: an action's raw value, "size picker", a layout's name, a Todo move's title.
    std::string_view road;
    std::string_view app;
    // The window, or the rule that left it alone, or what would be done to it.
    std::string_view detail;
    // Where it already is.
    std::string_view place;
};

std::string refusalText(MoveRefusal refusal, const RefusalSubject& about);

}  // namespace pellucor
