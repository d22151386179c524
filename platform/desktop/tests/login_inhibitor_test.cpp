// Power assertions backed by the login manager's inhibitor locks, against a
// stand-in login manager on a private bus: the arguments it is given, the
// lock closed on release, a refusal and a bus with no manager said as such.

#include "platform/desktop/login_inhibitor.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/desktop/power_assertions.h"
#include "platform/foundation/process.h"
#include "platform/foundation/tests/temporary_folder.h"

namespace pellucor::platform {
namespace {

bool dbusDaemonInstalled() { return ::access("/usr/bin/dbus-daemon", X_OK) == 0; }

class LoginInhibitorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!dbusDaemonInstalled()) GTEST_SKIP() << "dbus-daemon is not installed";
        address = "unix:path=" + folder / "bus";
        std::ofstream(folder / "bus.conf")
            << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig><type>session</type><listen>"
            << address
            << "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\"/>"
               "<allow receive_sender=\"*\"/><allow own=\"*\"/></policy></busconfig>\n";
        auto daemon = ChildProcess::spawn(
            {.executable = "/usr/bin/dbus-daemon",
             .arguments = {"dbus-daemon", "--config-file=" + folder / "bus.conf", "--nofork", "--print-address=1"},
             .standardOutput = ProcessStream::pipe(),
             .grouping = ProcessOptions::Grouping::processGroup});
        ASSERT_TRUE(daemon);
        bus.emplace(std::move(*daemon));
        // The daemon prints its address once it listens.
        pollfd ready{bus->standardOutput(), POLLIN, 0};
        ASSERT_EQ(::poll(&ready, 1, 10000), 1) << "dbus-daemon did not start";
    }

    void TearDown() override {
        if (manager) manager->terminate(1);
        if (bus) bus->terminate(1);
    }

    void startManager(const std::string& behaviour) {
        auto started =
            ChildProcess::spawn({.executable = PELLUCOR_LOGIN_MANAGER_STAND_IN,
                                 .arguments = {"login_manager_stand_in", address, folder / "manager.log", behaviour}});
        ASSERT_TRUE(started);
        manager.emplace(std::move(*started));
        ASSERT_TRUE(logSays("ready"));
    }

    std::string log() const {
        std::ifstream file(folder / "manager.log");
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    // The stand-in is a real process: wait for its log, with a deadline.
    bool logSays(const std::string& line) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            if (log().find(line + "\n") != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    testing::TemporaryFolder folder;
    std::string address;
    std::optional<ChildProcess> bus;
    std::optional<ChildProcess> manager;
};

TEST_F(LoginInhibitorTest, EachModeTakesItsLockAndReleaseClosesIt) {
    startManager("");
    PowerAssertions assertions(PowerAssertions::Backing::loginManager, address);
    const auto display = assertions.create(preventUserIdleDisplaySleep, 255, "pellucor awake");
    ASSERT_TRUE(display) << assertions.lastRefusal();
    EXPECT_TRUE(logSays("inhibit idle|Pellucor|pellucor awake|block"));
    EXPECT_EQ(log().find("closed"), std::string::npos);
    EXPECT_TRUE(assertions.release(*display));
    EXPECT_TRUE(logSays("closed idle"));

    const auto system = assertions.create(preventUserIdleSystemSleep, 255, "pellucor awake");
    ASSERT_TRUE(system);
    EXPECT_TRUE(logSays("inhibit idle:sleep|Pellucor|pellucor awake|block"));
    EXPECT_EQ(assertions.held().size(), 1u);
}

TEST_F(LoginInhibitorTest, ARefusalOrAnAbsentManagerIsSaid) {
    PowerAssertions nobody(PowerAssertions::Backing::loginManager, address);
    EXPECT_FALSE(nobody.create(preventUserIdleDisplaySleep, 255, "x"));
    EXPECT_EQ(nobody.lastRefusal().rfind("no login manager answered", 0), 0u) << nobody.lastRefusal();
    EXPECT_TRUE(nobody.held().empty());

    startManager("refuse");
    PowerAssertions refused(PowerAssertions::Backing::loginManager, address);
    EXPECT_FALSE(refused.create(preventUserIdleSystemSleep, 255, "x"));
    EXPECT_EQ(refused.lastRefusal(), "the login manager refused: Permission denied");
}

TEST_F(LoginInhibitorTest, ASilentManagerIsLeftAtTheDeadline) {
    startManager("silent");
    const auto taken = LoginInhibitor::take({.what = "idle", .who = "w", .why = "y", .busAddress = address},
                                            std::chrono::milliseconds(300));
    ASSERT_TRUE(std::holds_alternative<std::string>(taken));
    EXPECT_EQ(std::get<std::string>(taken).rfind("no login manager answered", 0), 0u) << std::get<std::string>(taken);
}

TEST(LoginInhibitor, NoBusIsNoManager) {
    const auto taken =
        LoginInhibitor::take({.what = "idle", .who = "w", .why = "y", .busAddress = "unix:path=/nonexistent/bus"});
    ASSERT_TRUE(std::holds_alternative<std::string>(taken));
    EXPECT_EQ(std::get<std::string>(taken).rfind("no login manager answered", 0), 0u);
}

}  // namespace
}  // namespace pellucor::platform
