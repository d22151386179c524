/*
 * Checks how the screen lock is read and how the lock-screen window shows, hides and takes clicks.
 * The window runs against a fake function library whose entries log their calls in server, so a
 * test can compare the exact sequence or make a step fail. Lock changes come from the test world,
 * and their notices reach the window through the run loop, which is why some checks wait on the
 * loop and others deliberately don't.
 */
#include "kit/menubar/lock_screen_window.h"

#include <map>
#include <string>
#include <vector>

#include "kit/dev/activity/screen_lock.h"
#include "kit/menubar/tests/menubar_test_world.h"

namespace pellucor {
namespace {

// A window server that records the calls and can refuse them.
struct FakeServer {
    // The record is a global because the fake entries are plain function pointers and can't
    // capture a test's state.
    std::vector<std::string> calls;
    // The value returned by the create call; a test sets 0 to act out a refusal.
    std::int32_t spaceToMake = 9;
    std::int32_t addStatus = 0;
} server;

// Reads the first element alone, so the array must hold at least one integer; the log would not
// show further entries.
std::int64_t first(SkyLightFunctions::Array array) { return *array->front().asInteger(); }

// Hands out functions as untyped pointers. The compiler can't check them against the types they
// are called through, so each signature here has to match the one SkyLightFunctions expects.
struct FakeLibrary : platform::PrivateLibrary {
    std::string missing;
    void* symbol(const std::string& name) const override {
        // Checked before the shared table, so one instance can lack a symbol while others still
        // have it.
        if (name == missing) return nullptr;
        static const std::map<std::string, void*> table = {
            {"SLSMainConnectionID", reinterpret_cast<void*>(+[]() -> std::int32_t { return 5; })},
            {"SLSSpaceCreate", reinterpret_cast<void*>(+[](std::int32_t c, std::int32_t a, std::int32_t b) {
                 server.calls.push_back("create " + std::to_string(c) + " " + std::to_string(a) + " " +
                                        std::to_string(b));
                 return server.spaceToMake;
             })},
            {"SLSSpaceSetAbsoluteLevel", reinterpret_cast<void*>(+[](std::int32_t, std::int32_t s, std::int32_t l) {
                 server.calls.push_back("level " + std::to_string(s) + " " + std::to_string(l));
                 return std::int32_t{0};
             })},
            {"SLSShowSpaces", reinterpret_cast<void*>(+[](std::int32_t, SkyLightFunctions::Array spaces) {
                 server.calls.push_back("show " + std::to_string(first(spaces)));
                 return std::int32_t{0};
             })},
            {"SLSSpaceAddWindowsAndRemoveFromSpaces",
             reinterpret_cast<void*>(+[](std::int32_t, std::int32_t s, SkyLightFunctions::Array w, std::uint32_t f) {
                 server.calls.push_back("add " + std::to_string(first(w)) + " to " + std::to_string(s) + " " +
                                        std::to_string(f));
                 return server.addStatus;
             })},
            {"SLSRemoveWindowsFromSpaces",
             reinterpret_cast<void*>(+[](std::int32_t, SkyLightFunctions::Array w, SkyLightFunctions::Array s) {
                 server.calls.push_back("remove " + std::to_string(first(w)) + " from " + std::to_string(first(s)));
                 return std::int32_t{0};
             })},
        };
        auto found = table.find(name);
        return found == table.end() ? nullptr : found->second;
    }
};

class LockScreenWindowTest : public testing::MenuBarWorld {
  protected:
    void SetUp() override {
        MenuBarWorld::SetUp();
        // Clears the calls and the forced results of the previous test, which would otherwise leak
        // through the global.
        server = FakeServer{};
        SkyLightFunctions::useLibraryForTesting([] { return std::make_unique<FakeLibrary>(); });
    }
    void TearDown() override {
        // Undone in the reverse order of SetUp, taking the fake library out before the world goes.
        SkyLightFunctions::useLibraryForTesting(nullptr);
        MenuBarWorld::TearDown();
    }
    LockScreenWindow make() { return LockScreenWindow(platform::ui::EmptyView(), Rect(0, 0, 300, 200)); }
};

TEST(ScreenLock, OnlyABooleanTrueIsLocked) {
    platform::Desktop::reset();
    // Before any session dictionary has been set, the screen counts as unlocked.
    EXPECT_FALSE(ScreenLock::isLocked());
    struct Case {
        std::optional<platform::PropertyValue> value;
        // The number 1 and the string "yes" are not Booleans and must not count as locked; nullopt
        // leaves the key out of an otherwise valid dictionary.
        bool locked;
    } cases[] = {{true, true}, {false, false}, {1, false}, {"yes", false}, {std::nullopt, false}};
    for (const auto& c : cases) {
        platform::SessionDictionary session;
        if (c.value) session[platform::kSessionScreenIsLockedKey] = *c.value;
        platform::Desktop::current().setSessionDictionary(session);
        EXPECT_EQ(ScreenLock::isLocked(), c.locked);
    }
}

TEST_F(LockScreenWindowTest, WithoutTheLibraryItShowsOnlyWhenAllowedAndNeverOnTheLockScreen) {
    SkyLightFunctions::useLibraryForTesting(nullptr);  // the platform's: absent here
    EXPECT_FALSE(LockScreenWindow::isAvailable());
    auto window = make();
    world->setScreenLocked(true);
    // The last argument allows showing on the ordinary desktop. The result tells whether the
    // window got onto the lock screen, so it stays false below even though the panel becomes
    // visible.
    EXPECT_FALSE(window.show(Rect(10, 10, 300, 200), false));
    EXPECT_FALSE(window.panel().isVisible());
    EXPECT_FALSE(window.show(Rect(10, 10, 300, 200), true));
    EXPECT_TRUE(window.panel().isVisible());
    EXPECT_EQ(window.panel().level(), platform::WindowLevel::shielding + 1);
}

TEST_F(LockScreenWindowTest, UnlockedItShowsAtTheFrameOnlyWhenAllowed) {
    auto window = make();
    EXPECT_FALSE(window.show(Rect(10, 10, 300, 200), false));
    EXPECT_FALSE(window.panel().isVisible());
    EXPECT_FALSE(window.show(Rect(20, 30, 300, 200), true));
    EXPECT_EQ(window.panel().frame(), Rect(20, 30, 300, 200));
    // The library is available in this test, yet an unlocked screen must not lead to a single call
    // into it.
    EXPECT_TRUE(server.calls.empty());
}

TEST_F(LockScreenWindowTest, LockedItMovesIntoTheOneSpaceOnceUntilHidden) {
    ASSERT_TRUE(LockScreenWindow::isAvailable());
    auto window = make();
    world->setScreenLocked(true);
    const std::string number = std::to_string(window.panel().windowNumber());
    EXPECT_TRUE(window.show(Rect(10, 10, 300, 200), false));
    // A second show while already on the lock screen only moves the frame; it must not add the
    // window again.
    EXPECT_TRUE(window.show(Rect(50, 10, 300, 200), false));
    EXPECT_EQ(window.panel().frame().minX(), 50);
    window.hide();
    EXPECT_FALSE(window.isOnLockScreen());
    EXPECT_TRUE(window.show(Rect(10, 10, 300, 200), false));
    // The first show gives create, level, show and add, the second gives nothing, hide gives
    // remove, and the third gives just an add. The space is therefore kept across hide. The 5 is
    // the fake connection and the 9 the space it made.
    EXPECT_EQ(server.calls,
              (std::vector<std::string>{"create 5 1 0", "level 9 400", "show 9", "add " + number + " to 9 7",
                                        "remove " + number + " from 9", "add " + number + " to 9 7"}));
}

TEST_F(LockScreenWindowTest, ARefusedSpaceOrMoveIsReportedAsFailure) {
    FakeLibrary lacking;
    lacking.missing = "SLSShowSpaces";
    // One absent symbol is enough to make the whole load fail.
    EXPECT_FALSE(SkyLightFunctions::load(lacking));

    world->setScreenLocked(true);
    auto window = make();
    // The space is made here, but moving the window into it fails, and that alone must turn the
    // result to false.
    server.addStatus = -1;
    EXPECT_FALSE(window.show(Rect(10, 10, 300, 200), false));
    EXPECT_FALSE(window.isOnLockScreen());
    server.spaceToMake = 0;
    // The previous test sees a single create over several shows, so the library is installed
    // afresh here to meet the refused space of 0.
    SkyLightFunctions::useLibraryForTesting([] { return std::make_unique<FakeLibrary>(); });
    EXPECT_FALSE(window.show(Rect(10, 10, 300, 200), false));
}

TEST_F(LockScreenWindowTest, ClickThroughWhileLockedAndInteractiveOnlyAfterTheUnlock) {
    auto window = make();
    EXPECT_FALSE(window.isInteractive());
    EXPECT_FALSE(window.panel().canBecomeKeyWindow());
    EXPECT_FALSE(window.panel().canBecomeMainWindow());
    world->setScreenLocked(true);
    // A request made while locked has no effect yet but is remembered: the unlock below applies it
    // without a second call.
    window.setInteractive(true);
    EXPECT_FALSE(window.isInteractive());
    world->setScreenLocked(false);
    // The unlock arrives as a notice, so the loop has to run before the window changes.
    EXPECT_TRUE(loop.runUntil([&] { return window.isInteractive(); }));
    window.setInteractive(false);
    EXPECT_FALSE(window.isInteractive());
}

TEST_F(LockScreenWindowTest, TheLockTurnsAnInteractiveWindowClickThroughAndTheUnlockBack) {
    auto window = make();
    window.setInteractive(true);
    ASSERT_TRUE(window.isInteractive());
    world->setScreenLocked(true);
    EXPECT_TRUE(loop.runUntil([&] { return !window.isInteractive(); }));
    // Shown on the lock screen before the notice arrives, it is click-through too.
    window.setInteractive(true);
    world->setScreenLocked(false);
    // Lets the unlock notice be handled first, so the window is known to be interactive before the
    // next lock.
    loop.drain();
    ASSERT_TRUE(window.isInteractive());
    world->setScreenLocked(true);
    window.show(Rect(0, 0, 300, 200), true);
    // The loop hasn't run since the lock, so this holds only if show looks at the lock state
    // itself.
    EXPECT_FALSE(window.isInteractive());
    world->setScreenLocked(false);
    // Being made click-through by show must not lose the earlier request; the unlock restores it.
    EXPECT_TRUE(loop.runUntil([&] { return window.isInteractive(); }));
}

}  // namespace
}  // namespace pellucor
