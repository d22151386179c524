#pragma once

// Keeps the signed-in user's contribution calendar up to date for the views:
// while any client wants it, a reading when one is due and then every 30
// minutes (5 after GitHub was unreachable), on a worker thread, published
// on the main thread; a failed or offline reading keeps the last calendar.
// Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "kit/dev/activity/dev_poller.h"
#include "kit/dev/github/github_contributions.h"
#include "platform/foundation/published.h"

namespace pellucor::kit {

class GitHubContributionsMonitor : public std::enable_shared_from_this<GitHubContributionsMonitor> {
  public:
    static constexpr double interval = 1800;
    static constexpr double offlineInterval = 300;

    using Read = std::function<GitHubContributionsReading()>;

    static GitHubContributionsMonitor& shared();
    static std::shared_ptr<GitHubContributionsMonitor> make(Read read,
                                                            PellucorActivity& activity = PellucorActivity::shared());
    GitHubContributionsMonitor(const GitHubContributionsMonitor&) = delete;
    GitHubContributionsMonitor& operator=(const GitHubContributionsMonitor&) = delete;

    platform::Published<GitHubAccountState> state{GitHubAccountState::unknown()};
    platform::Published<std::optional<GitHubContributions>> contributions;
    platform::Published<std::optional<platform::Date>> checked;
    // Run after every applied reading, every look in the demonstration and
    // every `setDemo`.
    std::function<void()> onLook;

    void setWanted(const std::string& key, bool wanted);
    void lookNow();
    void openProfile();
    void setDemo(std::optional<GitHubContributionsReading> reading,
                 std::optional<platform::Date> checked = std::nullopt);
    // The poller's work: one background reading unless one runs.
    void look();

    bool isDemo() const { return isDemo_; }
    bool isLooking() const { return looking_; }
    DevPoller& poller();

  private:
    GitHubContributionsMonitor(Read read, PellucorActivity& activity);
    void finish(GitHubContributionsReading reading);
    void apply(const GitHubContributionsReading& reading);
    void ranLook() const {
        if (onLook) onLook();
    }

    Read read_;
    PellucorActivity& activity_;
    bool isDemo_ = false;
    bool looking_ = false;
    std::shared_ptr<DevPoller> poller_;
};

}  // namespace pellucor::kit
