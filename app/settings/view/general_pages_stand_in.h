#pragma once

// Stand-ins for the General pages the settings pages library brings
// (macOS tiling, move from anywhere, Todo mode and the welcome again): each
// only the page frame with its title, until the real pages replace them.
// The Todo summary is the real one, since the General column shows it.

#include <memory>
#include <string>

#include "app/core/mosaq_controller.h"
#include "app/core/mosaq_preferences.h"
#include "platform/ui/view.h"

namespace pellucor {

struct MacTilingPage {
    std::shared_ptr<MosaqController> controller = MosaqController::sharedPointer();
    MosaqPreferences* preferences = &MosaqPreferences::shared();

    platform::ui::View body() const;
};

struct AnywherePage {
    std::shared_ptr<MosaqController> controller = MosaqController::sharedPointer();
    MosaqPreferences* preferences = &MosaqPreferences::shared();

    platform::ui::View body() const;
};

struct TodoPage {
    std::shared_ptr<MosaqController> controller = MosaqController::sharedPointer();
    MosaqPreferences* preferences = &MosaqPreferences::shared();

    // "Not set up" without a Todo application, "Off" while Todo mode is off,
    // else the application's name, " on the " and the strip's side.
    static std::string summary(const MosaqPreferences& preferences);

    platform::ui::View body() const;
};

struct WelcomeAgainPage {
    platform::ui::View body() const;
};

}  // namespace pellucor
