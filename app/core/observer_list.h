/*
 * Stores, for each observer, a closure that removes it from its centre, so that both kinds of
 * centre fit in one list. Destroying the list runs whatever closures are left.
 */
#pragma once

// The (centre, token) pairs of an owner's notification observers, removed in
// the order they were added.

#include <functional>
#include <vector>

#include "platform/foundation/distributed_notification_center.h"
#include "platform/foundation/notification_center.h"

namespace pellucor {

class ObserverList {
  public:
    ObserverList() = default;
    // A copy would remove the same tokens a second time.
    ObserverList(const ObserverList&) = delete;
    ObserverList& operator=(const ObserverList&) = delete;
    ~ObserverList() { removeAll(); }

    // The centre is held by reference and must outlive this entry.
    void add(platform::NotificationCenter& centre, platform::NotificationCenter::Token token) {
        removers_.push_back([&centre, token] { centre.removeObserver(token); });
    }
    void add(platform::DistributedNotificationCenter& centre, platform::DistributedNotificationCenter::Token token) {
        removers_.push_back([&centre, token] { centre.removeObserver(token); });
    }
    void removeAll() {
        // The closures are moved out first, so a call back into this list during removal finds it
        // already empty.
        auto removers = std::move(removers_);
        removers_.clear();
        for (auto& remove : removers)
            remove();
    }
    bool empty() const { return removers_.empty(); }
    std::size_t size() const { return removers_.size(); }

  private:
    std::vector<std::function<void()>> removers_;
};

}  // namespace pellucor
