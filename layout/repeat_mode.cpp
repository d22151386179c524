/*
 * Supplies the wording for repeat modes and their JSON form. Titles and details come from a table
 * indexed by the mode's ordinal, while hints come from a switch over the window action that gives
 * one text per mode, from which repeatNote picks. The texts are string literals, so the views
 * handed out stay valid for the whole run. Reading JSON throws on a value that is not a string or
 * names no mode.
 */
#include "layout/repeat_mode.h"

#include <ostream>
#include <string>

#include <nlohmann/json.hpp>

#include "layout/raw_value_json.h"
#include "layout/window_action.h"

namespace pellucor {
namespace {

struct ModeInfo {
    std::string_view title;
    std::string_view detail;
};

// Rows must follow the order of RepeatModeCase, since the lookup is by ordinal. One row too many
// fails to compile, but a forgotten row becomes empty texts and swapped rows go unnoticed.
constexpr std::array<ModeInfo, RepeatMode::count> kModes{{
    {"Cycle sizes",
     "Press a half or a corner again for two-thirds, then one third. Thirds, fourths and sixths step through."},
    {"Next display", "Press left or right again at the screen\u2019s edge to go on to the next display."},
    {"Both", "Left and right go on to the next display; the other halves and the corners cycle sizes."},
    {"Nothing", "Pressing a shortcut again leaves the window where it is."},
}};

// One hint per mode, in the order cycleSizes, acrossDisplays, acrossAndCycle;
// an empty text is no hint. Under off there is never one.
struct Notes {
    std::string_view cycle;
    std::string_view across;
    std::string_view both;
};

constexpr std::string_view kTwoThirds = "Again for two-thirds, then a third";
constexpr std::string_view kNextThird = "Again for the next third";
constexpr std::string_view kOtherSide = "Again for the other side\u2019s";
constexpr std::string_view kNextFourth = "Again for the next fourth";
constexpr std::string_view kThreeFourths = "Again for three-fourths, then the centre half";
constexpr std::string_view kNextSixth = "Again for the next sixth";
constexpr std::string_view kTwoSixths = "Again for two-sixths, right then left";
constexpr std::string_view kEdge = "Again at the edge to go on to the next display";

Notes notesFor(WindowAction action) {
    using A = WindowAction;
    switch (action) {
        case A::leftHalf:
        case A::rightHalf:
            // The left and right halves are the one group with a different hint for each of the
            // three modes.
            return {kTwoThirds, "Again to go on to the next display",
                    "Again for the next display, or two-thirds on one screen"};
        case A::centerHalf:
        case A::topHalf:
        case A::bottomHalf:
        case A::topLeft:
        case A::topRight:
        case A::bottomLeft:
        case A::bottomRight:
            // No hint under acrossDisplays, and the cycling hint under the combined mode, in line
            // with that mode's detail text.
            return {kTwoThirds, {}, kTwoThirds};
        case A::firstThird:
        case A::lastThird:
            // From here down to the sixths the hint is the same in all three modes, so only off
            // silences it.
            return {kNextThird, kNextThird, kNextThird};
        case A::firstTwoThirds:
        case A::lastTwoThirds:
        case A::firstThreeFourths:
        case A::lastThreeFourths:
            return {kOtherSide, kOtherSide, kOtherSide};
        case A::firstFourth:
        case A::lastFourth:
            return {kNextFourth, kNextFourth, kNextFourth};
        case A::secondFourth:
        case A::thirdFourth:
            return {kThreeFourths, kThreeFourths, kThreeFourths};
        case A::topLeftSixth:
        case A::topRightSixth:
        case A::bottomLeftSixth:
        case A::bottomRightSixth:
            return {kNextSixth, kNextSixth, kNextSixth};
        case A::topCenterSixth:
        case A::bottomCenterSixth:
            return {kTwoSixths, kTwoSixths, kTwoSixths};
        case A::moveLeft:
        case A::moveRight:
            // Moves get a hint just in the two modes for which traversesDisplays is true.
            return {{}, kEdge, kEdge};
        default:
            // Also takes in an action added later, without a compiler warning, so it has no hint
            // until it is listed above.
            return {};
    }
}

}  // namespace

std::string_view RepeatMode::title() const { return kModes[ordinal()].title; }
std::string_view RepeatMode::detail() const { return kModes[ordinal()].detail; }

std::optional<std::string_view> WindowAction::repeatNote(const RepeatMode& mode) const {
    const Notes notes = notesFor(*this);
    std::string_view note;
    switch (mode) {
        case RepeatMode::cycleSizes:
            note = notes.cycle;
            break;
        case RepeatMode::acrossDisplays:
            note = notes.across;
            break;
        case RepeatMode::acrossAndCycle:
            note = notes.both;
            break;
        // Leaves the note empty, which becomes an absent hint below.
        case RepeatMode::off:
            break;
    }
    // Callers get either a real text or nothing: topHalf under acrossDisplays has an empty entry
    // and so returns no hint.
    if (note.empty()) return std::nullopt;
    return note;
}

}  // namespace pellucor

pellucor::RepeatMode nlohmann::adl_serializer<pellucor::RepeatMode>::from_json(const nlohmann::json& j) {
    return pellucor::rawValueFromJson<pellucor::RepeatMode>(j, "repeat mode");
}

void nlohmann::adl_serializer<pellucor::RepeatMode>::to_json(nlohmann::json& j, pellucor::RepeatMode mode) {
    j = std::string(mode.rawValue());
}
