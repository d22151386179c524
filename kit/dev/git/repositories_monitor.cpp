/*
 * Turns the clients' path lists into reads of git and publishes what they find. A read starts on
 * the main thread, which marks the path and copies what the work needs; the work runs on the
 * queue, and its result comes back through the main run loop to publish(), which clears the mark
 * and updates the states. A git that one read found is kept for later ones until a read reports
 * there is none.
 */
#include "kit/dev/git/repositories_monitor.h"

namespace pellucor::kit {

RepositoriesMonitor& RepositoriesMonitor::shared() {
    static std::shared_ptr<RepositoriesMonitor> instance = make([] { return RepositoryReader::findGit(); });
    return *instance;
}

std::shared_ptr<RepositoriesMonitor> RepositoriesMonitor::make(FindGit findGit, PellucorActivity& activity) {
    return std::shared_ptr<RepositoriesMonitor>(new RepositoriesMonitor(std::move(findGit), activity));
}

RepositoriesMonitor::RepositoriesMonitor(FindGit findGit, PellucorActivity& activity)
    : findGit_(std::move(findGit)), activity_(activity), queue_(queueLabel) {}

DevPoller& RepositoriesMonitor::poller() {
    // Made at first use, as weak_from_this() would still be empty in the constructor. The callback
    // holds the monitor weakly: the monitor owns the poller, and a strong reference back could
    // keep both alive.
    if (!poller_) {
        std::weak_ptr<RepositoriesMonitor> weak = weak_from_this();
        poller_ = DevPoller::make(
            interval,
            [weak] {
                if (auto monitor = weak.lock()) monitor->pollAll();
            },
            activity_);
    }
    return *poller_;
}

std::set<std::string> RepositoriesMonitor::wantedPaths() const {
    std::set<std::string> paths;
    for (const auto& [key, list] : wanted_)
        paths.insert(list.begin(), list.end());
    return paths;
}

void RepositoriesMonitor::setWanted(std::optional<std::vector<std::string>> paths, const std::string& key) {
    // Taken before wanted_ changes, so that only newly wanted paths are read at once: with {a, b}
    // under one key, setting {b, c} under another reads c alone.
    const auto before = wantedPaths();
    const bool wanted = paths.has_value();
    if (paths)
        wanted_[key] = std::move(*paths);
    else
        wanted_.erase(key);
    poller().setWanted(key, wanted);
    for (const auto& path : wantedPaths())
        if (!before.contains(path)) read(path);
}

void RepositoriesMonitor::refresh() { poller().lookNow(); }

void RepositoriesMonitor::pollAll() {
    for (const auto& path : wantedPaths())
        read(path);
}

void RepositoriesMonitor::read(const std::string& path) {
    // The mark stays until publish() erases it, so a poll that meets a slow read queues no second
    // one for the same path.
    if (isDemo_ || reading_.contains(path)) return;
    reading_.insert(path);
    std::optional<std::string> knownFolder;
    if (auto found = states->find(path); found != states->end()) knownFolder = found->second.gitFolder;
    // The queue's work holds copies only: the monitor is touched again on
    // the main thread alone.
    const bool queued = queue_.async([weak = weak_from_this(), path, git = git_, knownFolder, findGit = findGit_] {
        // Reads queued before a git is kept each search for themselves, since each copied an empty
        // git_.
        std::optional<std::string> usable = git ? git : findGit();
        RepositoryState state = usable
                                    ? RepositoryReader::read(path, *usable, knownFolder)
                                    : RepositoryState::failure(RepositoryProblem::of(RepositoryProblem::Kind::noGit));
        platform::RunLoop::main().async([weak, path, usable, state = std::move(state)]() mutable {
            if (auto monitor = weak.lock()) monitor->publish(path, std::move(usable), std::move(state));
        });
    });
    // No thread to read on (a process limit): said as the read's failure.
    if (!queued)
        platform::RunLoop::main().async([weak = weak_from_this(), path, git = git_] {
            if (auto monitor = weak.lock())
                monitor->publish(
                    path, git,
                    RepositoryState::failure(RepositoryProblem::failed("No thread could be started to read it")));
        });
}

void RepositoriesMonitor::publish(const std::string& path, std::optional<std::string> git, RepositoryState state) {
    // Comes before the demonstration check: a read that ends during one must still free its path
    // for later reads.
    reading_.erase(path);
    if (isDemo_) return;
    const bool missing = state.problem && state.problem->kind == RepositoryProblem::Kind::noGit;
    // After a noGit result the kept path is dropped, so the next read searches again.
    git_ = missing ? std::nullopt : std::move(git);
    const bool has = git_.has_value();
    if (*hasGit != std::optional(has)) hasGit.set(has);
    auto found = states->find(path);
    if (found != states->end() && found->second == state) return;
    States next = *states;
    next[path] = std::move(state);
    states.set(std::move(next));
}

void RepositoriesMonitor::topFolder(const std::string& path,
                                    std::function<void(std::optional<std::string>)> completion) {
    queue_.async([path, git = git_, findGit = findGit_, completion = std::move(completion)]() mutable {
        // A git found here serves this answer alone; git_ stays as it was.
        std::optional<std::string> usable = git ? git : findGit();
        std::optional<std::string> answer = usable ? RepositoryReader::topFolder(path, *usable) : std::nullopt;
        platform::RunLoop::main().async(
            [completion = std::move(completion), answer = std::move(answer)] { completion(answer); });
    });
}

void RepositoriesMonitor::showDemo(std::optional<States> demo) {
    isDemo_ = demo.has_value();
    states.set(demo ? std::move(*demo) : States{});
    hasGit.set(demo ? std::optional(true) : std::nullopt);
    // The flag is already down here, so the reads this look starts are not turned away by read().
    if (!isDemo_) poller().lookNow();
}

}  // namespace pellucor::kit
