#pragma once

// The Accessibility permission: reading the trust, the system's prompt, the
// privacy pane, the remembered trust with its change, and a watcher that
// follows the trust while the application runs.

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "app/core/observer_list.h"
#include "layout/raw_value_enum.h"
#include "platform/foundation/distributed_notification_center.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/published.h"
#include "platform/foundation/run_loop.h"

namespace pellucor {

struct AccessibilityAccess {
    static constexpr std::string_view settingsURL =
        "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility";

    // Whether this process is trusted; never prompts.
    static bool isGranted();
    // Shows the system's prompt when not trusted yet; the trust at this moment.
    static bool request();
    static void openSettings();

    struct GrantWatch {
        enum class ChangeCase : std::uint8_t { granted, revoked };

        class Change : public RawValueEnum<Change, ChangeCase> {
          public:
            using RawValueEnum::RawValueEnum;
            using enum ChangeCase;
            static constexpr auto rawValues = rawValueTable<ChangeCase>({{granted, "granted"}, {revoked, "revoked"}});
            static constexpr Change from(bool trusted) { return trusted ? granted : revoked; }
        };

        bool isGranted = false;

        // Stores the value; the change when it differs from the one before.
        std::optional<Change> observe(bool trusted);

        friend bool operator==(const GrantWatch&, const GrantWatch&) = default;
    };
};

// Follows the trust through the system's accessibility notification, the
// application becoming active and, while trust is missing, a slow poll.
class AccessibilityWatcher : public std::enable_shared_from_this<AccessibilityWatcher> {
  public:
    using Change = AccessibilityAccess::GrantWatch::Change;

    // Checks the trust with AccessibilityAccess, polls every 2 s and
    // rechecks 0.5 s and 1.5 s after the system's notification.
    static AccessibilityWatcher& shared();
    static std::shared_ptr<AccessibilityWatcher> make(std::function<bool()> check, double pollInterval,
                                                      std::vector<double> settleDelays,
                                                      platform::DistributedNotificationCenter& systemCenter,
                                                      platform::NotificationCenter& appCenter);

    AccessibilityWatcher(std::function<bool()> check, double pollInterval, std::vector<double> settleDelays,
                         platform::DistributedNotificationCenter& systemCenter,
                         platform::NotificationCenter& appCenter);
    ~AccessibilityWatcher();

    platform::Published<bool>& isGranted() { return isGranted_; }
    platform::Subject<bool>& changes() { return changed_; }
    bool isWatching() const { return isWatching_; }
    bool isPolling() const { return poll_.isValid(); }
    const platform::Timer& poll() const { return poll_; }

    void start();
    void stop();
    std::optional<Change> recheck();
    void accessibilityNotified();

  private:
    void updatePoll();

    platform::Published<bool> isGranted_;
    platform::Subject<bool> changed_;
    bool isWatching_ = false;
    AccessibilityAccess::GrantWatch watch_;
    std::function<bool()> check_;
    double pollInterval_;
    std::vector<double> settleDelays_;
    platform::DistributedNotificationCenter& systemCenter_;
    platform::NotificationCenter& appCenter_;
    ObserverList observers_;
    platform::Timer poll_;
};

}  // namespace pellucor
