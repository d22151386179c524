#pragma once

// A notification name on a centre as something a view can observe: every
// post evaluates the observing view again.

#include <functional>
#include <string>
#include <utility>

#include "platform/foundation/notification_center.h"
#include "platform/foundation/published.h"

namespace pellucor {

struct NotificationSource {
    platform::NotificationCenter* centre = nullptr;
    std::string name;

    int value() const { return 0; }
    platform::Subscription subscribe(std::function<void(const int&)> told) const {
        platform::NotificationCenter* on = centre;
        auto token = on->addObserver(name, nullptr, [told](const platform::Notification&) { told(0); });
        return platform::Subscription([on, token] { on->removeObserver(token); });
    }
};

}  // namespace pellucor
