/*
 * Runs a piece of work at intervals while at least one key is registered. The first key triggers a
 * look if one is due and starts the timer; removing the last key stops it. The timer and the wake
 * handler hold the poller weakly, so neither keeps it alive.
 */
#include "kit/dev/activity/dev_poller.h"

#include <cmath>

namespace pellucor::kit {

std::shared_ptr<DevPoller> DevPoller::make(double interval, Work work, PellucorActivity& activity) {
    std::shared_ptr<DevPoller> poller(new DevPoller(interval, std::move(work), activity));
    std::weak_ptr<DevPoller> weak = poller;
    activity.onWake([weak] {
        if (auto poller = weak.lock()) poller->lookIfDue();
    });
    return poller;
}

DevPoller::DevPoller(double interval, Work work, PellucorActivity& activity)
    : interval_(interval), work_(std::move(work)), activity_(activity) {}

DevPoller::~DevPoller() {
    if (timer_) timer_->invalidate();
}

void DevPoller::setWanted(const std::string& key, bool wanted) {
    const bool wasEmpty = keys_.empty();
    wanted ? (void)keys_.insert(key) : (void)keys_.erase(key);
    // Only the step between no keys and some keys matters; a second key must not restart the
    // period.
    if (wasEmpty == keys_.empty()) return;
    if (!keys_.empty()) lookIfDue();
    reschedule();
}

void DevPoller::setInterval(double interval) {
    const double old = interval_;
    interval_ = interval;
    if (old != interval || std::isnan(old) || std::isnan(interval)) reschedule();
}

bool DevPoller::isDue() const {
    // With an interval of 10 seconds a look is due after 8, and at once if there was none yet.
    return !lastLook_ || platform::Date::now().timeIntervalSince(*lastLook_) >= dueFactor * interval_;
}

void DevPoller::lookIfDue() {
    if (keys_.empty() || !activity_.isActive() || !isDue()) return;
    look();
}

void DevPoller::lookNow() { look(); }

void DevPoller::look() {
    lastLook_ = platform::Date::now();
    // A copy: the work may replace this poller's work or drop the poller.
    auto work = work_;
    work();
}

void DevPoller::reschedule() {
    if (timer_) timer_->invalidate();
    timer_.reset();
    if (keys_.empty()) return;
    std::weak_ptr<DevPoller> weak = weak_from_this();
    timer_ = activity_.repeatingTimer(interval_, 0.2 * interval_, [weak] {
        if (auto poller = weak.lock()) poller->look();
    });
}

}  // namespace pellucor::kit
