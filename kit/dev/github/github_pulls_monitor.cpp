/*
 * Drives the pull request lists from poller to published values. The poller calls `refresh`, which
 * starts a background read; `finish` takes its result, lets `apply` publish it and sets the pace
 * of the next reads. `refreshing` keeps a second read from starting while one runs, and `isDemo_`
 * keeps real readings off the demonstration. Callbacks hold the monitor weakly, so a late one does
 * nothing once the monitor is gone.
 */
#include "kit/dev/github/github_pulls_monitor.h"

#include <thread>

#include "kit/dev/activity/background_read.h"
#include "kit/dev/github/github_links.h"
#include "kit/dev/github/github_pulls_reader.h"

namespace pellucor::kit {

GitHubPullsMonitor& GitHubPullsMonitor::shared() {
    static std::shared_ptr<GitHubPullsMonitor> instance = make([] { return GitHubPullsReader::read(); });
    return *instance;
}

std::shared_ptr<GitHubPullsMonitor> GitHubPullsMonitor::make(Read read, PellucorActivity& activity) {
    // The constructor is private, out of reach of `std::make_shared`, hence the plain `new`.
    return std::shared_ptr<GitHubPullsMonitor>(new GitHubPullsMonitor(std::move(read), activity));
}

GitHubPullsMonitor::GitHubPullsMonitor(Read read, PellucorActivity& activity)
    : read_(std::move(read)), activity_(activity) {}

DevPoller& GitHubPullsMonitor::poller() {
    // Made on first use and not in the constructor, where `weak_from_this` would still be empty
    // because no shared pointer owns the object yet.
    if (!poller_) {
        std::weak_ptr<GitHubPullsMonitor> weak = weak_from_this();
        poller_ = DevPoller::make(
            interval,
            [weak] {
                if (auto monitor = weak.lock()) monitor->refresh();
            },
            activity_);
    }
    return *poller_;
}

void GitHubPullsMonitor::setWanted(const std::string& key, bool wanted) { poller().setWanted(key, wanted); }

void GitHubPullsMonitor::lookNow() { poller().lookNow(); }

void GitHubPullsMonitor::refresh() {
    if (*refreshing || isDemo_) return;
    refreshing.set(true);
    readInBackground<GitHubPullsReading>(
        read_,
        [weak = weak_from_this()](GitHubPullsReading reading) {
            if (auto monitor = weak.lock()) monitor->finish(std::move(reading));
        },
        [](const std::string& why) {
            // Failure text becomes an ordinary reading in the failed state, so it takes the same
            // way through `finish` and leaves the lists as they are.
            GitHubPullsReading reading;
            reading.state = GitHubAccountState::failed(why);
            return reading;
        });
}

void GitHubPullsMonitor::finish(GitHubPullsReading reading) {
    // Reset before the demonstration check: a read that ends during a demonstration is discarded,
    // but must not leave `refresh` blocked afterwards.
    refreshing.set(false);
    if (isDemo_) return;
    apply(reading);
    // An offline reading shortens the interval to 60 seconds; the next reading in another state
    // puts it back to 300.
    poller().setInterval(reading.state.is(GitHubAccountState::Kind::offline) ? offlineInterval : interval);
}

void GitHubPullsMonitor::apply(const GitHubPullsReading& reading) {
    switch (GitHubService::takeState(state, reading.state)) {
        case GitHubService::FollowUp::nothing:
            break;
        case GitHubService::FollowUp::clear:
            GitHubService::setIfDifferent(reviews, {});
            GitHubService::setIfDifferent(mine, {});
            // The type is spelled out because the literal 0 is an int and would clash with the
            // 64-bit type deduced from the published value.
            GitHubService::setIfDifferent<std::int64_t>(reviewTotal, 0);
            GitHubService::setIfDifferent<std::int64_t>(mineTotal, 0);
            GitHubService::setIfDifferent(login, {});
            GitHubService::setIfDifferent(checked, {});
            break;
        case GitHubService::FollowUp::update:
            GitHubService::setIfDifferent(reviews, reading.reviews);
            GitHubService::setIfDifferent(mine, reading.mine);
            GitHubService::setIfDifferent(reviewTotal, reading.reviewTotal);
            GitHubService::setIfDifferent(mineTotal, reading.mineTotal);
            GitHubService::setIfDifferent(login, reading.login);
            GitHubService::setIfDifferent(partial, reading.partial);
            // Set without comparing, so the time moves on even when the lists came back unchanged.
            checked.set(platform::Date::now());
            break;
    }
}

void GitHubPullsMonitor::open(const GitHubPullRequest& pull) {
    GitHubService::open(pull.url);
    lookSoon();
}

void GitHubPullsMonitor::openLink(const std::string& link) {
    GitHubService::open(link);
    lookSoon();
}

void GitHubPullsMonitor::lookSoon() {
    GitHubService::lookAfter(soon_, lookSoonDelay, [weak = weak_from_this()] {
        auto monitor = weak.lock();
        // Whether anyone still wants the data is asked when the delay has passed, not when the
        // link was opened.
        if (monitor && monitor->poller().isWanted()) monitor->poller().lookNow();
    });
}

void GitHubPullsMonitor::setDemo(std::optional<GitHubPullsReading> reading, std::optional<platform::Date> when) {
    isDemo_ = reading.has_value();
    if (reading) {
        apply(*reading);
        // `apply` has just stamped a ready reading with the current time; a time given by the
        // caller replaces it here.
        if (reading->state.is(GitHubAccountState::Kind::ready)) checked.set(when.value_or(platform::Date::now()));
        return;
    }
    // Leaving the demonstration: the signed-out state is used for its effect of clearing the
    // lists, then replaced by unknown, since nothing has been read yet. `isDemo_` is already
    // false, so `refresh` no longer turns the new look away.
    apply(GitHubPullsReading::empty(GitHubAccountState::signedOut()));
    state.set(GitHubAccountState::unknown());
    if (poller().isWanted()) poller().lookNow();
}

}  // namespace pellucor::kit
