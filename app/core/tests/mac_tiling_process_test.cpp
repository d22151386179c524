// The hand-over across real processes: this test binary runs itself again as
// the application (the "child" tests below, which skip unless started that
// way), then signals or kills it and looks at what the signal restore or the
// watchdog shell left in the preferences files.

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "app/core/mosaq_mac_tiling.h"
#include "app/core/mosaq_preferences.h"
#include "platform/foundation/preferences_storage.h"
#include "platform/foundation/process.h"
#include "platform/foundation/signals.h"

#ifndef PELLUCOR_DEFAULTS_TOOL
#error "PELLUCOR_DEFAULTS_TOOL names the defaults tool the watchdog runs"
#endif

namespace pellucor {
namespace {

using platform::PropertyValue;

constexpr const char* kAppDomain = "app.ostermere.mosaq";
constexpr const char* kWindowManager = "com.apple.WindowManager";
constexpr const char* kRoleVariable = "MOSAQ_TEST_ROLE";

bool isRole(std::string_view role) {
    const char* value = std::getenv(kRoleVariable);
    return value && role == value;
}

[[noreturn]] void waitForever() {
    for (;;)
        pause();
}

// The application: watchdog, signal restore, take-over, then it waits to be
// signalled or killed.
TEST(MacTilingChild, DISABLED_HoldTiling) {
    if (!isRole("hold-tiling")) GTEST_SKIP() << "runs only as the child of a process test";
    prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlive the test
    platform::prepareSignalsAtStart();
    auto& tiling = MosaqMacTiling::shared();
    tiling.startMacTilingWatchdog(PELLUCOR_DEFAULTS_TOOL);
    const pid_t first = tiling.watchdogPid();
    tiling.startMacTilingWatchdog(PELLUCOR_DEFAULTS_TOOL);  // once per process
    tiling.installSignalRestore();
    tiling.installSignalRestore();
    if (tiling.watchdogPid() != first) std::cout << "mosaq: second watchdog" << std::endl;
    tiling.takeOverMacTiling(true);
    std::cout << "mosaq: ready " << tiling.watchdogPid() << std::endl;
    waitForever();
}

// Two runs of the application's preferences: one changes, one reports.
TEST(MacTilingChild, DISABLED_Preferences) {
    if (isRole("write-preferences")) {
        auto& prefs = MosaqPreferences::shared();
        prefs.setGap(12);
        prefs.setRepeatMode(RepeatMode::acrossDisplays);
        prefs.setIgnored("com.example.noisy", true);
        // _exit runs no exit code: what is still queued is written first.
        platform::PreferencesStorage::shared()->flush();
        std::cout << "mosaq: written" << std::endl;
        _exit(0);
    }
    if (isRole("read-preferences")) {
        auto& prefs = MosaqPreferences::shared();
        std::cout << "mosaq: " << prefs.gap() << ' ' << prefs.repeatMode().rawValue() << ' '
                  << prefs.ignoredApps().size() << ' ' << prefs.ignoredApps().front() << std::endl;
        _exit(0);
    }
    GTEST_SKIP() << "runs only as the child of a process test";
}

// The child's next report (a line after "mosaq: "; the test framework
// prints lines of its own), waiting at most ten seconds of real time.
std::string readReport(int fd) {
    constexpr std::string_view marker = "mosaq: ";
    std::string line;
    char c;
    while (true) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 10000) <= 0 || read(fd, &c, 1) != 1) return "";
        if (c != '\n') {
            line += c;
        } else if (line.rfind(marker, 0) == 0) {
            return line.substr(marker.size());
        } else {
            line.clear();
        }
    }
}

// Waits for a descendant that became our child when its parent died.
bool waitForOrphan(pid_t pid) {
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (pidfd < 0) return false;
    pollfd p{pidfd, POLLIN, 0};
    const bool ended = poll(&p, 1, 10000) == 1;
    close(pidfd);
    if (ended) waitpid(pid, nullptr, 0);
    return ended;
}

class MacTilingProcessTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The watchdog runs in a session of its own; when the application
        // dies it comes to us, so we can wait for it.
        prctl(PR_SET_CHILD_SUBREAPER, 1);
    }

    void SetUp() override {
        char pattern[] = "/tmp/mosaq-home-XXXXXX";
        home = mkdtemp(pattern);
        storage = std::make_shared<platform::PreferencesStorage>(home + "/Library/Preferences");
    }
    void TearDown() override {
        // The writer must be done before its folder goes.
        storage->flush();
        std::filesystem::remove_all(home);
    }

    platform::ChildProcess start(const std::string& role) {
        platform::ProcessOptions options;
        options.executable = "/proc/self/exe";
        options.arguments = {"app_core_tests", "--gtest_also_run_disabled_tests", "--gtest_filter=MacTilingChild.*"};
        options.environment = std::vector<std::string>{"HOME=" + home, std::string(kRoleVariable) + "=" + role};
        options.standardOutput = platform::ProcessStream::pipe();
        options.standardError = platform::ProcessStream::null();
        auto child = platform::ChildProcess::spawn(options);
        EXPECT_TRUE(child.ok());
        return std::move(child).value();
    }

    // The application holding tiling, and its watchdog's process identifier.
    std::pair<platform::ChildProcess, pid_t> startHolding() {
        auto child = start("hold-tiling");
        const std::string line = readReport(child.standardOutput());
        EXPECT_EQ(line.rfind("ready ", 0), 0u) << line;
        const pid_t watchdog = line.size() > 6 ? std::atoi(line.c_str() + 6) : -1;
        EXPECT_GT(watchdog, 0);
        return {std::move(child), watchdog};
    }

    std::optional<PropertyValue> windowManager(const char* key) {
        storage->appSynchronize(kWindowManager);
        return storage->copyAppValue(key, kWindowManager);
    }
    platform::PropertyDictionary appDomain() {
        storage->appSynchronize(kAppDomain);
        return storage->copyDomain(kAppDomain);
    }

    // The user's settings before the hand-over: one on, one off, one unset.
    void setUserSettings() {
        storage->setAppValue("EnableTilingByEdgeDrag", PropertyValue(true), kWindowManager);
        storage->setAppValue("EnableTopTilingByEdgeDrag", PropertyValue(false), kWindowManager);
        storage->flush();  // on disk before the application starts
    }
    void expectUserSettingsBack() {
        EXPECT_EQ(windowManager("EnableTilingByEdgeDrag"), PropertyValue(true));
        EXPECT_EQ(windowManager("EnableTopTilingByEdgeDrag"), PropertyValue(false));
        EXPECT_EQ(windowManager("EnableTilingOptionAccelerator"), std::nullopt);
        EXPECT_TRUE(appDomain().empty());
    }

    std::string home;
    std::shared_ptr<platform::PreferencesStorage> storage;
};

TEST_F(MacTilingProcessTest, TerminationSignalsRestoreAndExitCleanly) {
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        setUserSettings();
        auto [child, watchdog] = startHolding();
        EXPECT_EQ(windowManager("EnableTilingByEdgeDrag"), PropertyValue(false));
        EXPECT_EQ(appDomain().at("macTiling.owner"), PropertyValue(static_cast<std::int64_t>(child.pid())));

        child.signal(signal);
        EXPECT_EQ(child.wait(), (platform::ExitStatus{platform::ExitStatus::Kind::exited, 0})) << signal;
        EXPECT_TRUE(waitForOrphan(watchdog));
        expectUserSettingsBack();
    }
}

TEST_F(MacTilingProcessTest, WatchdogRestoresAfterAKill) {
    setUserSettings();
    auto [child, watchdog] = startHolding();
    ASSERT_EQ(windowManager("EnableTilingOptionAccelerator"), PropertyValue(false));

    child.signal(SIGKILL);
    EXPECT_EQ(child.wait().kind, platform::ExitStatus::Kind::signalled);
    ASSERT_TRUE(waitForOrphan(watchdog));
    expectUserSettingsBack();
}

TEST_F(MacTilingProcessTest, WatchdogLeavesAnotherOwnersValuesAlone) {
    setUserSettings();
    auto [child, watchdog] = startHolding();
    storage->setAppValue("macTiling.owner", PropertyValue(1), kAppDomain);
    storage->flush();

    child.signal(SIGKILL);
    child.wait();
    ASSERT_TRUE(waitForOrphan(watchdog));
    EXPECT_EQ(windowManager("EnableTilingByEdgeDrag"), PropertyValue(false));
    EXPECT_EQ(appDomain().at("macTiling.saved"), PropertyValue(true));
    EXPECT_EQ(appDomain().at("macTiling.saved.EnableTilingByEdgeDrag"), PropertyValue("on"));
}

TEST_F(MacTilingProcessTest, PreferencesPersistAcrossRuns) {
    auto writer = start("write-preferences");
    EXPECT_EQ(readReport(writer.standardOutput()), "written");
    EXPECT_TRUE(writer.wait().succeeded());

    auto reader = start("read-preferences");
    EXPECT_EQ(readReport(reader.standardOutput()), "12 acrossDisplays 1 com.example.noisy");
    EXPECT_TRUE(reader.wait().succeeded());
}

}  // namespace
}  // namespace pellucor
