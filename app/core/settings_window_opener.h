#pragma once

// How the core and the menu bar open the settings window, which lives above
// them: whoever launches hands in the real window's calls. Without them the
// calls are only counted and recorded (tests of the launch).

#include <functional>
#include <optional>

#include "app/core/settings_place.h"

namespace pellucor {

class SettingsWindowOpener {
  public:
    static SettingsWindowOpener& shared();

    // None keeps the place last shown.
    std::function<void(std::optional<MosaqSettingsPlace> place)> onShow;
    std::function<void()> onObserveHide;
    // The place while the window is visible or miniaturised, none while it
    // is closed.
    std::function<std::optional<MosaqSettingsPlace>()> onCurrentPlace;

    void observeHide();
    void show(std::optional<MosaqSettingsPlace> place = std::nullopt);

    bool isShown() const { return shown_; }
    // Without the real window: the place last asked for while shown.
    std::optional<MosaqSettingsPlace> currentPlace() const;
    int timesShown() const { return timesShown_; }
    void reset() { *this = SettingsWindowOpener(); }

  private:
    bool observing_ = false;
    bool shown_ = false;
    int timesShown_ = 0;
    MosaqSettingsPlace lastPlace_;
};

}  // namespace pellucor
