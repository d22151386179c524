#pragma once

// The frame around the welcome's steps: the root view the welcome window
// hosts (the current step's page under the step dots, swapped with the kit's
// step transition), the view that picks a step's page and reports its
// measured size to the window controller, the page layout every step shares,
// the Continue button, and the few values the step pages share.

#include <optional>
#include <string>

#include "app/lifecycle/mosaq_welcome_step.h"
#include "layout/key_shortcut.h"
#include "platform/ui/view.h"

namespace pellucor {

// Fixed sRGB colours for the feature symbols, the same in both appearances.
struct WelcomeStepColors {
    WelcomeStepColors() = delete;
    static const platform::ui::Color& teal();
    static const platform::ui::Color& indigo();
    static const platform::ui::Color& blue();
};

// `firstDisplayAspect` of the shared controller's displays, observed by the
// view being evaluated.
double welcomeScreenAspect();
// Modifier glyphs followed directly by the key's name ("⌃⌥←").
std::string welcomeShortcutText(const KeyShortcut& shortcut);

struct MosaqWelcomeRoot {
    platform::ui::View body() const;
};

struct WelcomeStepView {
    MosaqWelcomeStep step = MosaqWelcomeStep::hello;
    platform::ui::View body() const;
};

struct WelcomePage {
    double width = 560;
    double minHeight = 540;
    bool showsBack = true;
    platform::ui::View content;
    platform::ui::View buttons;
    platform::ui::View body() const;
};

// The primary button that goes on (Return presses it).
struct ContinueButton {
    std::string title;
    platform::ui::View body() const;
};

}  // namespace pellucor
