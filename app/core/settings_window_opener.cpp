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

void SettingsWindowOpener::show(std::optional<std::string> place) {
    shown_ = true;
    ++timesShown_;
    ServiceCalls::record("settings show" + (place ? " " + *place : std::string()));
    if (onShow) onShow(std::move(place));
}

}  // namespace pellucor
