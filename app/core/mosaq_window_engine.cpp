/*
 * Converts pause reasons to and from their text, and names the groups of changed preferences. The
 * stub engine writes both kinds of text into its log lines.
 */
#include "app/core/mosaq_window_engine.h"

namespace pellucor {

// The match is exact, case included: "locked" gives a pause, while "Locked" or an empty text gives
// none. These texts must stay the same as those in rawValue() for a value to survive the round
// trip.
std::optional<MosaqPause> MosaqPause::fromRawValue(std::string_view text) {
    if (text == "off") return MosaqPause(off);
    if (text == "noAccessibility") return MosaqPause(noAccessibility);
    if (text == "locked") return MosaqPause(locked);
    return std::nullopt;
}

std::string_view MosaqPause::rawValue() const {
    switch (value_) {
        case off:
            return "off";
        case noAccessibility:
            return "noAccessibility";
        case locked:
            return "locked";
    }
    // Reached only by a value outside the named cases.
    return "off";
}

std::string_view caseName(MosaqPreferenceChange change) {
    switch (change) {
        case MosaqPreferenceChange::shortcuts:
            return "shortcuts";
        case MosaqPreferenceChange::behaviour:
            return "behaviour";
        case MosaqPreferenceChange::snapAreas:
            return "snapAreas";
        case MosaqPreferenceChange::ignoredApps:
            return "ignoredApps";
        case MosaqPreferenceChange::todo:
            return "todo";
        case MosaqPreferenceChange::anywhere:
            return "anywhere";
        case MosaqPreferenceChange::sizePicker:
            return "sizePicker";
        case MosaqPreferenceChange::layouts:
            return "layouts";
        case MosaqPreferenceChange::all:
            return "all";
    }
    return "all";
}

}  // namespace pellucor
