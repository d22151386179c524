#pragma once

// How the core and the menu bar open the settings window, which lives above
// them: whoever launches hands in the real window's calls. Without them the
// calls are only counted and recorded (tests of the launch).

#include <functional>
#include <optional>
#include <string>

namespace pellucor {

class SettingsWindowOpener {
  public:
    static SettingsWindowOpener& shared();

    // `place`: a section's raw value, or "general/" and a General topic's;
    // none keeps the place last shown.
    std::function<void(std::optional<std::string> place)> onShow;
    std::function<void()> onObserveHide;

    void observeHide();
    void show(std::optional<std::string> place = std::nullopt);

    bool isShown() const { return shown_; }
    int timesShown() const { return timesShown_; }
    void reset() { *this = SettingsWindowOpener(); }

  private:
    bool observing_ = false;
    bool shown_ = false;
    int timesShown_ = 0;
};

}  // namespace pellucor
