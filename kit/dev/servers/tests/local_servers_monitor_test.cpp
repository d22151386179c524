/*
 * Drives the monitor on a test loop whose clock moves only by `advance`, so polling and delayed
 * rescans can be checked to a tenth of a second. Scans are either canned lists or real lsof runs
 * against a child process that listens on its own port. Answers arrive from a worker thread, which
 * is why each step calls `settle` before it looks at the published state.
 */
#include "kit/dev/servers/local_servers_monitor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "kit/dev/activity/tests/activity_test_world.h"
#include "kit/dev/servers/local_server_scan.h"
#include "listener_child.h"

namespace pellucor::kit {
namespace {

// Host and project are compared too, so a match also shows that the loopback address became
// "localhost" and the project was found from the child's working folder.
bool lists(const std::vector<LocalServer>& servers, const ListenerChild& child, const char* project) {
    return std::any_of(servers.begin(), servers.end(), [&](const LocalServer& server) {
        return server.pid == child.pid && server.port == child.port && server.host == "localhost" &&
               server.project == project;
    });
}

// Sets up a project folder and an activity object on the test's own bus. Members are destroyed in
// reverse order, so `test` outlives the activity, and the activity outlives the monitors made
// inside a test, which keep only a reference to it.
class LocalServersTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = test.folder + "/shop/web";
        std::filesystem::create_directories(folder);
        std::ofstream(test.folder + "/shop/package.json") << R"({"name": "shop-monorepo"})";
        activity = PellucorActivity::make(platform::NotificationCenter::workspaceCenter(), *test.bus);
    }
    std::shared_ptr<LocalServersMonitor> monitorOf(LocalServersMonitor::Scan scan) {
        auto monitor = LocalServersMonitor::make(std::move(scan), *activity);
        subscription = monitor->servers.subscribe([this](const auto&) { ++publications; });
        // Set back after subscribing, so only later publications count.
        publications = 0;
        return monitor;
    }
    void settle(LocalServersMonitor& monitor) {
        ASSERT_TRUE(test.loop.runUntil([&] { return !*monitor.scanning; }, std::chrono::seconds(30)));
    }

    ActivityTestWorld test;
    std::string folder;
    std::shared_ptr<PellucorActivity> activity;
    platform::Subscription subscription;
    int publications = 0;
};

TEST_F(LocalServersTest, BothScansFindOurListenerWithItsProject) {
    ListenerChild child(folder, "node");
    ASSERT_GT(child.port, 0);
    const auto lsof = LocalServerScan::runLsof();
    ASSERT_TRUE(lsof);
    EXPECT_TRUE(lists(*lsof, child, "shop-monorepo"));
    EXPECT_TRUE(lists(LocalServerScan::native(), child, "shop-monorepo"));
}

TEST_F(LocalServersTest, PollsWhileWantedAndPublishesOnlyChanges) {
    // The scan closure runs on the worker thread while the test thread reads the counter and
    // changes `next`, hence the atomic and the mutex.
    std::atomic<int> scans = 0;
    std::mutex lock;
    std::optional<std::vector<LocalServer>> next = std::vector<LocalServer>{{1, "node", 3000, "localhost"}};
    auto monitor = monitorOf([&] {
        ++scans;
        std::lock_guard guard(lock);
        return next;
    });
    // The first interest starts a scan at once; the second finds it running, so one scan serves
    // both.
    monitor->setWanted("a", true);
    monitor->setWanted("b", true);
    EXPECT_TRUE(*monitor->scanning);
    monitor->scan();  // one at a time
    settle(*monitor);
    EXPECT_EQ(scans, 1);
    EXPECT_TRUE(*monitor->scanned);
    EXPECT_EQ(publications, 1);

    // "b" still wants the list, so polling goes on.
    monitor->setWanted("a", false);
    test.loop.advance(LocalServersMonitor::interval);
    settle(*monitor);
    EXPECT_EQ(scans, 2);
    EXPECT_EQ(publications, 1);  // the same list again

    {
        std::lock_guard guard(lock);
        next.reset();  // lsof could not start: the list stays
    }
    monitor->refresh();
    settle(*monitor);
    EXPECT_EQ(monitor->servers->size(), 1u);

    monitor->setWanted("b", false);
    // Three intervals with nobody interested add nothing: the three scans are the first look, one
    // tick and the refresh.
    test.loop.advance(3 * LocalServersMonitor::interval);
    EXPECT_EQ(scans, 3);
    EXPECT_EQ(monitor->devServers().size() + monitor->services().size(), monitor->servers->size());
}

TEST_F(LocalServersTest, StopSignalsTheListedServerAndRescans) {
    ListenerChild child(folder, "node");
    ASSERT_GT(child.port, 0);
    std::atomic<int> scans = 0;
    auto monitor = monitorOf([&] {
        ++scans;
        return LocalServerScan::runLsof();
    });
    monitor->refresh();
    settle(*monitor);
    auto found = std::find_if(monitor->servers->begin(), monitor->servers->end(),
                              [&](const LocalServer& server) { return server.pid == child.pid; });
    ASSERT_NE(found, monitor->servers->end());
    // Copied, because the rescan replaces the list that `found` points into.
    const LocalServer server = *found;
    EXPECT_TRUE(monitor->isListed(child.pid));

    // Rows the latest scan does not show, or whose process is no longer
    // that server, are never signalled.
    LocalServer other = server;
    // A neighbouring port, stepping down at 65535 to stay in range.
    other.port = server.port == 65535 ? 65534 : server.port + 1;
    EXPECT_FALSE(monitor->stop(other, false));
    LocalServer renamed = server;
    renamed.name = "ruby";
    EXPECT_FALSE(monitor->stop(renamed, false));
    EXPECT_FALSE(monitor->stop(LocalServer{1, "init", 4000, "localhost"}, false));
    EXPECT_TRUE(child.isRunning());

    // Blocking in `endingSignal` below also reaps the child, so the rescan is certain to find it
    // gone.
    const int before = scans;
    EXPECT_TRUE(monitor->stop(server, false));
    EXPECT_EQ(child.endingSignal(), SIGTERM);
    // 0.6 s is still too early; the next 0.1 s reaches the 0.7 s of `rescanAfterStop`.
    test.loop.advance(LocalServersMonitor::rescanAfterStop - 0.1);
    EXPECT_FALSE(*monitor->scanning);
    test.loop.advance(0.1);
    EXPECT_TRUE(*monitor->scanning);
    settle(*monitor);
    EXPECT_EQ(scans, before + 1);
    EXPECT_FALSE(monitor->isListed(child.pid));
    EXPECT_FALSE(monitor->stop(server, true));  // gone from the list
}

TEST_F(LocalServersTest, AProcessThatNoLongerServesIsNotSignalled) {
    ListenerChild child(folder, "node");
    ASSERT_GT(child.port, 0);
    // The list was right once; the pid now belongs to a process of another
    // name (as after reuse).
    const LocalServer stale{child.pid, "postgres", child.port, "localhost"};
    // The scan itself reports the stale row, so `stop` gets past its list check and only the
    // process check, which finds the name "node", can refuse.
    auto monitor = monitorOf([&] { return std::optional(std::vector{stale}); });
    monitor->refresh();
    settle(*monitor);
    EXPECT_FALSE(monitor->stop(stale, true));
    EXPECT_TRUE(child.isRunning());
    EXPECT_TRUE(LocalServersMonitor::processStillServes(child.pid, "node", child.port));
    // Any port but the child's will do: 1, or 2 if the child should hold 1.
    EXPECT_FALSE(LocalServersMonitor::processStillServes(child.pid, "node", child.port == 1 ? 2 : 1));
}

TEST_F(LocalServersTest, TheDemoShowsGivenServersAndDropsScans) {
    std::atomic<int> scans = 0;
    auto monitor = monitorOf([&] {
        ++scans;
        return std::optional(std::vector<LocalServer>{{2, "real", 3000, "localhost"}});
    });
    // Starts a scan that is still marked as running when the demonstration begins; its answer must
    // lower `scanning` yet leave the list alone.
    monitor->setWanted("a", true);
    const std::vector<LocalServer> demo{
        {10, "node", 3000, "localhost"},
        {11, "postgres", 5432, "localhost", std::nullopt, std::nullopt, std::nullopt, true}};
    monitor->showDemo(demo, false);  // the scan under way is dropped
    settle(*monitor);
    EXPECT_EQ(*monitor->servers, demo);
    EXPECT_FALSE(*monitor->scanned);
    monitor->refresh();
    EXPECT_FALSE(*monitor->scanning);

    // Reports success without signalling pid 10; the row disappears once `demoStopDelay` has
    // passed.
    EXPECT_TRUE(monitor->stop(demo[0], false));
    test.loop.advance(LocalServersMonitor::demoStopDelay);
    EXPECT_EQ(*monitor->servers, std::vector{demo[1]});

    monitor->open(demo[1]);
    EXPECT_EQ(test.world->openedURLs().back(), "http://localhost:5432");

    // The second argument has no effect without a demonstration. "a" is still interested, so a
    // real scan starts at once and fills the emptied list.
    monitor->showDemo(std::nullopt, true);
    EXPECT_TRUE(monitor->servers->empty());
    EXPECT_TRUE(*monitor->scanning);
    settle(*monitor);
    EXPECT_EQ(monitor->servers->front().name, "real");
}

}  // namespace
}  // namespace pellucor::kit
