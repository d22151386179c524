/*
 * Reads the process's accessibility trust and turns it into a published value and a stream of
 * changes. A system notification, the application becoming active and a timer all lead to one
 * recheck, which compares a fresh reading with the remembered one and informs subscribers only
 * when they differ. The timer exists only while the watcher is started and trust is missing.
 * Callbacks hold the watcher weakly, so it has to be owned by a shared pointer.
 */
#include "app/core/accessibility_access.h"

#include <string>

#include "platform/desktop/accessibility.h"
#include "platform/desktop/workspace.h"

namespace pellucor {

bool AccessibilityAccess::isGranted() { return platform::accessibilityIsProcessTrusted(); }

bool AccessibilityAccess::request() { return platform::accessibilityIsProcessTrustedWithPrompt(true); }

void AccessibilityAccess::openSettings() { platform::Workspace::shared().openURL(std::string(settingsURL)); }

// The remembered value starts as false, so a first observation of false reports nothing and a
// first true reports granted.
std::optional<AccessibilityAccess::GrantWatch::Change> AccessibilityAccess::GrantWatch::observe(bool trusted) {
    bool before = isGranted;
    isGranted = trusted;
    if (before == trusted) return std::nullopt;
    return Change::from(trusted);
}

}  // namespace pellucor

#include "platform/desktop/desktop_notifications.h"

namespace pellucor {

// Takes the first reading as the starting point without sending a change. The check is called
// right here, so it must not be empty, and both centres are kept by reference and have to outlive
// the watcher.
AccessibilityWatcher::AccessibilityWatcher(std::function<bool()> check, double pollInterval,
                                           std::vector<double> settleDelays,
                                           platform::DistributedNotificationCenter& systemCenter,
                                           platform::NotificationCenter& appCenter)
    : check_(std::move(check)),
      pollInterval_(pollInterval),
      settleDelays_(std::move(settleDelays)),
      systemCenter_(systemCenter),
      appCenter_(appCenter) {
    const bool trusted = check_();
    watch_.isGranted = trusted;
    isGranted_.set(trusted);
}

AccessibilityWatcher::~AccessibilityWatcher() {
    observers_.removeAll();
    poll_.invalidate();
}

// Shared ownership is needed for weak_from_this: on an object without it the weak pointers would
// be empty and the callbacks would do nothing.
std::shared_ptr<AccessibilityWatcher> AccessibilityWatcher::make(std::function<bool()> check, double pollInterval,
                                                                 std::vector<double> settleDelays,
                                                                 platform::DistributedNotificationCenter& systemCenter,
                                                                 platform::NotificationCenter& appCenter) {
    return std::make_shared<AccessibilityWatcher>(std::move(check), pollInterval, std::move(settleDelays), systemCenter,
                                                  appCenter);
}

AccessibilityWatcher& AccessibilityWatcher::shared() {
    static std::shared_ptr<AccessibilityWatcher> watcher =
        make([] { return AccessibilityAccess::isGranted(); }, 2.0, {0.5, 1.5},
             platform::distributedNotificationCenter(), platform::NotificationCenter::defaultCenter());
    return *watcher;
}

// A second call returns early, so the observers are not registered twice. The flag is set before
// the recheck because updatePoll reads it.
void AccessibilityWatcher::start() {
    if (isWatching_) return;
    isWatching_ = true;
    std::weak_ptr<AccessibilityWatcher> weak = weak_from_this();
    observers_.add(systemCenter_, systemCenter_.addObserver(platform::kAccessibilityApiNotification, std::nullopt,
                                                            [weak](const platform::DistributedNotification&) {
                                                                if (auto w = weak.lock()) w->accessibilityNotified();
                                                            }));
    observers_.add(appCenter_, appCenter_.addObserver(platform::NSApplicationDidBecomeActiveNotification, nullptr,
                                                      [weak](const platform::Notification&) {
                                                          if (auto w = weak.lock()) w->recheck();
                                                      }));
    // Catches a change that happened between construction and this call.
    recheck();
    updatePoll();
}

// With the flag cleared, updatePoll takes its other branch and drops the timer. Delayed rechecks
// that are already scheduled are not cancelled here.
void AccessibilityWatcher::stop() {
    if (!isWatching_) return;
    isWatching_ = false;
    observers_.removeAll();
    updatePoll();
}

std::optional<AccessibilityWatcher::Change> AccessibilityWatcher::recheck() {
    const bool trusted = check_();
    if (trusted == watch_.isGranted) {
        updatePoll();
        return std::nullopt;
    }
    // The new state is stored before anyone is told, so a subscriber that calls recheck finds no
    // difference and sends no second change. The published value is set before the change goes
    // out, so listeners to changes can already read it.
    watch_.isGranted = trusted;
    updatePoll();
    isGranted_.set(trusted);
    changed_.send(trusted);
    return Change::from(trusted);
}

// Checks at once and again after each delay, in case the reading lags behind the notification.
// With delays of 0.5 and 1.5 seconds, one notification leads to three checks.
void AccessibilityWatcher::accessibilityNotified() {
    recheck();
    std::weak_ptr<AccessibilityWatcher> weak = weak_from_this();
    for (double delay : settleDelays_) {
        platform::RunLoop::main().after(delay, [weak] {
            if (auto w = weak.lock()) w->recheck();
        });
    }
}

void AccessibilityWatcher::updatePoll() {
    if (isWatching_ && !watch_.isGranted) {
        // A running timer is kept, since starting it anew at each recheck would keep pushing its
        // next run back.
        if (poll_.isValid()) return;
        std::weak_ptr<AccessibilityWatcher> weak = weak_from_this();
        poll_ = platform::RunLoop::main().every(pollInterval_, pollInterval_ / 4, [weak] {
            if (auto w = weak.lock()) w->recheck();
        });
    } else {
        poll_.invalidate();
        poll_ = platform::Timer();
    }
}

}  // namespace pellucor
