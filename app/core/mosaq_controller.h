#pragma once

// The centre of the window manager: it gathers what the rest of the system
// needs to know into one published snapshot, decides when the engine may act
// and tells it only when that answer changes, follows displays and the front
// application, carries every preference change to the engine, and offers the
// layout commands.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/core/mosaq_display.h"
#include "app/core/mosaq_preferences.h"
#include "app/core/mosaq_system_watch.h"
#include "app/core/mosaq_window_engine.h"
#include "app/core/observer_list.h"
#include "layout/saved_layout.h"
#include "platform/desktop/running_application.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/published.h"
#include "platform/foundation/run_loop.h"

namespace pellucor {

class MosaqMacTiling;

struct MosaqFrontApp {
    std::string bundleID;
    std::string name;
    std::int32_t pid = 0;

    friend bool operator==(const MosaqFrontApp&, const MosaqFrontApp&) = default;
};

struct MosaqState {
    bool isEnabled = true;
    bool hasAccessibility = false;
    bool stageManagerOn = false;
    bool isLocked = false;
    std::vector<MosaqDisplay> displays;
    std::optional<MosaqFrontApp> frontApp;
    bool frontAppIgnored = false;
    bool snapAreasOn = true;
    MosaqEngineReport engine;
    bool macTilingOn = true;
    bool macTilingHeld = false;
    bool todoOn = false;

    // One line for the menu-bar panel and the settings window.
    std::string statusText() const;
    // The engine may be asked to act on layouts.
    bool mayAct() const { return isEnabled && hasAccessibility && !isLocked; }

    friend bool operator==(const MosaqState&, const MosaqState&) = default;
};

class MosaqController : public std::enable_shared_from_this<MosaqController> {
  public:
    static constexpr double displaySettleDelay = 0.3;
    static constexpr double restoreOnConnectDelay = 1.5;

    struct Services {
        MosaqPreferences* preferences = nullptr;
        MosaqMacTiling* macTiling = nullptr;
        platform::DistributedNotificationCenter* distributed = nullptr;
        platform::NotificationCenter* workspace = nullptr;
        platform::NotificationCenter* application = nullptr;
        std::shared_ptr<platform::PreferencesStorage> storage;
    };

    // The one controller, made on first use over the shared services.
    static MosaqController& shared();
    static std::shared_ptr<MosaqController> sharedPointer();
    // A controller over other services (tests); unset services are the shared ones.
    static std::shared_ptr<MosaqController> make(Services services);

    explicit MosaqController(Services services);
    MosaqController(const MosaqController&) = delete;
    MosaqController& operator=(const MosaqController&) = delete;

    platform::Published<MosaqState>& state() { return state_; }
    const MosaqState& currentState() const { return state_.value(); }
    MosaqPreferences& preferences() { return *preferences_; }
    MosaqWindowEngine& engine() { return *engine_; }
    std::shared_ptr<MosaqWindowEngine> enginePointer() const { return engine_; }
    MosaqSystemWatch& system() { return *system_; }
    // macOS's tiling as this controller hands it over and reads it.
    MosaqMacTiling& macTiling() { return *macTiling_; }
    const std::vector<MosaqDisplay>& displays() const { return displays_; }
    const std::optional<MosaqFrontApp>& frontApp() const { return frontApp_; }
    bool isStarted() const { return started_; }
    bool macTilingOn() const { return macTilingOn_; }
    bool macTilingHeld() const { return macTilingHeld_; }
    std::size_t pendingConnectCount() const { return pendingConnects_.size(); }

    // Told the trust value after every refresh once started.
    std::function<void(bool)> onAccessibility;

    void start(std::shared_ptr<MosaqWindowEngine> engine);
    void stop();
    void refresh();
    // Preference changes reach the engine by observation: once started, the
    // controller hears every setting the preferences publish and applies it:
    // macOS's tiling handed over again if a setting it depends on changed, a
    // refresh, then the engine told each group of settings that changed,
    // once. The first change of a turn of the main loop applies at once, what
    // the rest of that turn changes is gathered and applied once at its end.
    // Callers only call the preferences' setters. This applies what is
    // gathered now (the controller's own commands end with it).
    void applyPreferenceChanges();
    void syncMacTiling();
    // Reads macOS's tiling settings and whether values are saved, taking nothing over.
    void readMacTiling();
    void toggleTodo();
    void updateFrontApp(const platform::RunningApplicationPtr& application);

    // Observers and delayed work.
    void appActivated(const platform::Notification& notification);
    void appTerminated(const platform::Notification& notification);
    void screensChanged();
    void displaysSettled();
    void restoreOnConnect(const std::string& uuid, const SavedLayout& found);

    // Layout commands.
    void saveNewLayout(std::optional<std::string> name, std::optional<std::string> displayUUID,
                       std::function<void(std::optional<SavedLayout>)> completion = nullptr);
    void recaptureLayout(const std::string& id, std::function<void(bool)> completion = nullptr);
    // False when nothing was renamed: no such layout, a blank name, or one
    // that could not be stored.
    bool renameLayout(const std::string& id, const std::string& name);
    void saveCapturedLayout(const std::optional<LayoutCapture>& capture, std::optional<std::string> name,
                            const std::function<void(std::optional<SavedLayout>)>& completion);
    void storeRecapture(const std::optional<LayoutCapture>& capture, const std::string& id,
                        const std::function<void(bool)>& completion);

  private:
    void settingChanged(MosaqPreferences::Setting setting);
    void observe(platform::NotificationCenter& centre, std::string name,
                 std::function<void(MosaqController&, const platform::Notification&)> handler);

    platform::Published<MosaqState> state_;
    MosaqPreferences* preferences_;
    MosaqMacTiling* macTiling_;
    platform::NotificationCenter* workspace_;
    platform::NotificationCenter* application_;
    std::shared_ptr<MosaqWindowEngine> engine_;
    std::shared_ptr<MosaqSystemWatch> system_;
    std::vector<MosaqDisplay> displays_;
    ObserverList observers_;
    platform::WorkItem displaysSettle_;
    bool started_ = false;
    std::map<std::string, platform::WorkItem> pendingConnects_;
    bool macTilingOn_ = true;
    bool macTilingHeld_ = false;
    // Never told: none; told active: a none inside; told paused: the pause.
    std::optional<std::optional<MosaqPause>> toldPause_;
    std::optional<MosaqFrontApp> frontApp_;
    platform::Subscription preferenceChanges_;
    // Gathered since the last application: the groups by ordinal, whether
    // macOS's tiling is to be handed over again, whether anything changed.
    std::uint32_t pendingChanges_ = 0;
    bool pendingTilingSync_ = false;
    bool pendingRefresh_ = false;
    // A change applied at once in this turn of the main loop; later ones
    // wait for its end.
    bool turnOpen_ = false;
};

// Trims white space and line breaks (Unicode's) at both ends of UTF-8 text.
std::string trimmedWhitespaceAndNewlines(const std::string& text);

}  // namespace pellucor
