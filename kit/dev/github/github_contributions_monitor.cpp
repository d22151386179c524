/*
 * Keeps the published contribution calendar current by running `read_` in the background at an
 * interval. A look goes from the poller to `look`, through the background read to `finish`, and on
 * to `apply`, which updates the published values. `looking_` allows one read at a time, and
 * `isDemo_` keeps real readings from replacing demo data. Callbacks hold the monitor weakly, so a
 * reading that arrives after its end is dropped.
 */
#include "kit/dev/github/github_contributions_monitor.h"

#include <thread>

#include "kit/dev/activity/background_read.h"
#include "kit/dev/github/github_contributions_reader.h"
#include "kit/dev/github/github_links.h"
#include "platform/foundation/run_loop.h"

namespace pellucor::kit {

GitHubContributionsMonitor& GitHubContributionsMonitor::shared() {
    // Held by a shared pointer even though it lives until the process ends, because
    // `weak_from_this` gives a usable pointer only for an object that one owns.
    static std::shared_ptr<GitHubContributionsMonitor> instance =
        make([] { return GitHubContributionsReader::read(); });
    return *instance;
}

std::shared_ptr<GitHubContributionsMonitor> GitHubContributionsMonitor::make(Read read, PellucorActivity& activity) {
    return std::shared_ptr<GitHubContributionsMonitor>(new GitHubContributionsMonitor(std::move(read), activity));
}

GitHubContributionsMonitor::GitHubContributionsMonitor(Read read, PellucorActivity& activity)
    : read_(std::move(read)), activity_(activity) {}

// Built on first use, not in the constructor: there `weak_from_this` would still be empty, and the
// callback would find no monitor to call.
DevPoller& GitHubContributionsMonitor::poller() {
    if (!poller_) {
        std::weak_ptr<GitHubContributionsMonitor> weak = weak_from_this();
        poller_ = DevPoller::make(
            interval,
            [weak] {
                if (auto monitor = weak.lock()) monitor->look();
            },
            activity_);
    }
    return *poller_;
}

void GitHubContributionsMonitor::setWanted(const std::string& key, bool wanted) { poller().setWanted(key, wanted); }

void GitHubContributionsMonitor::lookNow() { poller().lookNow(); }

void GitHubContributionsMonitor::look() {
    if (looking_) return;
    if (isDemo_) {
        ranLook();
        return;
    }
    looking_ = true;
    readInBackground<GitHubContributionsReading>(
        read_,
        [weak = weak_from_this()](GitHubContributionsReading reading) {
            if (auto monitor = weak.lock()) monitor->finish(std::move(reading));
        },
        [](const std::string& why) {
            // A failure becomes an ordinary reading so that it too passes through `finish`; if
            // `looking_` stayed set, no later look would start.
            GitHubContributionsReading reading;
            reading.state = GitHubAccountState::failed(why);
            return reading;
        });
}

void GitHubContributionsMonitor::finish(GitHubContributionsReading reading) {
    looking_ = false;
    // The demo may have been switched on while this read was under way, so its result is dropped.
    // `looking_` is cleared before that, or looks after the demo would stay blocked.
    if (isDemo_) return;
    apply(reading);
    // Set after each real reading, so the first one that is not offline brings the normal interval
    // back.
    poller().setInterval(reading.state.is(GitHubAccountState::Kind::offline) ? offlineInterval : interval);
    ranLook();
}

void GitHubContributionsMonitor::apply(const GitHubContributionsReading& reading) {
    switch (GitHubService::takeState(state, reading.state)) {
        case GitHubService::FollowUp::nothing:
            break;
        case GitHubService::FollowUp::clear:
            contributions.set(std::nullopt);
            checked.set(std::nullopt);
            break;
        case GitHubService::FollowUp::update:
            // An equal calendar is not set again, though the time of the check still moves on.
            if (*contributions != reading.contributions) contributions.set(reading.contributions);
            checked.set(platform::Date::now());
            break;
    }
}

void GitHubContributionsMonitor::openProfile() {
    if (isDemo_) return;
    std::string address = GitHubService::webAddress;
    if (*contributions && (*contributions)->profile) address = *(*contributions)->profile;
    GitHubService::open(address);
}

void GitHubContributionsMonitor::setDemo(std::optional<GitHubContributionsReading> reading,
                                         std::optional<platform::Date> when) {
    // This has to change before `lookNow` below, since a look in demo mode returns without
    // reading.
    isDemo_ = reading.has_value();
    apply(reading ? *reading : GitHubContributionsReading{GitHubAccountState::signedOut(), std::nullopt});
    // No real reading stands behind the signed-out state just applied, so it gives way to unknown
    // until one arrives.
    if (!reading) state.set(GitHubAccountState::unknown());
    // Comes after `apply`, which may have stamped the present time, so that a ready demo shows the
    // time it was given.
    if (reading && reading->state.is(GitHubAccountState::Kind::ready))
        checked.set(when.value_or(platform::Date::now()));
    if (!reading && poller().isWanted()) poller().lookNow();
    ranLook();
}

}  // namespace pellucor::kit
