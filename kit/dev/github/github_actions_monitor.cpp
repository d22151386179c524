/*
 * Keeps the published workflow runs up to date by polling. The poller calls refresh, which runs
 * the blocking read in the background and hands the result to finish. That records any discovered
 * repositories, publishes through apply and sets the next interval. The refreshing flag admits one
 * reading at a time, and demo mode keeps real readings from being started or published.
 */
#include "kit/dev/github/github_actions_monitor.h"

#include <algorithm>
#include <thread>

#include "kit/dev/activity/background_read.h"
#include "kit/dev/github/github_actions_reader.h"
#include "kit/dev/github/github_links.h"

namespace pellucor::kit {

GitHubActionsMonitor& GitHubActionsMonitor::shared() {
    static std::shared_ptr<GitHubActionsMonitor> instance =
        make([](const auto& picked, const auto& found) { return GitHubActionsReader::read(picked, found); });
    return *instance;
}

std::shared_ptr<GitHubActionsMonitor> GitHubActionsMonitor::make(Read read, PellucorActivity& activity) {
    // The constructor is private, so std::make_shared can't reach it.
    return std::shared_ptr<GitHubActionsMonitor>(new GitHubActionsMonitor(std::move(read), activity));
}

GitHubActionsMonitor::GitHubActionsMonitor(Read read, PellucorActivity& activity)
    : read_(std::move(read)), activity_(activity) {}

// Built on first use, not in the constructor, because weak_from_this yields nothing until a
// shared_ptr owns the monitor. The callback holds the monitor weakly, since the monitor owns the
// poller and a strong capture could keep both alive forever.
DevPoller& GitHubActionsMonitor::poller() {
    if (!poller_) {
        std::weak_ptr<GitHubActionsMonitor> weak = weak_from_this();
        poller_ = DevPoller::make(
            idleInterval,
            [weak] {
                if (auto monitor = weak.lock()) monitor->refresh();
            },
            activity_);
    }
    return *poller_;
}

void GitHubActionsMonitor::setWanted(const std::string& key, bool wanted) { poller().setWanted(key, wanted); }

void GitHubActionsMonitor::lookNow() { poller().lookNow(); }

void GitHubActionsMonitor::refresh() {
    if (*refreshing || isDemo_) return;
    refreshing.set(true);
    // A copy goes along with the reading, so finish can tell whether the user's choice changed
    // meanwhile.
    std::vector<std::string> asked = picked_;
    std::optional<std::vector<std::string>> reusable;
    if (found_ && platform::Date::now() - found_->date < foundLifetime) reusable = found_->repositories;
    // Picks take precedence over the found list. Only with no picks and no found list young enough
    // is the reading a discovery, whose repositories finish may then keep.
    std::optional<std::vector<std::string>> found = asked.empty() ? reusable : std::nullopt;
    const bool discovered = asked.empty() && !reusable;
    readInBackground<GitHubActionsReading>(
        [read = read_, asked, found = std::move(found)] { return read(asked, found); },
        [weak = weak_from_this(), asked, discovered](GitHubActionsReading reading) {
            if (auto monitor = weak.lock()) monitor->finish(std::move(reading), asked, discovered);
        },
        [](const std::string& why) {
            // An error becomes an ordinary reading with the reason as its message, so finish needs
            // no separate path for it.
            GitHubActionsReading reading;
            reading.state = GitHubAccountState::failed(why);
            return reading;
        });
}

void GitHubActionsMonitor::finish(GitHubActionsReading reading, const std::vector<std::string>& asked,
                                  bool discovered) {
    // Cleared before the demo check: otherwise a reading that ends during a demo would leave the
    // flag set, and refresh would return early from then on.
    refreshing.set(false);
    if (isDemo_) return;
    if (discovered && reading.state.is(GitHubAccountState::Kind::ready)) {
        found_ = Found{reading.repositories, platform::Date::now()};
        GitHubService::setIfDifferent(recent, reading.repositories);
    }
    apply(reading);
    poller().setInterval(pollInterval(reading));
    // A look requested by setPicked during this reading ended at once in refresh, because the flag
    // was set. Asking again here gets the new choice read without waiting out the interval.
    if (asked != picked_ && poller().isWanted()) poller().lookNow();
}

// Offline is tested first, so it decides the interval whatever runs the reading holds.
double GitHubActionsMonitor::pollInterval(const GitHubActionsReading& reading) {
    if (reading.state.is(GitHubAccountState::Kind::offline)) return offlineInterval;
    const bool active = std::any_of(reading.runs.begin(), reading.runs.end(),
                                    [](const GitHubWorkflowRun& run) { return run.status.isActive(); });
    return active ? activeInterval : idleInterval;
}

// The follow-up returned for the new state decides what happens to the published values. Clearing
// also drops the found list, so repositories of an earlier session aren't reused. The time of the
// last check moves only on an update.
void GitHubActionsMonitor::apply(const GitHubActionsReading& reading) {
    switch (GitHubService::takeState(state, reading.state)) {
        case GitHubService::FollowUp::nothing:
            break;
        case GitHubService::FollowUp::clear:
            GitHubService::setIfDifferent(runs, {});
            GitHubService::setIfDifferent(repositories, {});
            GitHubService::setIfDifferent(recent, {});
            found_.reset();
            GitHubService::setIfDifferent(partial, false);
            GitHubService::setIfDifferent(checked, {});
            break;
        case GitHubService::FollowUp::update:
            GitHubService::setIfDifferent(runs, reading.runs);
            GitHubService::setIfDifferent(repositories, reading.repositories);
            GitHubService::setIfDifferent(partial, reading.partial);
            checked.set(platform::Date::now());
            break;
    }
}

void GitHubActionsMonitor::setPicked(std::vector<std::string> picked) {
    if (picked == picked_) return;
    picked_ = std::move(picked);
    if (poller().isWanted()) poller().lookNow();
}

bool GitHubActionsMonitor::hasActiveRuns() const {
    return std::any_of(runs->begin(), runs->end(), [](const GitHubWorkflowRun& run) { return run.status.isActive(); });
}

void GitHubActionsMonitor::open(const GitHubWorkflowRun& run) {
    GitHubService::open(run.url);
    // Runs once after the delay, and only if the monitor still exists and some client still wants
    // the runs.
    GitHubService::lookAfter(soon_, lookSoonDelay, [weak = weak_from_this()] {
        auto monitor = weak.lock();
        if (monitor && monitor->poller().isWanted()) monitor->poller().lookNow();
    });
}

void GitHubActionsMonitor::setDemo(std::optional<GitHubActionsReading> reading, std::vector<std::string> recentList) {
    isDemo_ = reading.has_value();
    // Dropped on entering and on leaving a demo, so the next real reading without picks discovers
    // its repositories anew.
    found_.reset();
    if (reading) {
        apply(*reading);
        recent.set(std::move(recentList));
        return;
    }
    apply({GitHubAccountState::signedOut(), {}, {}, false});
    // The state ends as unknown, not signed out, because nothing real has been read since the
    // demo.
    state.set(GitHubAccountState::unknown());
    if (poller().isWanted()) poller().lookNow();
}

}  // namespace pellucor::kit
