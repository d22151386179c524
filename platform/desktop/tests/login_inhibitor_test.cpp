// Power assertions backed by the login manager's inhibitor locks, against a
// stand-in login manager on a private bus: the arguments it is given, the
// lock closed on release, a refusal and a bus with no manager said as such.

#include "platform/desktop/login_inhibitor.h"

#include <gtest/gtest.h>

#include "platform/desktop/power_assertions.h"
#include "platform/desktop/tests/private_bus.h"

namespace pellucor::platform {
namespace {

class LoginInhibitorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // GTEST_SKIP and a failed ASSERT_TRUE both return from SetUp and keep the test body from
        // running, so address is set whenever a body runs.
        if (!testing::PrivateBus::installed()) GTEST_SKIP() << "dbus-daemon is not installed";
        bus.start();
        ASSERT_TRUE(bus.started()) << "dbus-daemon did not start";
        address = bus.address();
    }
    void startManager(const std::string& behaviour) {
        ASSERT_TRUE(bus.startService(PELLUCOR_LOGIN_MANAGER_STAND_IN, {behaviour}));
    }
    std::string log() const { return bus.log(); }
    bool logSays(const std::string& line) const { return bus.logSays(line); }

    testing::PrivateBus bus;
    std::string address;
};

TEST_F(LoginInhibitorTest, EachModeTakesItsLockAndReleaseClosesIt) {
    startManager("");
    PowerAssertions assertions(PowerAssertions::Backing::loginManager, address);
    const auto display = assertions.create(preventUserIdleDisplaySleep, 255, "pellucor awake");
    ASSERT_TRUE(display) << assertions.lastRefusal();
    EXPECT_TRUE(logSays("inhibit idle|Pellucor|pellucor awake|block"));
    // Asked before the release, so that a lock closed too early is not mistaken for one closed by
    // the release.
    EXPECT_EQ(log().find("closed"), std::string::npos);
    EXPECT_TRUE(assertions.release(*display));
    EXPECT_TRUE(logSays("closed idle"));

    const auto system = assertions.create(preventUserIdleSystemSleep, 255, "pellucor awake");
    ASSERT_TRUE(system);
    EXPECT_TRUE(logSays("inhibit idle:sleep|Pellucor|pellucor awake|block"));
    // The display assertion was released above, so the system one is the one still held.
    EXPECT_EQ(assertions.held().size(), 1u);
}

TEST_F(LoginInhibitorTest, ARefusalOrAnAbsentManagerIsSaid) {
    // Has to come before startManager, while nothing on the bus answers as the login manager.
    PowerAssertions nobody(PowerAssertions::Backing::loginManager, address);
    EXPECT_FALSE(nobody.create(preventUserIdleDisplaySleep, 255, "x"));
    // Comparing rfind from position 0 with 0 is a starts-with test, so details may follow the
    // text.
    EXPECT_EQ(nobody.lastRefusal().rfind("no login manager answered", 0), 0u) << nobody.lastRefusal();
    EXPECT_TRUE(nobody.held().empty());

    startManager("refuse");
    PowerAssertions refused(PowerAssertions::Backing::loginManager, address);
    EXPECT_FALSE(refused.create(preventUserIdleSystemSleep, 255, "x"));
    EXPECT_EQ(refused.lastRefusal(), "the login manager refused: Permission denied");
}

TEST_F(LoginInhibitorTest, ASilentManagerIsLeftAtTheDeadline) {
    startManager("silent");
    // take gives a string in place of a lock when it fails. The 300 ms deadline keeps the wait
    // short, and silence is worded like an absent manager.
    const auto taken = LoginInhibitor::take({.what = "idle", .who = "w", .why = "y", .busAddress = address},
                                            std::chrono::milliseconds(300));
    ASSERT_TRUE(std::holds_alternative<std::string>(taken));
    EXPECT_EQ(std::get<std::string>(taken).rfind("no login manager answered", 0), 0u) << std::get<std::string>(taken);
}

// Uses no fixture, so it runs even where dbus-daemon is not installed.
TEST(LoginInhibitor, NoBusIsNoManager) {
    const auto taken =
        LoginInhibitor::take({.what = "idle", .who = "w", .why = "y", .busAddress = "unix:path=/nonexistent/bus"});
    ASSERT_TRUE(std::holds_alternative<std::string>(taken));
    EXPECT_EQ(std::get<std::string>(taken).rfind("no login manager answered", 0), 0u);
}

}  // namespace
}  // namespace pellucor::platform
