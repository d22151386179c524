#include "kit/dev/endpoints/endpoint_watch.h"

#include <algorithm>

#include "platform/foundation/run_loop.h"

namespace pellucor::kit {

EndpointWatch& EndpointWatch::shared() {
    static std::shared_ptr<EndpointWatch> instance = make(
        [](const std::string& url, bool useGET, bool retry, EndpointProber::Completion completion) {
            EndpointProber::check(url, useGET, retry, std::move(completion));
        },
        [] { return NetworkPathMonitor::system(); });
    return *instance;
}

std::shared_ptr<EndpointWatch> EndpointWatch::make(Check check, MakeNetworkMonitor makeNetworkMonitor,
                                                   PellucorActivity& activity) {
    return std::shared_ptr<EndpointWatch>(new EndpointWatch(std::move(check), std::move(makeNetworkMonitor), activity));
}

EndpointWatch::EndpointWatch(Check check, MakeNetworkMonitor makeNetworkMonitor, PellucorActivity& activity)
    : check_(std::move(check)), makeNetworkMonitor_(std::move(makeNetworkMonitor)), activity_(activity) {}

DevPoller& EndpointWatch::poller() {
    if (!poller_) {
        std::weak_ptr<EndpointWatch> weak = weak_from_this();
        poller_ = DevPoller::make(
            interval,
            [weak] {
                if (auto watch = weak.lock()) watch->refreshDue();
            },
            activity_);
    }
    return *poller_;
}

std::vector<std::string> EndpointWatch::wantedURLs() const {
    std::vector<std::string> urls;
    for (const auto& [key, list] : wanted_)
        for (const auto& url : list)
            if (std::find(urls.begin(), urls.end(), url) == urls.end()) urls.push_back(url);
    return urls;
}

void EndpointWatch::setWanted(const std::string& key, const std::optional<std::vector<std::string>>& urls) {
    const auto before = wantedURLs();
    const bool wanted = urls && !urls->empty();
    if (wanted)
        wanted_[key] = *urls;
    else
        wanted_.erase(key);
    poller().setWanted(key, wanted);
    std::vector<std::string> added;
    for (const auto& url : wantedURLs())
        if (std::find(before.begin(), before.end(), url) == before.end()) added.push_back(url);
    check(added);
    setWatchingNetwork(poller().isWanted());
}

void EndpointWatch::refreshDue() {
    const auto now = platform::Date::now();
    std::vector<std::string> due;
    for (const auto& url : wantedURLs()) {
        auto found = asked_.find(url);
        if (found == asked_.end() || now - found->second >= dueAfter) due.push_back(url);
    }
    check(due);
}

void EndpointWatch::check(const std::vector<std::string>& urls) {
    if (isDemo_) return;
    for (const auto& url : urls) {
        if (checking_.contains(url)) continue;
        checking_.insert(url);
        asked_[url] = platform::Date::now();
        auto state = states->find(url);
        const bool retry = state == states->end() || !state->second.verdict || state->second.verdict->isUp();
        check_(url, wantsGET_.contains(url), retry,
               [weak = weak_from_this(), url](EndpointCheckResult result, bool usedGET) {
                   if (auto watch = weak.lock()) watch->finish(result, url, usedGET);
               });
    }
}

void EndpointWatch::finish(const EndpointCheckResult& result, const std::string& key, bool usedGET) {
    checking_.erase(key);
    if (isDemo_) return;
    if (usedGET) wantsGET_.insert(key);
    auto found = states->find(key);
    EndpointHealth health = found == states->end() ? EndpointHealth{} : found->second;
    health.record(result, healthGap);
    if (found != states->end() && found->second == health) return;
    States next = *states;
    next[key] = std::move(health);
    states.set(std::move(next));
}

void EndpointWatch::checkAll() { check(wantedURLs()); }

void EndpointWatch::forget(const std::string& url) {
    if (states->contains(url)) {
        States next = *states;
        next.erase(url);
        states.set(std::move(next));
    }
    asked_.erase(url);
    wantsGET_.erase(url);
}

void EndpointWatch::setDemo(std::optional<States> demo) {
    isDemo_ = demo.has_value();
    states.set(demo ? std::move(*demo) : States{});
    if (!isDemo_) checkAll();
}

void EndpointWatch::setWatchingNetwork(bool on) {
    if (on && !network_) {
        network_ = makeNetworkMonitor_();
        network_->start([weak = weak_from_this()](bool satisfied) {
            if (!satisfied) return;
            platform::RunLoop::main().async([weak] {
                if (auto watch = weak.lock()) watch->recheckOffline();
            });
        });
    } else if (!on && network_) {
        network_->cancel();
        network_.reset();
    }
}

void EndpointWatch::recheckOffline() {
    std::vector<std::string> offline;
    for (const auto& url : wantedURLs()) {
        auto found = states->find(url);
        if (found != states->end() && found->second.offline) offline.push_back(url);
    }
    check(offline);
}

}  // namespace pellucor::kit
