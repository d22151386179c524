#pragma once

// The settings window, as much as the launch needs (a stand-in).

#include <optional>
#include <string>

namespace pellucor {

class SettingsWindowController {
  public:
    static SettingsWindowController& shared();

    void observeHide();
    // None keeps the section last shown.
    void show(std::optional<std::string> section = std::nullopt);

    bool isShown() const { return shown_; }
    // The place the window shows: a section's raw value, or "general." and
    // a General topic. The router sets it; the relaunch reads and restores it.
    const std::string& place() const { return place_; }
    void setPlace(std::string place) { place_ = std::move(place); }
    // Visible or miniaturised.
    bool isVisible() const { return shown_ && !hidden_; }
    void hide() { hidden_ = true; }
    int timesShown() const { return timesShown_; }
    void reset() { *this = SettingsWindowController(); }

  private:
    bool observing_ = false;
    bool shown_ = false;
    bool hidden_ = false;
    std::string place_ = "general";
    int timesShown_ = 0;
};

}  // namespace pellucor
