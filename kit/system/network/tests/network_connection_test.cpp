/*
 * Checks the choice and wording of a connection, the life of its monitor, and the rate texts and
 * graph scale. The monitor tests replace the system's path source with a fake whose path is set by
 * hand, while a virtual main loop delivers the updates the monitor queues. Since updates arrive
 * through that loop, a test waits with shows or runUntil for a result and uses drain where nothing
 * should change.
 */
#include "kit/system/network/network_connection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>

#include "platform/foundation/virtual_main_loop.h"

namespace pellucor::kit {
namespace {

using Medium = NetworkConnection::Medium;
using platform::NetworkPath;
using Type = NetworkPath::InterfaceType;

NetworkPath path(std::set<Type> used, std::vector<Type> available, bool expensive = false,
                 NetworkPath::Status status = NetworkPath::Status::satisfied) {
    return {status, std::move(used), std::move(available), expensive, false};
}

TEST(NetworkConnectionTest, MediumTitleAndSymbol) {
    struct Case {
        NetworkPath path;
        NetworkConnection connection;
        const char* title;
        const char* symbol;
    };
    // Covers both steps of the choice: the second row uses only the type other yet reads Wi-Fi,
    // because Wi-Fi is available. Expensive Wi-Fi becomes a hotspot while expensive cellular does
    // not, and an unsatisfied path is offline even though it lists Wi-Fi.
    const Case cases[] = {
        {path({Type::wiredEthernet}, {Type::wiredEthernet, Type::wifi}),
         {true, Medium::wired, false, false},
         "Ethernet",
         "cable.connector.horizontal"},
        {path({Type::other}, {Type::other, Type::wifi}), {true, Medium::wifi, false, false}, "Wi-Fi", "wifi"},
        {path({Type::wifi}, {Type::wifi}, true),
         {true, Medium::wifi, true, false},
         "Personal Hotspot",
         "personalhotspot"},
        {path({Type::cellular}, {Type::cellular}, true),
         {true, Medium::cellular, true, false},
         "Cellular",
         "antenna.radiowaves.left.and.right"},
        {path({Type::other}, {Type::other}), {true, Medium::other, false, false}, "Online", "network"},
        {path({Type::wifi}, {Type::wifi}, true, NetworkPath::Status::unsatisfied), NetworkConnection::offline,
         "Offline", "wifi.slash"},
        {path({}, {}, false, NetworkPath::Status::requiresConnection), NetworkConnection::offline, "Offline",
         "wifi.slash"},
    };
    for (const auto& entry : cases) {
        const auto connection = NetworkConnection::from(entry.path);
        EXPECT_EQ(connection, entry.connection) << entry.title;
        EXPECT_EQ(connection.title(), entry.title);
        EXPECT_EQ(connection.symbol(), entry.symbol);
    }
    // The constructor clears the medium when offline but keeps the expensive flag, so the second
    // check compares the medium alone.
    EXPECT_EQ(NetworkConnection(false, Medium::wifi, false, false), NetworkConnection::offline);
    EXPECT_EQ(NetworkConnection(false, Medium::wifi, true, false).medium, Medium::none);
    EXPECT_EQ((NetworkConnection{true, Medium::none, false, false}.title()), "Online");
}

// Stands in for the system's path source. The mutex guards the fields that the test's thread and
// the path queue share once a monitor runs.
class FakePathSource : public platform::NetworkPathSource {
  public:
    NetworkPath current() override {
        std::function<void()> reading;
        NetworkPath now;
        {
            std::lock_guard lock(mutex);
            // Taking the hook out with exchange makes it run once. It runs after the path is
            // copied and outside the lock, so it may use the source itself.
            reading = std::exchange(onRead, nullptr);
            now = path;
        }
        if (reading) reading();
        return now;
    }
    platform::Subscription watch(std::function<void()> changed) override {
        std::lock_guard lock(mutex);
        watcher = std::move(changed);
        ++watching;
        return platform::Subscription([this] {
            std::lock_guard lock(mutex);
            watcher = nullptr;
            --watching;
        });
    }
    void post(NetworkPath next) {
        std::function<void()> changed;
        {
            std::lock_guard lock(mutex);
            path = std::move(next);
            // The watcher is copied here and called after the lock is released, since a watcher
            // that read current at once would lock the same mutex again.
            changed = watcher;
        }
        if (changed) changed();
    }
    std::mutex mutex;
    NetworkPath path;
    std::function<void()> watcher;
    // Runs once, on the path queue, as the next path is read.
    std::function<void()> onRead;
    int watching = 0;
};

class NetworkConnectionMonitorTest : public ::testing::Test {
  protected:
    std::shared_ptr<FakePathSource> source = std::make_shared<FakePathSource>();
    platform::VirtualMainLoop loop;
    std::shared_ptr<NetworkConnectionMonitor> monitor =
        NetworkConnectionMonitor::make([this] { return std::make_unique<platform::NetworkPathMonitor>(source); });
    int published = 0;
    platform::Subscription counting = monitor->connection().subscribe([this](const auto&) { ++published; });

    bool shows(std::optional<NetworkConnection> connection) {
        return loop.runUntil([&] { return monitor->connection().value() == connection; });
    }
};

const NetworkConnection wired{true, Medium::wired, false, false};
const NetworkConnection wifi{true, Medium::wifi, false, false};

TEST_F(NetworkConnectionMonitorTest, RunsWhileWantedAndPublishesChanges) {
    source->path = path({Type::wiredEthernet}, {Type::wiredEthernet});
    monitor->setWanted(true, "a");
    monitor->setWanted(true, "b");
    EXPECT_TRUE(monitor->isRunning());
    EXPECT_EQ(monitor->generation(), 1);
    ASSERT_TRUE(shows(wired));
    // Counted after the first value has arrived, so that only what the two posts publish is
    // measured.
    const int before = published;
    source->post(path({Type::wiredEthernet}, {Type::wiredEthernet}));
    source->post(path({Type::wifi}, {Type::wifi}));
    ASSERT_TRUE(shows(wifi));
    EXPECT_EQ(published, before + 1) << "an unchanged path publishes nothing";

    monitor->setWanted(false, "a");
    EXPECT_TRUE(monitor->isRunning());
    monitor->setWanted(false, "b");
    EXPECT_FALSE(monitor->isRunning());
    EXPECT_EQ(source->watching, 0);
    // One start and one stop, each raising it by one; the last connection stays published after
    // the stop.
    EXPECT_EQ(monitor->generation(), 2);
    EXPECT_EQ(monitor->connection().value(), wifi);
}

TEST_F(NetworkConnectionMonitorTest, AnUpdateOnItsWayIsDroppedAfterAStop) {
    source->path = path({Type::wiredEthernet}, {Type::wiredEthernet});
    monitor->setWanted(true, "a");
    ASSERT_TRUE(shows(wired));
    // The stop reaches the main loop just before the update it overtakes.
    {
        std::lock_guard lock(source->mutex);
        // The hook runs while the Wi-Fi path is being read, so the stop is queued on the main loop
        // ahead of that path's update. The update carries generation 1, the stop has made it 2,
        // and wired stays.
        source->onRead = [this] { platform::RunLoop::main().async([this] { monitor->setWanted(false, "a"); }); };
    }
    source->post(path({Type::wifi}, {Type::wifi}));
    ASSERT_TRUE(loop.runUntil([&] { return !monitor->isRunning(); }));
    // Gives the late update its chance to arrive; without this the check below could pass before
    // it was handled.
    loop.drain();
    EXPECT_EQ(monitor->connection().value(), wired);
}

TEST_F(NetworkConnectionMonitorTest, ADemoStandsInAndClearingItRestarts) {
    source->path = path({Type::wiredEthernet}, {Type::wiredEthernet});
    monitor->setWanted(true, "a");
    ASSERT_TRUE(shows(wired));
    const NetworkConnection hotspot{true, Medium::wifi, true, false};
    monitor->setDemo(hotspot);
    EXPECT_FALSE(monitor->isRunning());
    EXPECT_EQ(monitor->connection().value(), hotspot);
    // No monitor is watching now, so this only changes the stored path. The monitor started after
    // the demo finds it there: hence wifi, not wired, below.
    source->post(path({Type::wifi}, {Type::wifi}));
    loop.drain();
    EXPECT_EQ(monitor->connection().value(), hotspot);

    monitor->setDemo(std::nullopt);
    EXPECT_EQ(monitor->connection().value(), std::nullopt);
    EXPECT_TRUE(monitor->isRunning());
    ASSERT_TRUE(shows(wifi));

    // Clearing when there is no demo changes nothing.
    const int before = published;
    monitor->setDemo(std::nullopt);
    EXPECT_EQ(published, before);
}

TEST(NetworkSpeedTextTest, NumbersAndUnits) {
    using Parts = std::pair<std::string, std::string>;
    // The edges of the rounding: 999,400 is 999.4 KB/s and stays, while 999,600 passes 999.5 and
    // moves up to 1.0 MB/s. GB/s is the last unit, so 2e12 grows to 2,000.
    const std::pair<double, Parts> cases[] = {
        {0, {"0", "KB/s"}},
        {-5, {"0", "KB/s"}},
        {std::numeric_limits<double>::infinity(), {"0", "KB/s"}},
        {std::nan(""), {"0", "KB/s"}},
        {40, {"0", "KB/s"}},
        {1500, {"1.5", "KB/s"}},
        {123456, {"123", "KB/s"}},
        {999400, {"999", "KB/s"}},
        {999600, {"1.0", "MB/s"}},
        {2.5e9, {"2.5", "GB/s"}},
        {2e12, {"2,000", "GB/s"}},
    };
    for (const auto& [rate, parts] : cases)
        EXPECT_EQ(NetworkSpeedText::parts(rate, "en_US"), parts) << rate;
    EXPECT_EQ(NetworkSpeedText::string(1500, "de_DE"), "1,5 KB/s");
}

// With no series, or with rates under the floor, the scale stays at 20,000; a higher rate is taken
// as it is, and infinity and missing samples are passed over.
TEST(NetworkGraphScaleTest, Ceiling) {
    EXPECT_EQ(NetworkGraphScale::ceiling({}), 20000);
    EXPECT_EQ(NetworkGraphScale::ceiling({{19999, std::nullopt}}), 20000);
    EXPECT_EQ(NetworkGraphScale::ceiling({{5000, std::nullopt}, {35000.5}}), 35000.5);
    EXPECT_EQ(NetworkGraphScale::ceiling({{std::numeric_limits<double>::infinity(), 21000}}), 21000);
}

}  // namespace
}  // namespace pellucor::kit
