#pragma once

// macOS's own tiling handed over to us and back inside the running
// application: the saved values live in our defaults with the process that
// saved them, take-over and restore are serialised by one recursive lock, a
// terminating restore closes the hand-over for good, SIGINT, SIGTERM and
// SIGHUP restore and exit (waiting for the lock only so long: a main thread
// stuck inside a take-over must not keep us alive), and a watchdog shell
// restores if we die.

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/mac_tiling_watchdog.h"
#include "app/core/preferences_mac_tiling_store.h"
#include "layout/mac_tiling_handover.h"
#include "platform/foundation/signals.h"
#include "platform/foundation/user_defaults.h"

namespace pellucor {

class MosaqMacTiling {
  public:
    static constexpr std::string_view windowManagerDomain = "com.apple.WindowManager";
    static constexpr std::string_view savedKey = "macTiling.saved";
    static constexpr std::string_view ownerKey = "macTiling.owner";
    // Followed by a MacTilingKey raw value.
    static constexpr std::string_view savedValuePrefix = "macTiling.saved.";
    static constexpr std::string_view signalQueueLabel = "app.ostermere.mosaq.signals";

    // `store` holds macOS's settings, `appDefaults` our own domain (where the
    // saved values live), `pid` the process named as their owner.
    MosaqMacTiling(std::shared_ptr<SynchronizedMacTilingStore> store, platform::UserDefaults appDefaults, pid_t pid);

    // Over "com.apple.WindowManager" and the standard defaults of this
    // process; created once, on first use.
    static MosaqMacTiling& shared();

    SynchronizedMacTilingStore& store() { return *store_; }
    platform::UserDefaults& appDefaults() { return appDefaults_; }

    // None when nothing is saved, that is, we do not hold macOS tiling.
    std::optional<MacTilingSaved> loadSavedMacTiling();
    // Writes the saved values (or removes them for none) and flushes our
    // defaults at once, so the watchdog sees them.
    void storeSavedMacTiling(const std::optional<MacTilingSaved>& saved);

    // On turns macOS tiling off, saving the user's values first; off puts
    // them back. Does nothing once a terminating restore ran.
    void takeOverMacTiling(bool on);
    // Puts the saved values back and forgets them; terminating also closes
    // the hand-over for the rest of the process.
    void restoreMacTiling(bool terminating);
    bool isTerminating();

    // What a termination signal does before the process ends: the
    // terminating restore, then every pending preference to its file. Waits
    // for the lock and for the preferences end with `signalRestoreWait`;
    // past it, it restores without them, as well as it can.
    void restoreForSignal();
    static constexpr std::chrono::milliseconds defaultSignalRestoreWait{2000};
    void setSignalRestoreWait(std::chrono::milliseconds wait) { signalRestoreWait_ = wait; }

    // SIGINT, SIGTERM and SIGHUP restore, then end the process with status
    // 0. Once per process. The program must have called
    // `platform::prepareSignalsAtStart` first thing in main, so that no
    // thread takes the signals with their default action.
    void installSignalRestore();
    bool signalRestoreInstalled();

    // Starts the watchdog shell once per process; `toolPath` is the
    // defaults tool it restores with. Nothing is reported when it cannot
    // start; a later call tries again.
    void startMacTilingWatchdog(std::string_view toolPath = kMacDefaultsTool);
    bool watchdogRunning();
    pid_t watchdogPid();

  private:
    std::shared_ptr<SynchronizedMacTilingStore> store_;
    platform::UserDefaults appDefaults_;
    pid_t pid_;

    void restoreHoldingTheLock(bool terminating);

    std::recursive_mutex lock_;
    // Atomic: a signal restore that could not take the lock still sets it.
    std::atomic<bool> terminating_ = false;
    std::chrono::milliseconds signalRestoreWait_ = defaultSignalRestoreWait;

    std::mutex setupLock_;
    std::unique_ptr<platform::SerialQueue> signalQueue_;
    // Non-empty once installed; kept for the life of the process.
    std::vector<std::unique_ptr<platform::SignalSource>> signalSources_;
    // Kept for the life of the process: its pipe end must stay open until
    // we end, and closes only then.
    std::optional<platform::ChildProcess> watchdog_;
};

// The operations of the shared hand-over, for the controller and the
// application delegate.
SynchronizedMacTilingStore& sharedMacTilingStore();
std::optional<MacTilingSaved> loadSavedMacTiling();
void storeSavedMacTiling(const std::optional<MacTilingSaved>& saved);
void takeOverMacTiling(bool on);
void restoreMacTiling(bool terminating);
void installSignalRestore();
void startMacTilingWatchdog(std::string_view toolPath = kMacDefaultsTool);

}  // namespace pellucor
