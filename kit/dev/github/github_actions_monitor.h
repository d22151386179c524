#pragma once

// The one source of GitHub Actions workflow runs for the panels. While any
// client wants it, it reads every 180 s, every 30 s while a run is under
// way and every 60 s while GitHub is unreachable, on a worker thread, and
// publishes on the main thread. It keeps the user's choice of repositories
// and reuses the ones it discovered itself for ten minutes. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/dev/activity/dev_poller.h"
#include "kit/dev/github/github_workflow_run.h"
#include "platform/foundation/published.h"
#include "platform/foundation/run_loop.h"

namespace pellucor::kit {

class GitHubActionsMonitor : public std::enable_shared_from_this<GitHubActionsMonitor> {
  public:
    static constexpr double activeInterval = 30;
    static constexpr double idleInterval = 180;
    static constexpr double offlineInterval = 60;
    static constexpr double foundLifetime = 600;
    static constexpr double lookSoonDelay = 20;

    // One whole reading of the picked repositories (or the found ones, or a
    // discovery), blocking.
    using Read = std::function<GitHubActionsReading(const std::vector<std::string>& picked,
                                                    const std::optional<std::vector<std::string>>& found)>;

    struct Found {
        std::vector<std::string> repositories;
        platform::Date date;
    };

    static GitHubActionsMonitor& shared();
    static std::shared_ptr<GitHubActionsMonitor> make(Read read,
                                                      PellucorActivity& activity = PellucorActivity::shared());
    GitHubActionsMonitor(const GitHubActionsMonitor&) = delete;
    GitHubActionsMonitor& operator=(const GitHubActionsMonitor&) = delete;

    platform::Published<GitHubAccountState> state{GitHubAccountState::unknown()};
    platform::Published<std::vector<GitHubWorkflowRun>> runs;
    platform::Published<std::vector<std::string>> repositories;
    platform::Published<std::vector<std::string>> recent;
    platform::Published<bool> partial{false};
    platform::Published<std::optional<platform::Date>> checked;
    platform::Published<bool> refreshing{false};

    void setWanted(const std::string& key, bool wanted);
    void lookNow();
    void refresh();
    const std::vector<std::string>& picked() const { return picked_; }
    // A different choice is read at once while a client wants the runs.
    void setPicked(std::vector<std::string> picked);
    bool hasActiveRuns() const;
    void open(const GitHubWorkflowRun& run);
    void setDemo(std::optional<GitHubActionsReading> reading, std::vector<std::string> recent);

    bool isDemo() const { return isDemo_; }
    const std::optional<Found>& found() const { return found_; }
    DevPoller& poller();
    static double pollInterval(const GitHubActionsReading& reading);

  private:
    GitHubActionsMonitor(Read read, PellucorActivity& activity);
    void finish(GitHubActionsReading reading, const std::vector<std::string>& asked, bool discovered);
    void apply(const GitHubActionsReading& reading);

    Read read_;
    PellucorActivity& activity_;
    bool isDemo_ = false;
    std::vector<std::string> picked_;
    std::optional<Found> found_;
    std::shared_ptr<DevPoller> poller_;
    platform::WorkItem soon_;
};

}  // namespace pellucor::kit
