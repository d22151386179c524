#pragma once

// The one source of the signed-in user's pull requests for the panels.
// While any client wants it, it reads every 300 s (60 s while GitHub is
// unreachable) on a worker thread and publishes on the main thread; a
// failed or offline reading keeps the last good lists on show beside the
// new state. It looks again a minute after the user opened a link from it.
// Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/dev/activity/dev_poller.h"
#include "kit/dev/github/github_pull_request.h"
#include "platform/foundation/published.h"
#include "platform/foundation/run_loop.h"

namespace pellucor::kit {

class GitHubPullsMonitor : public std::enable_shared_from_this<GitHubPullsMonitor> {
  public:
    static constexpr double interval = 300;
    static constexpr double offlineInterval = 60;
    static constexpr double lookSoonDelay = 60;

    // One whole reading, blocking.
    using Read = std::function<GitHubPullsReading()>;

    static GitHubPullsMonitor& shared();
    static std::shared_ptr<GitHubPullsMonitor> make(Read read, PellucorActivity& activity = PellucorActivity::shared());
    GitHubPullsMonitor(const GitHubPullsMonitor&) = delete;
    GitHubPullsMonitor& operator=(const GitHubPullsMonitor&) = delete;

    platform::Published<GitHubAccountState> state{GitHubAccountState::unknown()};
    platform::Published<std::vector<GitHubPullRequest>> reviews;
    platform::Published<std::vector<GitHubPullRequest>> mine;
    platform::Published<std::int64_t> reviewTotal{0};
    platform::Published<std::int64_t> mineTotal{0};
    platform::Published<std::optional<std::string>> login;
    platform::Published<bool> partial{false};
    platform::Published<std::optional<platform::Date>> checked;
    platform::Published<bool> refreshing{false};

    void setWanted(const std::string& key, bool wanted);
    void lookNow();
    // One background read, unless one runs or the demonstration is shown.
    void refresh();
    void open(const GitHubPullRequest& pull);
    // Opens the link when it is an http or https one; looks again soon
    // either way.
    void openLink(const std::string& link);
    void setDemo(std::optional<GitHubPullsReading> reading, std::optional<platform::Date> checked = std::nullopt);

    bool isDemo() const { return isDemo_; }
    DevPoller& poller();

  private:
    GitHubPullsMonitor(Read read, PellucorActivity& activity);
    void finish(GitHubPullsReading reading);
    void apply(const GitHubPullsReading& reading);
    void lookSoon();

    Read read_;
    PellucorActivity& activity_;
    bool isDemo_ = false;
    std::shared_ptr<DevPoller> poller_;
    platform::WorkItem soon_;
};

}  // namespace pellucor::kit
