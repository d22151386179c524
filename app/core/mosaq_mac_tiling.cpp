/*
 * Hands macOS's window tiling settings over while the application runs and puts the user's own
 * values back afterwards, with the originals recorded in the application's defaults. Take-over and
 * restore follow the same path: load the record, let MacTilingHandover work on the store, then
 * bring the record in line with the outcome. Both run under one recursive lock, and a terminating
 * restore sets a flag that turns later take-overs into no-ops. Signal sources and the watchdog
 * process are set up under a second lock. The free functions at the end forward to one shared
 * instance.
 */
#include "app/core/mosaq_mac_tiling.h"

#include <pwd.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include "platform/foundation/logger.h"

namespace pellucor {

namespace {

std::string savedValueKey(MacTilingKey key) {
    return std::string(MosaqMacTiling::savedValuePrefix) + std::string(key.rawValue());
}

// HOME wins when it is set and not empty. Otherwise the account entry of the real user ID is
// asked, and "/" is the last resort.
std::string homeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) return entry->pw_dir;
    return "/";
}

}  // namespace

MosaqMacTiling::MosaqMacTiling(std::shared_ptr<SynchronizedMacTilingStore> store, platform::UserDefaults appDefaults,
                               pid_t pid)
    : store_(std::move(store)), appDefaults_(std::move(appDefaults)), pid_(pid) {}

MosaqMacTiling& MosaqMacTiling::shared() {
    // Never destroyed: the signal queue may still use it while the process
    // ends.
    static MosaqMacTiling* instance =
        new MosaqMacTiling(std::make_shared<PreferencesMacTilingStore>(std::string(windowManagerDomain)),
                           platform::UserDefaults::standard(), getpid());
    return *instance;
}

std::optional<MacTilingSaved> MosaqMacTiling::loadSavedMacTiling() {
    // The flag alone decides whether anything is saved. Comparing with true sends a missing flag
    // and a stored false down the same path.
    if (appDefaults_.boolean(savedKey) != true) return std::nullopt;
    MacTilingSaved saved;
    for (MacTilingKey key : MacTilingKey::allCases()) {
        // A missing or unknown text leaves the key at unset instead of dropping it, so a returned
        // set has an entry for every key in allCases.
        MacTilingSavedValue value = MacTilingSavedValue::unset;
        if (auto text = appDefaults_.string(savedValueKey(key))) {
            if (auto parsed = MacTilingSavedValue::fromRawValue(*text)) value = *parsed;
        }
        saved.insert_or_assign(key, value);
    }
    return saved;
}

void MosaqMacTiling::storeSavedMacTiling(const std::optional<MacTilingSaved>& saved) {
    if (saved) {
        for (MacTilingKey key : MacTilingKey::allCases()) {
            auto entry = saved->find(key);
            MacTilingSavedValue value =
                entry == saved->end() ? MacTilingSavedValue(MacTilingSavedValue::unset) : entry->second;
            appDefaults_.set(savedValueKey(key), platform::PropertyValue(value.rawValue()));
        }
        // The flag that loadSavedMacTiling tests is set after the values and the owner, and below
        // it is removed before them. Between these calls it therefore never stands without its
        // values.
        appDefaults_.set(ownerKey, platform::PropertyValue(static_cast<std::int64_t>(pid_)));
        appDefaults_.set(savedKey, platform::PropertyValue(true));
    } else {
        appDefaults_.remove(savedKey);
        appDefaults_.remove(ownerKey);
        for (MacTilingKey key : MacTilingKey::allCases())
            appDefaults_.remove(savedValueKey(key));
    }
    appDefaults_.synchronize();
}

void MosaqMacTiling::restoreMacTiling(bool terminating) {
    std::lock_guard guard(lock_);
    restoreHoldingTheLock(terminating);
}

// restoreMacTiling calls this with lock_ held; restoreForSignal may arrive without it once its
// deadline has passed.
void MosaqMacTiling::restoreHoldingTheLock(bool terminating) {
    if (terminating) terminating_ = true;
    auto saved = loadSavedMacTiling();
    // The record is dropped only when the restore reports success; otherwise it stays for a later
    // attempt. The store is synchronised before the record goes, so the originals are not
    // forgotten ahead of that.
    if (MacTilingHandover::restore(*store_, saved)) {
        store_->synchronize();
        storeSavedMacTiling(std::nullopt);
    }
}

void MosaqMacTiling::takeOverMacTiling(bool on) {
    std::lock_guard guard(lock_);
    if (terminating_) return;
    if (!on) {
        // This locks lock_ a second time on the same thread, which works only because the mutex is
        // recursive.
        restoreMacTiling(false);
        return;
    }
    // handOver may change `saved` through its reference, so the untouched copy in `loaded` shows
    // afterwards what has to be written. A new or different set is stored whole, a set that
    // vanished is removed, and an equal one at most gets a new owner.
    const auto loaded = loadSavedMacTiling();
    auto saved = loaded;
    MacTilingHandover::handOver(*store_, saved);
    if (saved && (!loaded || *saved != *loaded)) {
        storeSavedMacTiling(saved);
    } else if (!saved && loaded) {
        storeSavedMacTiling(std::nullopt);
    } else if (saved && appDefaults_.integer(ownerKey) != static_cast<std::int64_t>(pid_)) {
        // Values left by an earlier process that died without restoring:
        // they are ours to put back now, and our watchdog restores only
        // values that name us.
        appDefaults_.set(ownerKey, platform::PropertyValue(static_cast<std::int64_t>(pid_)));
        appDefaults_.synchronize();
    }
    // Where the record changed, it was flushed above before the store is synchronised here, the
    // reverse of the order used when restoring.
    store_->synchronize();
}

bool MosaqMacTiling::isTerminating() { return terminating_; }

void MosaqMacTiling::restoreForSignal() {
    // One deadline for the lock and every wait inside the preferences, so a
    // main thread stuck in either cannot keep us alive; past it, each step
    // is tried once.
    platform::PreferencesStorage::BoundedWaits bounded(signalRestoreWait_);
    // Left unlocked at construction, because a plain lock would wait without limit; take() below
    // waits within the deadline instead.
    std::unique_lock guard(lock_, std::defer_lock);
    if (!platform::PreferencesStorage::BoundedWaits::take(guard)) {
        platform::Logger("app.ostermere.mosaq", "tiling")
            .error("the main thread holds the hand-over; restoring macOS tiling without it");
    }
    // Runs whether or not the lock was obtained. Passing true sets the terminating flag, so a
    // take-over that starts later returns at once.
    restoreHoldingTheLock(true);
    // Nothing runs after _exit: every setting still queued goes to its file.
    appDefaults_.storage().flush();
}

void MosaqMacTiling::startMacTilingWatchdog(std::string_view toolPath) {
    std::lock_guard guard(setupLock_);
    if (watchdog_) return;
    const std::string& bundleID = appDefaults_.domain();
    if (bundleID.empty() || !isPlainToolPath(toolPath)) return;
    // The process ID passed here is the one storeSavedMacTiling writes under ownerKey, which lets
    // the watchdog tell our record from another process's.
    auto child = platform::ChildProcess::spawn(
        macTilingWatchdogOptions(pid_, bundleID, windowManagerDomain, homeFolder(), toolPath));
    if (child.ok()) watchdog_.emplace(std::move(child).value());
}

bool MosaqMacTiling::watchdogRunning() {
    std::lock_guard guard(setupLock_);
    return watchdog_.has_value();
}

pid_t MosaqMacTiling::watchdogPid() {
    std::lock_guard guard(setupLock_);
    // -1 stands for no watchdog, since no real process has that ID.
    return watchdog_ ? watchdog_->pid() : -1;
}

void MosaqMacTiling::installSignalRestore() {
    std::lock_guard guard(setupLock_);
    // One source is enough to count as installed. If none could be made the list stays empty, and
    // a later call goes through the set-up again.
    if (!signalSources_.empty()) return;
    signalQueue_ = std::make_unique<platform::SerialQueue>(std::string(signalQueueLabel));
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        auto source = platform::SignalSource::make(signal, *signalQueue_, [this] {
            restoreForSignal();
            // The main thread may still be running: end here, without
            // running static destructors under its feet.
            _exit(0);
        });
        if (source) signalSources_.push_back(std::move(source));
    }
}

bool MosaqMacTiling::signalRestoreInstalled() {
    std::lock_guard guard(setupLock_);
    return !signalSources_.empty();
}

SynchronizedMacTilingStore& sharedMacTilingStore() { return MosaqMacTiling::shared().store(); }
std::optional<MacTilingSaved> loadSavedMacTiling() { return MosaqMacTiling::shared().loadSavedMacTiling(); }
void storeSavedMacTiling(const std::optional<MacTilingSaved>& saved) {
    MosaqMacTiling::shared().storeSavedMacTiling(saved);
}
void takeOverMacTiling(bool on) { MosaqMacTiling::shared().takeOverMacTiling(on); }
void restoreMacTiling(bool terminating) { MosaqMacTiling::shared().restoreMacTiling(terminating); }
void installSignalRestore() { MosaqMacTiling::shared().installSignalRestore(); }
void startMacTilingWatchdog(std::string_view toolPath) { MosaqMacTiling::shared().startMacTilingWatchdog(toolPath); }

}  // namespace pellucor
