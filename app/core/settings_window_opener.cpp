/*
 * Keeps a count and the last place asked for, records each request in ServiceCalls, and then hands
 * it to the matching callback if one is set.
 */
#include "app/core/settings_window_opener.h"

#include "app/core/service_calls.h"

namespace pellucor {

SettingsWindowOpener& SettingsWindowOpener::shared() {
    static SettingsWindowOpener opener;
    return opener;
}

void SettingsWindowOpener::observeHide() {
    if (observing_) return;
    observing_ = true;
    ServiceCalls::record("settings observe hide");
    if (onObserveHide) onObserveHide();
}

void SettingsWindowOpener::show(std::optional<MosaqSettingsPlace> place) {
    shown_ = true;
    ++timesShown_;
    if (place) lastPlace_ = *place;
    ServiceCalls::record("settings show" + (place ? " " + place->text() : std::string()));
    // Moves the place away, so it has to follow the lines that copy it and record its text.
    if (onShow) onShow(std::move(place));
}

std::optional<MosaqSettingsPlace> SettingsWindowOpener::currentPlace() const {
    if (onCurrentPlace) return onCurrentPlace();
    if (!shown_) return std::nullopt;
    return lastPlace_;
}

}  // namespace pellucor
