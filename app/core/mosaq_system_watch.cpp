/*
 * Keeps five facts about trust, Stage Manager, lock, display sleep and session up to date, and
 * calls onChange when one moves. start() ties each notification to a small event through
 * observe(), which compares the lock, sleep and session flags before and after it. Trust and Stage
 * Manager are polled instead by recheck(), which makes its own comparison and its own call. The
 * events run on the main thread, and the object must be owned by a shared_ptr before start(),
 * because the callbacks hold it weakly.
 */
#include "app/core/mosaq_system_watch.h"

#include <cassert>

#include "app/core/accessibility_access.h"
#include "platform/desktop/desktop_notifications.h"
#include "platform/desktop/session.h"
#include "platform/desktop/workspace.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/user_defaults.h"

namespace pellucor {

MosaqSystemWatch::MosaqSystemWatch(platform::DistributedNotificationCenter& distributed,
                                   platform::NotificationCenter& workspace,
                                   std::shared_ptr<platform::PreferencesStorage> storage)
    : distributed_(distributed),
      workspace_(workspace),
      storage_(storage ? std::move(storage) : platform::PreferencesStorage::shared()) {
    // Display sleep and session activity are not read here; they stay false until a notification
    // says otherwise.
    hasAccessibility_ = AccessibilityAccess::isGranted();
    stageManagerOn_ = readStageManagerOn();
    screenLocked_ = readScreenLocked();
}

std::shared_ptr<MosaqSystemWatch> MosaqSystemWatch::make(platform::DistributedNotificationCenter& distributed,
                                                         platform::NotificationCenter& workspace,
                                                         std::shared_ptr<platform::PreferencesStorage> storage) {
    return std::make_shared<MosaqSystemWatch>(distributed, workspace, std::move(storage));
}

std::shared_ptr<MosaqSystemWatch> MosaqSystemWatch::make() {
    return make(platform::distributedNotificationCenter(), platform::NotificationCenter::workspaceCenter());
}

void MosaqSystemWatch::start() {
    // A second start would register each observer twice. stop() empties the list, so observing can
    // begin again afterwards.
    if (!observers_.empty()) return;
    // The lock notifications can come from any process, so they are only a
    // hint: the session dictionary says whether the screen is locked.
    observe(distributed_, platform::kScreenIsLockedNotification,
            [](MosaqSystemWatch& w) { w.screenLocked_ = readScreenLocked(); });
    observe(distributed_, platform::kScreenIsUnlockedNotification,
            [](MosaqSystemWatch& w) { w.screenLocked_ = readScreenLocked(); });
    observe(distributed_, platform::kAccessibilityApiNotification, [](MosaqSystemWatch& w) {
        std::weak_ptr<MosaqSystemWatch> weak = w.weak_from_this();
        // Trust is read 0.4 s after the notification, not at once. The weak pointer lets the watch
        // be destroyed while the timer is pending; the block then does nothing.
        platform::RunLoop::main().after(accessibilityRecheckDelay, [weak] {
            if (auto watch = weak.lock()) watch->recheck();
        });
    });
    observe(workspace_, platform::NSWorkspaceScreensDidSleepNotification,
            [](MosaqSystemWatch& w) { w.screensAsleep_ = true; });
    observe(workspace_, platform::NSWorkspaceScreensDidWakeNotification,
            [](MosaqSystemWatch& w) { w.screensAsleep_ = false; });
    observe(workspace_, platform::NSWorkspaceSessionDidResignActiveNotification,
            [](MosaqSystemWatch& w) { w.sessionInactive_ = true; });
    observe(workspace_, platform::NSWorkspaceSessionDidBecomeActiveNotification,
            [](MosaqSystemWatch& w) { w.sessionInactive_ = false; });
    // Switching application or space serves as an occasion to poll trust and Stage Manager.
    // recheck() calls onChange itself, and the flags that observe() compares stay as they were, so
    // one change is not reported twice.
    observe(workspace_, platform::NSWorkspaceDidActivateApplicationNotification,
            [](MosaqSystemWatch& w) { w.recheck(); });
    observe(workspace_, platform::NSWorkspaceActiveSpaceDidChangeNotification,
            [](MosaqSystemWatch& w) { w.recheck(); });
}

void MosaqSystemWatch::stop() { observers_.removeAll(); }

template <typename Centre>
void MosaqSystemWatch::observe(Centre& centre, std::string name, std::function<void(MosaqSystemWatch&)> event) {
    // Empty unless a shared_ptr already owns this object, in which case the callback would find no
    // watch and do nothing.
    std::weak_ptr<MosaqSystemWatch> weak = weak_from_this();
    auto token = centre.addObserver(std::move(name), {}, [weak, event](const auto&) {
        // The strong pointer keeps the watch alive to the end of the callback, even if onChange
        // drops the owner's last reference.
        auto watch = weak.lock();
        if (!watch) return;
        assert(platform::RunLoop::isMainThread());
        // Taken before the event so that a repeated notification stays silent: a lock hint while
        // screenLocked_ is already true changes nothing and does not reach onChange.
        const bool locked = watch->screenLocked_, asleep = watch->screensAsleep_, inactive = watch->sessionInactive_;
        event(*watch);
        if ((locked != watch->screenLocked_ || asleep != watch->screensAsleep_ ||
             inactive != watch->sessionInactive_) &&
            watch->onChange)
            watch->onChange();
    });
    // The list removes the observer on stop() or when the watch is destroyed.
    observers_.add(centre, token);
}

void MosaqSystemWatch::recheck() {
    const bool trusted = AccessibilityAccess::isGranted();
    const bool stage = readStageManagerOn();
    if (trusted == hasAccessibility_ && stage == stageManagerOn_) return;
    // Both values are stored before the call, so the owner sees a consistent pair and hears once
    // even if both changed.
    hasAccessibility_ = trusted;
    stageManagerOn_ = stage;
    if (onChange) onChange();
}

bool MosaqSystemWatch::readStageManagerOn() const {
    // Another process may have changed it since we last looked.
    storage_->appSynchronize("com.apple.WindowManager");
    auto defaults = platform::UserDefaults::suite("com.apple.WindowManager", storage_);
    // A missing domain or a missing key both count as Stage Manager being off.
    if (!defaults) return false;
    return defaults->boolean("GloballyEnabled").value_or(false);
}

bool MosaqSystemWatch::readScreenLocked() {
    auto session = platform::copyCurrentSessionDictionary();
    // No session dictionary, no key or a value of another type all read as unlocked. Both a
    // boolean and an integer are accepted, non-zero meaning locked.
    if (!session) return false;
    auto it = session->find(platform::kSessionScreenIsLockedKey);
    if (it == session->end()) return false;
    if (const bool* b = it->second.asBool()) return *b;
    if (const std::int64_t* i = it->second.asInteger()) return *i != 0;
    return false;
}

}  // namespace pellucor
