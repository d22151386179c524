#pragma once

// The General page of Todo mode: which application keeps its strip at the
// side of its screen, whether the mode is on, the strip's side and width, and
// fitting the windows around the strip at once; and the menu that chooses
// the application, from those running or from disk.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/components/screen_scene.h"
#include "app/core/mosaq_controller.h"
#include "app/core/mosaq_preferences.h"
#include "layout/shortcut_target.h"
#include "platform/ui/view.h"

namespace pellucor {

struct TodoAppMenu {
    // None: the shared controller; its preferences unless others are given.
    std::shared_ptr<MosaqController> controller;
    MosaqPreferences* preferences = nullptr;

    static constexpr const char* panelTitle = "Keep an app at the side";

    // "Open now" with the running applications (left out when none runs),
    // "Choose from Applications…", then with an application chosen a divider
    // and "None".
    std::vector<platform::ui::MenuItem> menuItems() const;
    // The panel; a chosen application bundle with an identifier becomes the
    // Todo application, anything else changes nothing.
    void chooseFromApplications() const;

    platform::ui::View body() const;
};

struct TodoPage {
    std::shared_ptr<MosaqController> controller;
    MosaqPreferences* preferences = nullptr;

    static constexpr double sliderLower = 240, sliderUpper = 900;
    // The visible width a fraction is taken of when there is no screen.
    static constexpr double fallbackScreenWidth = 1440;

    // "Not set up", "Off", or the application's name, " on the " and the side.
    static std::string summary(const MosaqPreferences& preferences);
    // The effective shortcut of a Todo command as glyphs and key name; none
    // when the user removed it.
    static std::optional<std::string> shortcutText(const MosaqPreferences& preferences, TodoCommand command);
    // " (⌃⌥N)", or empty without a shortcut.
    static std::string shortcutHint(const MosaqPreferences& preferences, TodoCommand command);
    // "30 %" for a fraction, "400 pt" for points.
    static std::string widthLabel(double width);
    // The stored width in points on a screen whose visible frame is
    // `screenWidth` wide: points as they are, a fraction converted and kept
    // within 0 … half the screen. May lie below the slider's range.
    static double widthPoints(double width, double screenWidth);
    // What the slider shows: the points kept within its range, so that a
    // narrow screen or a damaged width never breaks it.
    static double sliderValue(double width, double screenWidth);
    // The width a slider value stores: points in steps of 10.
    static double storedWidth(double sliderValue);
    // The visible width of the first screen, or the fallback.
    static double firstScreenWidth();
    // Fits the windows around the strip, only while the engine may act.
    static void fitNow(MosaqController& controller);

    // The screen with the strip, always a quarter of it, and the rest.
    static ScreenScene picture(const std::optional<std::string>& appName, TodoStrip::Side side, double aspect);

    platform::ui::View widthSlider() const;
    platform::ui::View body() const;
};

}  // namespace pellucor
