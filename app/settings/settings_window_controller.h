#pragma once

// Owns the one settings window and is the only way to show it. While the
// window is up the application is regular with the main menu; when it closes
// the application turns accessory again and hands activation back to the
// application the user came from (or the file viewer). When activation does
// not take, it asks the workspace to open our own bundle, at most once in
// any 2 seconds.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/settings/mosaq_settings_router.h"
#include "app/settings/mosaq_settings_section.h"
#include "app/settings/mosaq_settings_window.h"
#include "platform/desktop/running_application.h"
#include "platform/foundation/date.h"
#include "platform/foundation/notification_center.h"

namespace pellucor {

class SettingsWindowController : public std::enable_shared_from_this<SettingsWindowController> {
  public:
    static constexpr const char* windowName = "Pellucor Mosaq Settings";
    static constexpr double minimumWidth = 760;
    static constexpr double minimumHeight = 520;
    static constexpr unsigned collectionBehavior = 514;
    // One reopen of our bundle in any span this long.
    static constexpr double reopenSpan = 2;
    // How long after showing the window activation is checked.
    static constexpr double refrontDelay = 0.15;

    // What showing and closing reach outside the window; the shared
    // controller uses the menu bar, the core's controller and the welcome.
    struct Surroundings {
        std::function<void()> closePanel;
        // Re-reads accessibility, Stage Manager and macOS tiling, then refreshes.
        std::function<void()> refreshState;
        // The welcome window is up (the application stays regular for it).
        std::function<bool()> welcomeIsUp;
        // The window's root view, over the router.
        std::function<platform::ui::View(std::shared_ptr<MosaqSettingsRouter>)> rootView;
    };

    static SettingsWindowController& shared();
    static std::shared_ptr<SettingsWindowController> make(std::shared_ptr<MosaqSettingsRouter> router,
                                                          Surroundings surroundings);

    // Installs the will-hide observer once.
    void observeHide();
    // Shows the window, on `section` when one is given (its list column);
    // otherwise where it was left.
    void show(std::optional<MosaqSettingsSection> section = std::nullopt);
    // `place` as the core hands it; none shows the window where it was left.
    void showPlace(const std::optional<MosaqSettingsPlace>& place);
    // The place the relaunch remembers (in General with its topic) while the
    // window is visible or miniaturised; none otherwise.
    std::optional<MosaqSettingsPlace> relaunchPlace() const;

    // The root view of windows made from now on (the program hands in the
    // split view, which lives above this library); none: an empty window.
    void setRootView(std::function<platform::ui::View(std::shared_ptr<MosaqSettingsRouter>)> rootView) {
        surroundings_.rootView = std::move(rootView);
    }

    MosaqSettingsWindow* window() const { return window_.get(); }
    const platform::RunningApplicationPtr& lastOtherApp() const { return lastOtherApp_; }
    MosaqSettingsRouter& router() const { return *router_; }

    // The window's delegate call: the hand-back runs one turn later.
    void windowWillClose();

  private:
    SettingsWindowController(std::shared_ptr<MosaqSettingsRouter> router, Surroundings surroundings);

    std::shared_ptr<MosaqSettingsWindow> makeWindow();
    void handBack();
    void reopenApp();
    void rememberOtherApp();

    std::shared_ptr<MosaqSettingsRouter> router_;
    Surroundings surroundings_;
    std::shared_ptr<MosaqSettingsWindow> window_;
    platform::RunningApplicationPtr lastOtherApp_;
    std::optional<platform::NotificationCenter::Token> hideObserver_;
    platform::Date reopenedAt_ = platform::Date::distantPast();
};

}  // namespace pellucor
