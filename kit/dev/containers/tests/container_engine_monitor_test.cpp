#include "kit/dev/containers/container_engine_monitor.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "engine_test_server.h"
#include "kit/dev/activity/tests/activity_test_world.h"

namespace pellucor::kit {
namespace {

using Engine = ContainerEngineMonitor::Engine;
using State = EngineContainer::State;

// Each test gets a fresh world, server and activity, so nothing installed or failed in one test is
// seen by the next.
class ContainerEngineMonitorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // monitorWith dereferences the activity, so it has to exist before a test body runs.
        activity = PellucorActivity::make(platform::NotificationCenter::workspaceCenter(), *test.bus);
        server.setContainers({{"0123456789abcdef", "web", "running", "Up 1 hour"}});
    }
    // Each call writes the same path, so a second script in one test would replace the first. The
    // temporary stream is closed at the end of its statement, which leaves the script complete on
    // disk before it is made executable and run.
    std::string fakeDocker(const std::string& script) {
        const std::string path = test.folder + "/docker";
        std::ofstream(path) << "#!/bin/sh\n" + script;
        ::chmod(path.c_str(), 0755);
        return path;
    }
    // The environment is spelled out here so that the test names its own engine: DOCKER_HOST
    // points at the test server and HOME at the test folder.
    std::shared_ptr<ContainerEngineMonitor> monitorWith(std::vector<std::string> candidates) {
        ContainerEngineSetup setup{
            {{"PATH", "/usr/bin:/bin"}, {"HOME", test.folder}, {"DOCKER_HOST", "unix://" + server.path}},
            test.folder,
            std::move(candidates)};
        return ContainerEngineMonitor::make(std::move(setup), *activity);
    }
    // A failed ASSERT in a helper leaves just the helper; the test body goes on, so a timeout here
    // is usually followed by further failures.
    void settle(ContainerEngineMonitor& monitor) {
        ASSERT_TRUE(test.loop.runUntil([&] { return monitor.asking() == 0; }, std::chrono::seconds(30)));
    }
    // Waits for both conditions, since an action leaving the map doesn't by itself mean that no
    // scan is still out.
    void settleActions(ContainerEngineMonitor& monitor) {
        ASSERT_TRUE(test.loop.runUntil([&] { return monitor.actions->empty() && monitor.asking() == 0; },
                                       std::chrono::seconds(30)));
    }

    // Members are destroyed in reverse order, so the activity goes before the world whose bus it
    // was built with.
    ActivityTestWorld test;
    EngineTestServer server;
    std::shared_ptr<PellucorActivity> activity;
};

TEST_F(ContainerEngineMonitorTest, ScansActsAndSettlesByGeneration) {
    const char* docker = "/usr/local/bin/docker";
    // This test drives a real docker client against the test server and is skipped where none is
    // installed.
    if (::access(docker, X_OK) != 0) GTEST_SKIP() << "no docker client";
    auto monitor = monitorWith({docker});
    int changes = 0;
    auto subscription = monitor->containers.subscribe([&](const auto&) { ++changes; });
    monitor->setWanted("panel", true);
    monitor->refresh();  // one scan in flight already
    // The refresh joins the scan that setWanted began, so the count stays at one.
    EXPECT_EQ(monitor->asked(), 1);
    settle(*monitor);
    EXPECT_EQ(*monitor->engine, Engine::running);
    ASSERT_EQ(monitor->containers->size(), 1u);
    EXPECT_EQ(monitor->runningContainers().size(), 1u);
    EXPECT_EQ(monitor->cli(), docker);
    // Taken as the baseline for the next refresh, which must leave it unchanged.
    EXPECT_EQ(changes, 2);
    monitor->refresh();
    settle(*monitor);
    EXPECT_EQ(changes, 2);  // the same list publishes nothing

    // A copy, because the list it comes from is replaced while the action runs.
    const auto web = monitor->containers->front();
    monitor->perform(EngineContainerAction::stop, web);
    monitor->perform(EngineContainerAction::start, web);  // one at a time
    // Still the stop: the start asked for while it was underway was ignored, not queued.
    EXPECT_EQ(monitor->actions->at(web.id), EngineContainerAction::stop);
    settleActions(*monitor);
    EXPECT_EQ(monitor->containers->front().state, State::exited);
    EXPECT_EQ(monitor->shown(), 3);
}

TEST_F(ContainerEngineMonitorTest, FailuresShowForEightSecondsEach) {
    // "ps" lists one running container; any other subcommand writes an error to stderr and exits
    // with 1, so scans succeed while actions fail.
    const auto docker = fakeDocker(R"(case "$1" in
ps) echo '{"ID":"abc","Names":"x","State":"running"}' ;;
*) echo "Error response from daemon: container abc is marked for removal and cannot be started" >&2; exit 1 ;;
esac
)");
    auto monitor = monitorWith({docker});
    monitor->refresh();
    settle(*monitor);
    const auto x = monitor->containers->front();
    monitor->perform(EngineContainerAction::start, x);
    settleActions(*monitor);
    ASSERT_TRUE(monitor->failures->contains("abc"));
    // The daemon prefix is gone and the first letter raised. The rest is over the 44-character
    // limit but has no ": " to cut at, so it stays whole.
    EXPECT_EQ(monitor->failures->at("abc").shortText, "Container abc is marked for removal and cannot be started");
    // On the test's clock the first failure comes at 0 and the second at 5. The check at 8 is when
    // the first would expire, and the one at 13 is when the second does.
    test.loop.advance(5);
    monitor->perform(EngineContainerAction::restart, x);
    EXPECT_FALSE(monitor->failures->contains("abc"));  // a new action clears it
    settleActions(*monitor);
    EXPECT_TRUE(monitor->failures->contains("abc"));
    test.loop.advance(3);  // the first one's expiry leaves the second alone
    EXPECT_TRUE(monitor->failures->contains("abc"));
    test.loop.advance(5);
    EXPECT_FALSE(monitor->failures->contains("abc"));
}

TEST_F(ContainerEngineMonitorTest, NoDockerWithAnEngineAppInstalled) {
    // The path doesn't exist, so no docker can be found, and at first no engine app is installed
    // either.
    auto monitor = monitorWith({test.folder + "/absent"});
    monitor->refresh();
    settle(*monitor);
    EXPECT_EQ(*monitor->engine, Engine::notInstalled);
    EXPECT_EQ(*monitor->app, std::nullopt);
    monitor->startEngine();
    EXPECT_TRUE(test.world->openedApplications().empty());

    // Without a docker the action fails where the user sees it.
    monitor->perform(EngineContainerAction::start, {"abc", "x"});
    // Checked without settling: with no docker to run, the failure is there as soon as perform
    // returns.
    EXPECT_TRUE(monitor->actions->empty());
    EXPECT_EQ(monitor->failures->at("abc").shortText, "The docker tool couldn\u2019t be run");

    test.world->installApplication(ContainerEngineMonitor::dockerDesktopBundle, "/Applications/Docker.app");
    test.world->installApplication(ContainerEngineMonitor::orbStackBundle, "/Applications/OrbStack.app");
    // A new monitor is made now that the apps exist. Both are installed, and Docker Desktop is the
    // one expected.
    auto second = monitorWith({test.folder + "/absent"});
    second->setWanted("panel", true);
    settle(*second);
    // Still no docker tool, but an installed app turns the answer from notInstalled into stopped,
    // which is something startEngine can act on.
    EXPECT_EQ(*second->engine, Engine::stopped);
    EXPECT_EQ(second->app->value().name, "Docker Desktop");
    second->startEngine();
    ASSERT_EQ(test.world->openedApplications().size(), 1u);
    // The app is opened without being brought to the front.
    EXPECT_FALSE(test.world->openedApplications()[0].activates);
    EXPECT_TRUE(*second->starting);
    EXPECT_EQ(second->poller().interval(), ContainerEngineMonitor::startingInterval);
    // One polling interval into the start the engine still doesn't answer, and the monitor must
    // keep waiting at the faster pace.
    test.loop.advance(ContainerEngineMonitor::startingInterval);
    settle(*second);
    EXPECT_TRUE(*second->starting);
    // Past the longest allowed start, with one more poll to notice it, the monitor gives up and
    // returns to its normal interval.
    test.loop.advance(ContainerEngineMonitor::longestStart);
    settle(*second);
    test.loop.advance(ContainerEngineMonitor::startingInterval);
    settle(*second);
    EXPECT_FALSE(*second->starting);
    EXPECT_EQ(second->poller().interval(), ContainerEngineMonitor::pollInterval);
}

TEST_F(ContainerEngineMonitorTest, AStartUnderwayEndsThoughTheDemoDropsResults) {
    test.world->installApplication(ContainerEngineMonitor::dockerDesktopBundle, "/Applications/Docker.app");
    auto monitor = monitorWith({test.folder + "/absent"});
    monitor->refresh();
    settle(*monitor);
    monitor->startEngine();
    ASSERT_TRUE(*monitor->starting);
    test.loop.advance(ContainerEngineMonitor::longestStart + 1);
    // The order matters: the scan must be in flight before the demo is switched on, so that its
    // result arrives when it can no longer be shown.
    monitor->refresh();
    monitor->setDemo(std::vector<EngineContainer>{}, Engine::stopped);
    settle(*monitor);  // the result is dropped, and the start ends
    EXPECT_FALSE(*monitor->starting);
    EXPECT_EQ(monitor->poller().interval(), ContainerEngineMonitor::pollInterval);
}

TEST_F(ContainerEngineMonitorTest, TheDemoSimulatesActionsAndLaunchesNothing) {
    auto monitor = monitorWith({test.folder + "/absent"});
    monitor->setWanted("panel", true);  // this scan's result is dropped
    // The fields are id, name, image, state, status, ports and project. One container is up and
    // one merely created, which the order check further down depends on.
    monitor->setDemo(std::vector<EngineContainer>{{"a1", "api", "", State::running, "Up", {}, {}},
                                                  {"b2", "batch", "", State::created, "Created", {}, {}}},
                     Engine::running);
    settle(*monitor);
    EXPECT_EQ(*monitor->engine, Engine::running);
    // The demo supplies an app of its own; none is installed in the test world.
    EXPECT_EQ(monitor->app->value().url, "/Applications/Docker.app");
    monitor->startEngine();
    monitor->openEngineApp();
    EXPECT_TRUE(test.world->openedApplications().empty());
    EXPECT_FALSE(*monitor->starting);

    monitor->perform(EngineContainerAction::stop, monitor->containers->front());
    EXPECT_TRUE(monitor->actions->contains("a1"));
    // The simulated action lasts exactly this delay, so the entry is there before the advance and
    // gone after it.
    test.loop.advance(ContainerEngineMonitor::demoActionDelay);
    EXPECT_FALSE(monitor->actions->contains("a1"));
    // Once exited, "api" ranks behind the created "batch", so it has moved from the front of the
    // list to the back.
    EXPECT_EQ(monitor->containers->back().id, "a1");
    EXPECT_EQ(monitor->containers->back().status, "Exited (0) Less than a second ago");

    // Leaving the demo forgets its engine state and starts a real scan at once, hence unknown with
    // one scan pending. With neither docker nor an app present, that scan ends in notInstalled.
    monitor->setDemo(std::nullopt, Engine::running);
    EXPECT_EQ(*monitor->engine, Engine::unknown);
    EXPECT_EQ(monitor->asking(), 1);
    settle(*monitor);
    EXPECT_EQ(*monitor->engine, Engine::notInstalled);
}

}  // namespace
}  // namespace pellucor::kit
