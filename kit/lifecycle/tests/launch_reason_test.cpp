/*
 * Checks how a launch is classed as a relaunch, a login or a plain opening, and which window
 * follows from that class. The plain tests pass every input straight to static functions, with a
 * fixed time in place of the clock. The fixture tests go through detect, which gathers the same
 * evidence itself from stored preferences, the current Apple event and a source of login records.
 * The event, the record source and the launch arguments are set through static functions and
 * outlive a test, so whoever sets them puts them back.
 */
#include "kit/lifecycle/launch_reason.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

namespace pellucor {
namespace {

using platform::AppleEventDescriptor;
using platform::Date;
using platform::fourCharCode;

const Date now = Date(800'000'000);

// Counts backwards from now, so a negative argument gives a time in the future: ago(-5) lies five
// seconds after now. The result is optional so that it fits the case table beside std::nullopt.
std::optional<Date> ago(double seconds) { return now - seconds; }

// Pins both ends of two ranges. A mark counts from 5 s in the future, inclusive, up to but not
// including 120 s of age: 119.9 is a relaunch, 120 is not. A console login counts from 0 s up to
// but not including 90 s, and only together with loginItem. A valid mark beats both signs of a
// login, while a stale one is ignored and leaves the decision to them.
TEST(LaunchReasonTest, ResolveKeepsTheBoundariesOfTheMarkAndTheConsoleLogin) {
    struct Case {
        bool loginEvent;
        std::optional<Date> mark;
        bool loginItem;
        std::optional<Date> console;
        LaunchReason expected;
    };
    const Case cases[] = {
        {false, ago(119.9), false, std::nullopt, LaunchReason::relaunch},
        {false, ago(120), false, std::nullopt, LaunchReason::opened},
        {false, ago(-5), false, std::nullopt, LaunchReason::relaunch},
        {false, ago(-5.1), false, std::nullopt, LaunchReason::opened},
        {true, ago(-5.1), false, std::nullopt, LaunchReason::login},
        {true, ago(600), false, std::nullopt, LaunchReason::login},
        {true, ago(1), true, ago(1), LaunchReason::relaunch},
        {false, std::nullopt, true, ago(0), LaunchReason::login},
        {false, std::nullopt, true, ago(89), LaunchReason::login},
        {false, std::nullopt, true, ago(90), LaunchReason::opened},
        {false, std::nullopt, true, ago(-1), LaunchReason::opened},
        {false, std::nullopt, false, ago(1), LaunchReason::opened},
        {false, ago(600), true, ago(10), LaunchReason::login},
    };
    for (const Case& test : cases) {
        // The rows have no names, so a failure is identified by the ages of its two times in
        // seconds; an absent time prints as -1.
        SCOPED_TRACE(::testing::Message() << "mark " << (test.mark ? now - *test.mark : -1) << " console "
                                          << (test.console ? now - *test.console : -1));
        EXPECT_EQ(LaunchReason::resolve(test.loginEvent, test.mark, test.loginItem, test.console, now), test.expected);
    }
}

TEST(LaunchReasonTest, OnlyAnOpenApplicationEventLaunchedAsLoginItemCounts) {
    AppleEventDescriptor login{
        fourCharCode("aevt"), fourCharCode("oapp"), {{fourCharCode("prdt"), fourCharCode("lgit")}}};
    EXPECT_TRUE(LaunchReason::isLoginItemLaunch(login));
    EXPECT_FALSE(LaunchReason::isLoginItemLaunch(std::nullopt));
    // Each variant starts from a fresh copy of the accepted event and changes one thing, so a
    // rejection can be put down to that change alone.
    AppleEventDescriptor otherCode = login;
    otherCode.parameters[fourCharCode("prdt")] = fourCharCode("xxxx");
    EXPECT_FALSE(LaunchReason::isLoginItemLaunch(otherCode));
    AppleEventDescriptor noParameter = login;
    noParameter.parameters.clear();
    EXPECT_FALSE(LaunchReason::isLoginItemLaunch(noParameter));
    AppleEventDescriptor reopen = login;
    reopen.eventID = fourCharCode("rapp");
    EXPECT_FALSE(LaunchReason::isLoginItemLaunch(reopen));
    // The first character lands in the highest byte: a, e, v, t are 0x61, 0x65, 0x76, 0x74.
    EXPECT_EQ(fourCharCode("aevt"), 0x61657674u);
}

TEST(LaunchReasonTest, TheLatestConsoleLoginOfThisUserWins) {
    auto record = [](int type, std::string line, std::string user, std::int64_t seconds, std::int64_t micro = 0) {
        return LoginRecord{type, std::move(line), std::move(user), seconds, micro};
    };
    // The three records at 1'800'000'000 are the newest, and each fails in one respect: the line,
    // the user or the type. If one of those filters were dropped, that record would win. The two
    // valid ones stand newest first, so taking the last match instead of the latest would fail as
    // well.
    const std::vector<LoginRecord> records = {
        record(LoginRecord::userProcess, "console", "ada", 1'700'000'000, 500'000),
        record(LoginRecord::userProcess, "console", "ada", 1'600'000'000),
        record(LoginRecord::userProcess, "ttys001", "ada", 1'800'000'000),
        record(LoginRecord::userProcess, "console", "bob", 1'800'000'000),
        record(8, "console", "ada", 1'800'000'000),
    };
    // The microseconds are part of the result: 500'000 of them add the .5.
    EXPECT_EQ(LaunchReason::latestConsoleLogin(records, "ada"), Date::fromUnixTime(1'700'000'000.5));
    EXPECT_EQ(LaunchReason::latestConsoleLogin(records, "eve"), std::nullopt);
    EXPECT_EQ(LaunchReason::latestConsoleLogin({}, "ada"), std::nullopt);
}

// Gives detect a private preferences folder and a list of login records that the test controls.
// The mark is written and removed through real storage.
class LaunchReasonDetectTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/launch-reason-XXXXXX";
        folder = mkdtemp(pattern);
        storage = std::make_shared<platform::PreferencesStorage>(folder);
        defaults.emplace(storage, "app.ostermere.mosaq");
        // The lambda reads the member when it is called, so a test can fill or clear records after
        // SetUp and the next detect sees the change.
        LaunchReason::setLoginRecordSource([this] { return records; }, "ada");
    }
    void TearDown() override {
        // The source captures this fixture, so it must be gone before the fixture is destroyed.
        LaunchReason::setLoginRecordSource(nullptr);
        platform::AppleEventManager::setCurrentEvent(std::nullopt);
        // The writer thread may still be writing the last change.
        defaults.reset();
        // Pending writes have to finish before the folder is deleted, or one could arrive while
        // remove_all is running or after it.
        storage->flush();
        storage.reset();
        std::filesystem::remove_all(folder);
    }
    std::string folder;
    std::shared_ptr<platform::PreferencesStorage> storage;
    std::optional<platform::UserDefaults> defaults;
    std::vector<LoginRecord> records;
};

// Detecting consumes the mark: the first call finds it 3 s old and reports a relaunch, the second
// finds nothing and reports a plain opening.
TEST_F(LaunchReasonDetectTest, TheMarkIsOneShotWhateverItHeld) {
    LaunchReason::markRelaunch(*defaults, now - 3);
    EXPECT_EQ(LaunchReason::detect(false, *defaults, now), LaunchReason::relaunch);
    EXPECT_EQ(defaults->object(LaunchReason::relaunchMarkKey), std::nullopt);
    EXPECT_EQ(LaunchReason::detect(false, *defaults, now), LaunchReason::opened);

    // A value that is not a date counts as no mark, yet it is still removed, so a bad entry can't
    // linger from one launch to the next.
    for (platform::PropertyValue wrong :
         {platform::PropertyValue(std::string("yesterday")), platform::PropertyValue(5)}) {
        defaults->set(LaunchReason::relaunchMarkKey, wrong);
        EXPECT_EQ(LaunchReason::detect(false, *defaults, now), LaunchReason::opened);
        EXPECT_EQ(defaults->object(LaunchReason::relaunchMarkKey), std::nullopt);
    }
}

TEST_F(LaunchReasonDetectTest, ReadsTheLoginEventAndTheConsoleLogin) {
    // The login is 30 s old, inside the 90 s range, so the two calls below differ only in the
    // login item flag, and that flag decides.
    records = {{LoginRecord::userProcess, "console", "ada", static_cast<std::int64_t>(now.unixTime()) - 30, 0}};
    EXPECT_EQ(LaunchReason::detect(true, *defaults, now), LaunchReason::login);
    EXPECT_EQ(LaunchReason::detect(false, *defaults, now), LaunchReason::opened);

    // With no records left and the flag false, the Apple event is the only sign of a login.
    records.clear();
    platform::AppleEventManager::setCurrentEvent(AppleEventDescriptor{
        fourCharCode("aevt"), fourCharCode("oapp"), {{fourCharCode("prdt"), fourCharCode("lgit")}}});
    EXPECT_EQ(LaunchReason::detect(false, *defaults, now), LaunchReason::login);
}

TEST(LaunchReasonTest, ArgumentFlagsReadYesTrueAndOneInAnyCase) {
    // The program name and six pairs make the 13 entries. Keys are passed with a dash but looked
    // up without it; "on" is not among the accepted words, and a missing key reads as false.
    const char* argv[] = {"mosaq", "-a", "YeS", "-b", "True", "-c", "1", "-d", "no", "-e", "0", "-f", "on"};
    platform::UserDefaults::setLaunchArguments(13, argv);
    for (const char* key : {"a", "b", "c"})
        EXPECT_TRUE(LaunchReason::argumentFlag(key)) << key;
    for (const char* key : {"d", "e", "f", "missing"})
        EXPECT_FALSE(LaunchReason::argumentFlag(key)) << key;
    // The arguments are static state, so they are cleared for the tests that follow.
    platform::UserDefaults::setLaunchArguments(0, nullptr);
}

// The reason is checked along with two flags: a login or relaunch opens nothing even when the
// second flag is true, and so does a plain opening when that flag is false. With the second flag
// true, the first picks settings over welcome.
TEST(LaunchWindowTest, OnlyAnOpenedLaunchOpensAWindow) {
    EXPECT_EQ(LaunchWindow::choose(false, true, LaunchReason::login), LaunchWindow::nothing);
    EXPECT_EQ(LaunchWindow::choose(false, true, LaunchReason::relaunch), LaunchWindow::nothing);
    EXPECT_EQ(LaunchWindow::choose(false, false, LaunchReason::opened), LaunchWindow::nothing);
    EXPECT_EQ(LaunchWindow::choose(false, true, LaunchReason::opened), LaunchWindow::welcome);
    EXPECT_EQ(LaunchWindow::choose(true, true, LaunchReason::opened), LaunchWindow::settings);
    EXPECT_FALSE(LaunchWindow(LaunchWindow::nothing).opensWindow());
    EXPECT_TRUE(LaunchWindow(LaunchWindow::settings).opensWindow());
    EXPECT_EQ(LaunchReason::fromRawValue("relaunch"), LaunchReason::relaunch);
    // Raw values must match in case, unlike the argument flags above.
    EXPECT_EQ(LaunchReason::fromRawValue("Relaunch"), std::nullopt);
}

}  // namespace
}  // namespace pellucor
