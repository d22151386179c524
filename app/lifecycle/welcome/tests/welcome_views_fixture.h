#pragma once

// A launched application (as the lifecycle tests have it) whose welcome
// pages are hosted on their own: the controller's state, the shortcuts and
// the model are set by each test.

#include <string>

#include "app/core/mosaq_controller.h"
#include "app/core/mosaq_preferences.h"
#include "app/lifecycle/mosaq_welcome.h"
#include "app/lifecycle/tests/lifecycle_launch.h"
#include "kit/ui/tests/kit_test_support.h"
#include "platform/ui/view_host.h"

namespace pellucor {

class WelcomeViews : public LifecycleLaunch {
  protected:
    void SetUp() override {
        LifecycleLaunch::SetUp();
        MosaqPreferences::shared().resetShortcuts();
        MosaqPreferences::shared().setAnywhere(true, AnywhereSettings::standardModifiers());
        launch();
    }
    void TearDown() override {
        MosaqPreferences::shared().resetShortcuts();
        LifecycleLaunch::TearDown();
    }

    // Changes the controller's published state as its refresh would.
    template <typename Change>
    void changeState(Change change) {
        MosaqState state = MosaqController::shared().state().value();
        change(state);
        MosaqController::shared().state().set(state);
    }
    void clear(WindowAction action) {
        MosaqPreferences::shared().setShortcut(std::nullopt, ShortcutTarget::action(action));
    }
    // All texts of the host's tree, in drawing order.
    static std::vector<std::string> texts(platform::ui::ViewHost& host) {
        host.update();
        return host.rootRef().texts();
    }
    static bool shows(platform::ui::ViewHost& host, const std::string& text) {
        host.update();
        return host.findText(text).exists();
    }
};

}  // namespace pellucor
