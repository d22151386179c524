/*
 * Keeps the published state of the container engine in step with scans and actions that run on
 * worker threads. A poll tick reaches refresh, which starts a numbered scan; apply takes the
 * result, drops it if a newer one has been shown, and otherwise publishes the engine, its
 * application and its containers. An action runs docker in the background, then forces a new scan,
 * and stays listed as under way until that scan or a later one is shown. The demonstration uses
 * the same published fields, but starts no docker action and drops scan results.
 */
#include "kit/dev/containers/container_engine_monitor.h"

#include <thread>

#include "kit/dev/activity/background_read.h"
#include "platform/desktop/workspace.h"
#include "platform/foundation/run_loop.h"

namespace pellucor::kit {

namespace {

constexpr const char* demoStopped = "Exited (0) Less than a second ago";
constexpr const char* demoUp = "Up Less than a second";
constexpr const char* demoApp = "/Applications/Docker.app";

struct AppCandidate {
    const char* name;
    const char* bundle;
};

}  // namespace

ContainerEngineMonitor& ContainerEngineMonitor::shared() {
    static std::shared_ptr<ContainerEngineMonitor> instance = make(ContainerEngineSetup::standard());
    return *instance;
}

std::shared_ptr<ContainerEngineMonitor> ContainerEngineMonitor::make(ContainerEngineSetup setup,
                                                                     PellucorActivity& activity) {
    // The constructor is private, which rules out std::make_shared. A shared_ptr has to own the
    // object before weak_from_this gives callbacks anything they can lock.
    return std::shared_ptr<ContainerEngineMonitor>(new ContainerEngineMonitor(std::move(setup), activity));
}

ContainerEngineMonitor::ContainerEngineMonitor(ContainerEngineSetup setup, PellucorActivity& activity)
    : setup_(std::move(setup)), activity_(activity) {}

std::string_view ContainerEngineMonitor::name(Engine engine) {
    static constexpr std::string_view names[] = {"unknown", "notInstalled", "stopped", "running"};
    return names[static_cast<int>(engine)];
}

DevPoller& ContainerEngineMonitor::poller() {
    // Made on first use and not in the constructor, where weak_from_this would still be empty. The
    // callback holds a weak pointer because the monitor owns the poller, and a strong one would
    // keep both alive.
    if (!poller_) {
        std::weak_ptr<ContainerEngineMonitor> weak = weak_from_this();
        poller_ = DevPoller::make(
            pollInterval,
            [weak] {
                if (auto monitor = weak.lock()) monitor->refresh();
            },
            activity_);
    }
    return *poller_;
}

void ContainerEngineMonitor::setWanted(const std::string& key, bool wanted) { poller().setWanted(key, wanted); }

void ContainerEngineMonitor::refresh() {
    if (asking_ == 0 && !isDemo_) rescan();
}

// Starts a scan even when another is in flight; actionFinished needs this, as the earlier one may
// have read the list before the action took effect. The worker gets a copy of the setup, so it
// touches no member.
void ContainerEngineMonitor::rescan() {
    const int generation = ++asked_;
    ++asking_;
    readInBackground<ContainerEngineScan>(
        [setup = setup_] { return ContainerEngine::scan(setup); },
        [weak = weak_from_this(), generation](ContainerEngineScan scan) {
            if (auto monitor = weak.lock()) monitor->apply(std::move(scan), generation);
        },
        [](const std::string&) { return ContainerEngineScan{ContainerEngineScan::Kind::noAnswer}; });
}

void ContainerEngineMonitor::apply(ContainerEngineScan scan, int generation) {
    using Kind = ContainerEngineScan::Kind;
    // Counted down before any result is dropped, since refresh starts nothing while asking_ is
    // above zero.
    --asking_;
    // Scans can finish out of order: if 8 is shown before 7 arrives, 7 > 8 fails and the older
    // list is dropped.
    if (generation > shown_ && !isDemo_) {
        shown_ = generation;
        if (*toolFailed != scan.cliFailed) toolFailed.set(scan.cliFailed);
        unanswered_ = scan.kind == Kind::noAnswer;
        switch (scan.kind) {
            case Kind::stopped:
                adopt(scan.cli, scan.engine);
                publish(Engine::stopped, {});
                break;
            case Kind::running:
                adopt(scan.cli, scan.engine);
                publish(Engine::running, EngineContainer::sorted(std::move(scan.containers)));
                break;
            case Kind::notInstalled:
                // Has to come before publish, which depends on app: an application without a
                // docker executable counts as stopped, and startEngine can still open it.
                adopt(std::nullopt, ContainerEngineKind::other);
                publish(app->has_value() ? Engine::stopped : Engine::notInstalled, {});
                break;
            case Kind::noAnswer:
                // Without an answer the last known state and containers stay; only unknown is
                // replaced.
                if (*engine == Engine::unknown) publish(Engine::stopped, {});
                break;
        }
        for (auto it = settling_.begin(); it != settling_.end();) {
            // An action that ended while scan 7 was in flight waits for scan 8: result 7 leaves it
            // listed because 8 > 7, result 8 or a later one ends it.
            if (it->second > generation) {
                ++it;
                continue;
            }
            endAction(it->first);
            it = settling_.erase(it);
        }
    }
    // Also for a result dropped under the demonstration, so a start under
    // way does not keep the fast polling for ever.
    if (*starting && (*engine == Engine::running || platform::Date::now() - startedAt_ > longestStart)) {
        starting.set(false);
        poller().setInterval(pollInterval);
    }
}

void ContainerEngineMonitor::publish(Engine next, std::vector<EngineContainer> list) {
    if (*engine != next) engine.set(next);
    if (*containers != list) containers.set(std::move(list));
}

void ContainerEngineMonitor::adopt(std::optional<std::string> cli, ContainerEngineKind kind) {
    cli_ = std::move(cli);
    // The lookup is skipped while an application is known and the kind is unchanged. With none
    // known it is repeated, which finds an application installed later and fills app again after
    // the demonstration has cleared it.
    if (kind_ == kind && app->has_value()) return;
    kind_ = kind;
    auto found = engineApp(kind);
    if (*app != found) app.set(std::move(found));
}

std::optional<ContainerEngineMonitor::App> ContainerEngineMonitor::engineApp(ContainerEngineKind kind) const {
    const AppCandidate orb{"OrbStack", orbStackBundle}, desktop{"Docker Desktop", dockerDesktopBundle};
    const AppCandidate order[] = {kind == ContainerEngineKind::orbStack ? orb : desktop,
                                  kind == ContainerEngineKind::orbStack ? desktop : orb};
    for (const auto& candidate : order)
        if (auto url = platform::Workspace::shared().urlForApplication(candidate.bundle))
            return App{candidate.name, *url};
    return std::nullopt;
}

void ContainerEngineMonitor::endAction(const std::string& id) {
    if (!actions->contains(id)) return;
    auto next = *actions;
    next.erase(id);
    actions.set(std::move(next));
}

void ContainerEngineMonitor::perform(EngineContainerAction action, const EngineContainer& container) {
    const std::string id = container.id;
    if (actions->contains(id)) return;
    auto next = *actions;
    next[id] = action;
    actions.set(std::move(next));
    if (failures->contains(id)) {
        auto remaining = *failures;
        remaining.erase(id);
        failures.set(std::move(remaining));
        failureTimes_.erase(id);
    }
    if (isDemo_) {
        // Stands in for docker by rewriting the container's state in the list after a delay. The
        // demonstration may have ended by then, and the real list must not be touched.
        platform::RunLoop::main().after(demoActionDelay, [weak = weak_from_this(), id, action] {
            auto monitor = weak.lock();
            if (!monitor || !monitor->isDemo_) return;
            auto list = *monitor->containers;
            for (auto& shown : list) {
                if (shown.id != id) continue;
                const bool stops = action == EngineContainerAction::stop;
                shown.state = stops ? EngineContainer::State::exited : EngineContainer::State::running;
                shown.status = stops ? demoStopped : demoUp;
            }
            monitor->containers.set(EngineContainer::sorted(std::move(list)));
            monitor->endAction(id);
        });
        return;
    }
    if (!cli_) {
        // No docker known: the user hears of it rather than nothing at all.
        endAction(id);
        recordFailure(id, EngineContainerFailure::fromErrorText(ContainerEngine::toolFailed));
        return;
    }
    readInBackground<std::optional<std::string>>(
        [action, id, cli = *cli_, setup = setup_] { return ContainerEngine::run(action, id, cli, setup); },
        [weak = weak_from_this(), id](std::optional<std::string> error) {
            if (auto monitor = weak.lock()) monitor->actionFinished(id, std::move(error));
        },
        [](const std::string&) { return std::optional<std::string>(ContainerEngine::toolFailed); });
}

void ContainerEngineMonitor::actionFinished(const std::string& id, std::optional<std::string> error) {
    if (error) recordFailure(id, EngineContainerFailure::fromErrorText(*error));
    rescan();
    // rescan has just raised asked_, so this is the number of the scan begun after the action
    // ended. Taken before rescan, it would let an older scan end the action while the list still
    // shows the old state.
    settling_[id] = asked_;
}

void ContainerEngineMonitor::recordFailure(const std::string& id, EngineContainerFailure failure) {
    const platform::Date stamp = platform::Date::now();
    auto next = *failures;
    next[id] = std::move(failure);
    failures.set(std::move(next));
    failureTimes_[id] = stamp;
    // Each failure has its own timer, and the stamp tells whether it is still the current one.
    // After failures at 0 s and 5 s, the timer firing at 8 s finds the later stamp and leaves it;
    // the one at 13 s removes it.
    platform::RunLoop::main().after(failureShown, [weak = weak_from_this(), id, stamp] {
        auto monitor = weak.lock();
        if (!monitor) return;
        auto found = monitor->failureTimes_.find(id);
        if (found == monitor->failureTimes_.end() || found->second != stamp) return;
        monitor->failureTimes_.erase(found);
        auto remaining = *monitor->failures;
        remaining.erase(id);
        monitor->failures.set(std::move(remaining));
    });
}

void ContainerEngineMonitor::startEngine() {
    if (isDemo_ || !app->has_value()) return;
    platform::Workspace::shared().openApplication((*app)->url, {.activates = false}, [](auto, auto) {});
    // apply clears this, and restores the slower polling, once the engine runs or startedAt_ is
    // more than longestStart seconds ago.
    starting.set(true);
    startedAt_ = platform::Date::now();
    poller().setInterval(startingInterval);
}

void ContainerEngineMonitor::openEngineApp() {
    if (isDemo_ || !app->has_value()) return;
    platform::Workspace::shared().openApplication((*app)->url, {}, [](auto, auto) {});
}

std::vector<EngineContainer> ContainerEngineMonitor::runningContainers() const {
    std::vector<EngineContainer> list;
    for (const auto& container : *containers)
        if (container.state == EngineContainer::State::running) list.push_back(container);
    return list;
}

void ContainerEngineMonitor::setDemo(std::optional<std::vector<EngineContainer>> demo, Engine demoEngine) {
    isDemo_ = demo.has_value();
    actions.set({});
    failures.set({});
    failureTimes_.clear();
    settling_.clear();
    containers.set(demo ? EngineContainer::sorted(std::move(*demo)) : std::vector<EngineContainer>{});
    // Back to unknown after the demonstration, so that even a scan without an answer publishes a
    // state.
    engine.set(isDemo_ ? demoEngine : Engine::unknown);
    app.set(isDemo_ ? std::optional(App{"Docker Desktop", demoApp}) : std::nullopt);
    if (!isDemo_ && poller().isWanted() && asking_ == 0) rescan();
}

}  // namespace pellucor::kit
