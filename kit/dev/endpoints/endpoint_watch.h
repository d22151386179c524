#pragma once

// The one service that keeps the health of every web address a widget
// shows. Widgets register the addresses they want under a key of their own;
// each distinct address is checked about once a minute while anybody wants
// it, never twice at the same time, with GET from the start once HEAD was
// refused, and its health published when it changed. Addresses found
// offline are checked again when the network comes back. Main thread only.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kit/dev/activity/dev_poller.h"
#include "kit/dev/endpoints/endpoint_health.h"
#include "kit/dev/endpoints/endpoint_prober.h"
#include "kit/dev/endpoints/network_path_monitor.h"
#include "platform/foundation/published.h"

namespace pellucor::kit {

class EndpointWatch : public std::enable_shared_from_this<EndpointWatch> {
  public:
    static constexpr double interval = 60;
    // A look is due this long after the address was last asked.
    static constexpr double dueAfter = 45;
    // A pause in checking longer than this starts a new up-or-down run.
    static constexpr double healthGap = 180;

    using States = std::map<std::string, EndpointHealth>;
    using Check =
        std::function<void(const std::string& url, bool useGET, bool retry, EndpointProber::Completion completion)>;
    using MakeNetworkMonitor = std::function<std::unique_ptr<NetworkPathMonitor>()>;

    static EndpointWatch& shared();
    static std::shared_ptr<EndpointWatch> make(Check check, MakeNetworkMonitor makeNetworkMonitor,
                                               PellucorActivity& activity = PellucorActivity::shared());
    EndpointWatch(const EndpointWatch&) = delete;
    EndpointWatch& operator=(const EndpointWatch&) = delete;

    // By the address's text.
    platform::Published<States> states;

    void setWanted(const std::string& key, const std::optional<std::vector<std::string>>& urls);
    void checkAll();
    void forget(const std::string& url);
    void setDemo(std::optional<States> demo);

    bool isDemo() const { return isDemo_; }
    bool isChecking(const std::string& url) const { return checking_.contains(url); }
    bool isWatchingNetwork() const { return network_ != nullptr; }
    bool wantsGET(const std::string& url) const { return wantsGET_.contains(url); }
    std::vector<std::string> wantedURLs() const;
    DevPoller& poller();

  private:
    EndpointWatch(Check check, MakeNetworkMonitor makeNetworkMonitor, PellucorActivity& activity);
    void refreshDue();
    void check(const std::vector<std::string>& urls);
    void finish(const EndpointCheckResult& result, const std::string& key, bool usedGET);
    void setWatchingNetwork(bool on);
    void recheckOffline();

    Check check_;
    MakeNetworkMonitor makeNetworkMonitor_;
    PellucorActivity& activity_;
    bool isDemo_ = false;
    std::map<std::string, std::vector<std::string>> wanted_;
    std::set<std::string> checking_;
    std::map<std::string, platform::Date> asked_;
    std::set<std::string> wantsGET_;
    std::unique_ptr<NetworkPathMonitor> network_;
    std::shared_ptr<DevPoller> poller_;
};

}  // namespace pellucor::kit
