#pragma once

// What the Mac is playing, for the kit's now-playing widget. Sources come
// by three roads: the media helper process (the media bridge, reporting
// every player, or the state script, reporting the system's session), a
// 3-second AppleScript poll of two players while the bridge is not in use,
// and the optimistic copies the commands write back. They are merged into
// one published, ordered list with a selection; commands go back by the
// road each source came by. The helper and the poll run only while a
// client wants them and the kit's activity is not paused. Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/dev/activity/pellucor_activity.h"
#include "kit/media/nowplaying/artwork_cache.h"
#include "kit/media/nowplaying/media_command.h"
#include "kit/media/nowplaying/media_helper_process.h"
#include "kit/media/nowplaying/now_playing_source.h"
#include "platform/desktop/application_bundle.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/published.h"
#include "platform/foundation/run_loop.h"
#include "platform/scripting/script_host.h"

namespace pellucor {
class PellucorHaptics;
}

namespace pellucor::platform {
class HapticPerformer;
}

namespace pellucor::kit {

// Where the helper's programs lie.
struct NowPlayingHelperSettings {
    std::string perl = "/usr/bin/perl";
    std::string scriptRunner = "/usr/bin/osascript";
    // The media bridge library; none: the state script from the start.
    std::optional<std::string> bridgeLibrary = bundledBridgeLibrary();

    static constexpr const char* bridgeEntry = "pellucor_media_bridge";
    // Resource "PellucorMediaBridge.dylib" of the main bundle, looked up once.
    static std::optional<std::string> bundledBridgeLibrary();
    // The five loader lines the interpreter runs (no final line feed).
    static std::string loaderText();
    // The streaming and the one-shot state script.
    static std::string stateScript(bool streaming);
};

class NowPlayingMonitor : public std::enable_shared_from_this<NowPlayingMonitor> {
  public:
    struct Dependencies {
        PellucorActivity* activity = nullptr;
        PellucorHaptics* haptics = nullptr;
        platform::HapticPerformer* performer = nullptr;
        std::shared_ptr<platform::ScriptHost> scripts;
        NowPlayingHelperSettings helper;
    };

    static constexpr double pollInterval = 3.0;
    static constexpr double pollTolerance = 1.0;
    static constexpr double restartDelay = 5.0;
    static constexpr double requeryDelay = 0.3;
    static constexpr double countWindow = 600;
    static constexpr int stopsToFail = 3;
    // A bridge that takes none of its input for this long is stopped.
    static constexpr double inputStallLimit = 3.0;

    static NowPlayingMonitor& shared();
    static std::shared_ptr<NowPlayingMonitor> make(Dependencies dependencies);
    ~NowPlayingMonitor();
    NowPlayingMonitor(const NowPlayingMonitor&) = delete;
    NowPlayingMonitor& operator=(const NowPlayingMonitor&) = delete;

    platform::Published<std::vector<NowPlayingSource>> sources;
    platform::Published<std::optional<std::string>> selectedID;
    // Before anything the views show changes, and when they should ask for
    // artwork again.
    platform::Signal<> objectWillChange;
    platform::Published<std::map<std::string, platform::ui::Image>>& artworks() { return artwork_->artworks; }
    ArtworkCache& artworkCache() { return *artwork_; }

    void setWantsMusic(std::function<bool()> wantsMusic);
    std::optional<NowPlayingSource> current() const;
    void select(const std::string& id);
    void moveSelection(int offset);
    std::optional<platform::ui::Image> artwork(const NowPlayingSource& source) {
        return artwork_->artwork(source, now());
    }
    std::optional<platform::WorkspaceIcon> icon(const NowPlayingSource& source);

    // The commands: an optimistic copy first, then delivery by origin.
    void togglePlayPause(std::optional<NowPlayingSource> source = std::nullopt);
    void next(std::optional<NowPlayingSource> source = std::nullopt);
    void previous(std::optional<NowPlayingSource> source = std::nullopt);
    void seek(std::optional<NowPlayingSource> source, double seconds);
    void send(NowPlayingCommand command, const NowPlayingSource& source);
    void openApp(const NowPlayingSource& source);
    void pressPlayPauseKey();
    bool sendToBridge(const std::string& line);

    // The helper's lines (or the one line of the one-shot state script).
    void receive(const std::vector<std::string>& lines);
    // Asks the polled players now, unless a poll runs or the bridge does.
    void refreshScripts();
    // What the application's will-terminate notification runs.
    void stopStream();

    // Internals, read by tests and the tool.
    bool bridgeRunning() const { return stream_ && stream_->takesInput(); }
    bool streamRunning() const { return stream_ != nullptr; }
    bool bridgeFailed() const { return bridgeFailed_; }
    std::int64_t bridgeStops() const { return bridgeStops_; }
    bool restartPending() const { return streamRestart_.isPending(); }
    bool pollTimerRunning() const { return scriptTimer_.isValid(); }
    bool scriptsInFlight() const { return scriptsInFlight_; }
    const std::optional<NowPlayingSource>& system() const { return system_; }
    const std::vector<NowPlayingSource>& players() const { return players_; }
    const std::map<std::string, NowPlayingSource>& scripted() const { return scripted_; }

  private:
    explicit NowPlayingMonitor(Dependencies dependencies);
    void start();
    bool isActive() const { return activity_->isActive(); }
    bool wantsMusic() const { return wantsMusic_ && wantsMusic_(); }
    platform::Date now() const { return platform::Date::now(); }
    std::optional<std::string> displayName(const std::string& bundleIdentifier) const;

    void applyDemand();
    void updateScriptTimer();
    void publish();

    void startStream();
    void streamEnded(std::uint64_t serial, platform::ExitStatus status);
    void receiveFrom(std::uint64_t serial, const std::vector<std::string>& lines);
    void watchInputStall();
    void storeScripted(std::map<std::string, std::optional<std::string>> replies);
    void store(const NowPlayingSource& source);
    void runScript(std::string source, bool javaScript, std::function<void(NowPlayingMonitor&)> after);

    Dependencies dependencies_;
    PellucorActivity* activity_;
    std::function<bool()> wantsMusic_;
    std::shared_ptr<ArtworkCache> artwork_;

    std::optional<NowPlayingSource> system_;
    std::vector<NowPlayingSource> players_;
    std::map<std::string, NowPlayingSource> scripted_;
    std::map<std::string, platform::Date> started_;
    std::optional<std::string> systemCurrent_;
    std::map<std::string, platform::WorkspaceIcon> icons_;

    std::shared_ptr<MediaHelperProcess> stream_;
    bool bridgeFailed_ = false;
    std::int64_t bridgeStops_ = 0;
    platform::Date streamStarted_ = platform::Date::distantPast();
    platform::WorkItem streamRestart_;
    platform::WorkItem inputStallCheck_;
    platform::Timer scriptTimer_;
    bool scriptsInFlight_ = false;
    platform::NotificationCenter::Token terminationObserver_;
};

}  // namespace pellucor::kit
