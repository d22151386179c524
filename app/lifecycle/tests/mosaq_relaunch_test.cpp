/*
 * Rehearses the hand-over between two copies of the application. The copy that gets Accessibility
 * while running stores markers in the standard defaults, opens a new copy with its own process id
 * as an argument, and quits; the new copy waits for that process before it starts the controller.
 * Most tests prepare `world` and the defaults, call `launch`, move the clock with `loop.advance`,
 * then read the log, the stored keys and the recorded launches. Whatever a launch should find,
 * such as trust, a flag or the earlier process, has to be in place before `launch` is called.
 */
#include "app/lifecycle/mosaq_relaunch.h"

#include <unistd.h>

#include "lifecycle_launch.h"

namespace pellucor {
namespace {

using platform::PropertyValue;

// The accessors fetch the shared object on each call instead of keeping a reference, so a test can
// replace one midway, as is done below with `MosaqWelcome::resetShared`, and go on with the new
// object.
class MosaqRelaunchTest : public LifecycleLaunch {
  protected:
    MosaqRelaunch& relaunch() { return MosaqRelaunch::shared(); }
    MosaqWelcome& welcome() { return MosaqWelcome::shared(); }
    platform::UserDefaults& defaults() { return platform::UserDefaults::standard(); }
    // Tests presence, not value: a key holding false or an empty string still counts as there.
    bool hasKey(std::string_view key) { return defaults().object(key).has_value(); }
    // The system's answer changes, and the controller reports it.
    void setTrust(bool trusted) {
        // The world must hold the new answer before `recheck` asks for it, and `refresh` comes
        // last so that it passes on the rechecked state.
        world->setTrusted(trusted);
        MosaqController::shared().system().recheck();
        MosaqController::shared().refresh();
    }
    // The copy before this one, on the desktop as this application.
    void previousCopy(pid_t pid) {
        world->launchApplication(std::string("app.ostermere.mosaq"), std::string("Pellucor Mosaq"),
                                 platform::ActivationPolicy::accessory, pid);
    }
};

TEST(MosaqRelaunchArgumentTest, OnlyAnotherPositiveProcessCounts) {
    // Stands for the reader's own process id; the "500" row shows that a copy never waits for
    // itself.
    const pid_t own = 500;
    struct Case {
        PropertyValue value;
        std::optional<std::int32_t> expected;
    };
    // The text must be one whole decimal number that fits a signed 32-bit integer. A single plus
    // sign is accepted, so "+12" gives 12, but "+-3" and the trailing letter in "12x" are refused.
    // 2147483648 is one above the largest value and gives nothing instead of wrapping round to a
    // negative id. The last row holds a number instead of text.
    const Case cases[] = {
        {PropertyValue(std::string("4242")), 4242},
        {PropertyValue(std::string("+12")), 12},
        {PropertyValue(std::string("500")), {}},
        {PropertyValue(std::string("0")), {}},
        {PropertyValue(std::string("-7")), {}},
        {PropertyValue(std::string("abc")), {}},
        {PropertyValue(std::string("12x")), {}},
        {PropertyValue(std::string("2147483648")), {}},
        {PropertyValue(std::string("+-3")), {}},
        {PropertyValue(std::string("")), {}},
        {PropertyValue(99), 99},
    };
    for (const Case& test : cases) {
        // The key has no leading dash here, while the launch tests pass it as
        // `-mosaqRelaunchedFrom` followed by the value.
        platform::PropertyDictionary arguments{{"mosaqRelaunchedFrom", test.value}};
        EXPECT_EQ(MosaqRelaunch::readRelaunchedFrom(arguments, own), test.expected);
    }
    EXPECT_EQ(MosaqRelaunch::readRelaunchedFrom({}, own), std::nullopt);
}

TEST_F(MosaqRelaunchTest, ANewCopyWaitsForTheOldOneAndSaysHowLong) {
    previousCopy(4242);
    launch({"-mosaqRelaunchedFrom", "4242"});
    EXPECT_TRUE(relaunch().isWaiting());
    EXPECT_TRUE(logged("waiting for the copy before (4242) to quit"));
    // Two running copies must not both have a started controller, so the start is held back for
    // the whole wait.
    EXPECT_FALSE(MosaqController::shared().isStarted());
    loop.advance(1.2);
    // The old copy ends at 1.2 s and the clock then moves to 1.25 s, so the measured wait may be
    // anything between the two. The tolerance of 0.051 accepts 1.199 to 1.301.
    world->terminate(4242);
    loop.advance(0.05);
    EXPECT_FALSE(relaunch().isWaiting());
    EXPECT_TRUE(MosaqController::shared().isStarted());
    ASSERT_TRUE(relaunch().waited());
    EXPECT_NEAR(*relaunch().waited(), 1.25, 0.051);
    EXPECT_TRUE(logged("the copy before quit after 1.2"));
    EXPECT_TRUE(logged(", relaunched from 4242 after waiting 1.2"));
}

TEST_F(MosaqRelaunchTest, TheWaitGivesUpAfterTenSeconds) {
    previousCopy(4343);
    launch({"-mosaqRelaunchedFrom", "4343"});
    // The old process is never ended, so only the time limit can release the launch. The checks
    // fall at 9.9 s and 10.05 s, one on each side of it.
    loop.advance(9.9);
    EXPECT_FALSE(MosaqController::shared().isStarted());
    loop.advance(0.15);
    EXPECT_TRUE(MosaqController::shared().isStarted());
    EXPECT_GE(*relaunch().waited(), 10);
    EXPECT_TRUE(logged(" s (or didn't: gave up waiting)"));
}

TEST_F(MosaqRelaunchTest, NoWaitForAnotherApplicationOrABadArgument) {
    // The id belongs to a running process, but one of another application. Process ids get reused,
    // so the number alone is not enough to wait for.
    world->launchApplication(std::string("com.example.notes"), std::string("Notes"),
                             platform::ActivationPolicy::regular, 4444);
    launch({"-mosaqRelaunchedFrom", "4444"});
    EXPECT_TRUE(MosaqController::shared().isStarted());
    EXPECT_FALSE(logged("waiting"));

    // Without this stop the controller would still be running from the first launch, and the check
    // below would prove nothing about the second.
    MosaqController::shared().stop();
    launch({"-mosaqRelaunchedFrom", "abc"});
    EXPECT_TRUE(MosaqController::shared().isStarted());
    EXPECT_FALSE(logged("relaunched from"));
}

TEST_F(MosaqRelaunchTest, ACopyThatStartsTrustedClearsTheFlag) {
    // The welcome tests show that an untrusted copy launched with this flag doesn't relaunch on a
    // grant. A trusted launch therefore has to remove it, or it would still hold back a later
    // grant.
    defaults().set(MosaqRelaunch::forAccessKey, PropertyValue(true));
    launch();
    EXPECT_TRUE(logged("launch: Accessibility on (ax true post true listen true), flag true cleared"));
    EXPECT_FALSE(hasKey(MosaqRelaunch::forAccessKey));
}

TEST_F(MosaqRelaunchTest, AGrantRelaunchesOnceWritingTheMarkers) {
    world->setTrusted(false);
    launch();
    // Opened before the grant, so that there is a place to store. No welcome has begun, which is
    // why its step key stays absent and the log shows a dash for it.
    SettingsWindowOpener::shared().show(MosaqSettingsPlace::fromText("general.access"));
    setTrust(true);
    // Trust is reported again and again while the relaunch is pending; the repeats must neither
    // restart the delay nor open a second copy.
    for (int report = 0; report < 4; ++report)
        MosaqController::shared().refresh();
    EXPECT_TRUE(relaunch().isPending());
    EXPECT_EQ(defaults().boolean(MosaqRelaunch::forAccessKey), true);
    EXPECT_EQ(defaults().string(MosaqRelaunch::settingsKey), "general.access");
    EXPECT_FALSE(hasKey(MosaqRelaunch::welcomeStepKey));
    EXPECT_TRUE(logged("relaunching in 2.2 s; welcome -, settings general.access, flag set"));
    ASSERT_TRUE(SystemSettingsGuide::shared().isFollowing());
    EXPECT_EQ(SystemSettingsGuide::shared().detail(), "Restarting once, so macOS finishes allowing it");
    EXPECT_TRUE(SystemSettingsGuide::shared().granted());

    // 2.19 s and 2.21 s lie on either side of the announced 2.2 s.
    loop.advance(2.19);
    EXPECT_TRUE(launches.empty());
    loop.advance(0.02);
    ASSERT_EQ(launches.size(), 1u);
    // The argument is the real id of this process, which is what the new copy will wait for.
    EXPECT_EQ(launches[0], (std::vector<std::string>{"-mosaqRelaunchedFrom", std::to_string(::getpid())}));
    EXPECT_TRUE(lastActivates);
    EXPECT_TRUE(hasKey(LaunchReason::relaunchMarkKey));
    EXPECT_TRUE(logged("the new copy (777) is open: quitting"));
    EXPECT_TRUE(platform::Application::shared().isTerminating());
}

TEST_F(MosaqRelaunchTest, TheFailureRoadClearsTheKeysAndRemakesTheTapASecondLater) {
    world->setTrusted(false);
    launch();
    welcome().begin();
    setTrust(true);
    // The welcome is still at its first step, but the marker never names one before the shortcuts
    // step.
    EXPECT_EQ(defaults().string(MosaqRelaunch::welcomeStepKey), "shortcuts");
    // Set while the relaunch is still pending, so that the attempt itself fails.
    launchError = "no such program";
    loop.advance(1.0);
    EXPECT_FALSE(relaunch().isPending());
    // Markers left behind would be taken up by the next ordinary launch as if a relaunch had
    // happened.
    for (std::string_view key : {MosaqRelaunch::forAccessKey, MosaqRelaunch::welcomeStepKey, MosaqRelaunch::settingsKey,
                                 LaunchReason::relaunchMarkKey})
        EXPECT_FALSE(hasKey(key)) << key;
    EXPECT_TRUE(logged("relaunch failed: no such program; this copy stays and makes its tap again"));
    EXPECT_EQ(relaunch().lastFailure(), std::optional<std::string>("no such program"));
    EXPECT_TRUE(relaunch().watch()->spent);
    // The attempt fails at 1.0 s after the grant, so the tap is due at 2.0 s: nothing yet at 1.99
    // s, one line at 2.0 s.
    loop.advance(0.99);
    EXPECT_EQ(engineLines("event tap made again"), 0);
    loop.advance(0.01);
    EXPECT_EQ(engineLines("event tap made again"), 1);

    // A later revoke and grant remakes the tap instead of relaunching.
    setTrust(false);
    setTrust(true);
    EXPECT_TRUE(logged("in a copy that won't relaunch (its relaunch failed)"));
    loop.advance(1.0);
    EXPECT_EQ(engineLines("event tap made again"), 2);
    // The single entry is the attempt that failed; the second grant added none.
    EXPECT_EQ(launches.size(), 1u);
}

TEST(MosaqRelaunchLineTest, TheProgramPathStaysOnOneLine) {
    // A raw newline would let the rest of the path read as a log entry of its own. The expected
    // text has a backslash and an n in its place.
    EXPECT_EQ(MosaqRelaunch::relaunchingLine("Accessibility switched on", "/tmp/a\nengine: forged/mosaq",
                                             {"-pellucorRelaunchedFrom", "42"}),
              "relaunching (Accessibility switched on): /tmp/a\\nengine: forged/mosaq -pellucorRelaunchedFrom 42");
}

TEST_F(MosaqRelaunchTest, ACopyKeptOnGrantRemakesItsTapButStillRelaunchesWhenAsked) {
    world->setTrusted(false);
    launch();
    // The text given here returns in brackets in the log line as the reason for staying.
    relaunch().keepThisCopyOnGrant("kept");
    setTrust(true);
    EXPECT_FALSE(relaunch().isPending());
    EXPECT_TRUE(logged("in a copy that won't relaunch (kept): its tap is made again"));
    loop.advance(1.0);
    EXPECT_EQ(engineLines("event tap made again"), 1);
    // With a fresh welcome there is no step to carry over, so the relaunch asked for next stores
    // none.
    MosaqWelcome::resetShared();
    relaunch().scheduleRelaunch();
    EXPECT_FALSE(hasKey(MosaqRelaunch::welcomeStepKey));
    loop.advance(2.3);
    EXPECT_EQ(launches.size(), 1u);
    // Nothing to reopen: the new copy is not brought to the front.
    EXPECT_FALSE(lastActivates);
}

TEST_F(MosaqRelaunchTest, TheSettingsPlaceReopensOnce) {
    struct Case {
        const char* stored;
        std::optional<std::string> opens;
    };
    // An unknown part after a known tab falls back to the tab, so "general.bogus" opens "general",
    // and surplus dots are ignored. An unknown tab or an empty text opens nothing.
    const Case cases[] = {
        {"general.access", "general.access"}, {"shortcuts", "shortcuts"}, {"general.bogus", "general"},
        {"..layouts..", "layouts"},           {"nowhere", std::nullopt},  {"", std::nullopt}};
    launch();
    for (const Case& test : cases) {
        SettingsWindowOpener::shared().reset();
        defaults().set(MosaqRelaunch::settingsKey, PropertyValue(std::string(test.stored)));
        relaunch().restoreSettingsPlace();
        // The key goes even when nothing could be opened, so a bad value isn't tried again at the
        // next launch.
        EXPECT_FALSE(hasKey(MosaqRelaunch::settingsKey));
        EXPECT_EQ(SettingsWindowOpener::shared().isShown(), test.opens.has_value()) << test.stored;
        if (test.opens) {
            EXPECT_EQ(SettingsWindowOpener::shared().currentPlace()->text(), *test.opens);
        }
    }
}

TEST_F(MosaqRelaunchTest, TheEventLogKeepsSixtyLines) {
    launch();
    // Seventy rounds overrun the limit, so the oldest lines have to make room and the one for 69
    // must be last. The marker is stored anew each time because taking it removes it.
    for (int step = 0; step < 70; ++step) {
        defaults().set(MosaqRelaunch::welcomeStepKey, PropertyValue(std::to_string(step)));
        relaunch().takePendingWelcomeStep();
    }
    ASSERT_EQ(relaunch().events().size(), MosaqRelaunch::eventLimit);
    EXPECT_NE(relaunch().events().back().find("the welcome opens again at 69"), std::string::npos);
    // Whichever engine runs, its log hears of them too.
    EXPECT_GT(engineLines("access: "), 0);
}

}  // namespace
}  // namespace pellucor
