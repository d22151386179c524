/*
 * Tests how a key press is sorted into an outcome, and how a recorder takes keys away from the
 * application while it waits for a shortcut. The key table calls static functions and needs no
 * fixture. The other tests send events through the monitor's filter, or click in a rendered view,
 * then check state that has to agree: the stored shortcut, the router's recording target, the
 * number of installed monitors and the messages to the engine. Starting suspends the hot keys, so
 * a session that ends must bring them back exactly once.
 */
#include "app/settings/pages/shortcut_recorder.h"

#include <gtest/gtest.h>

#include "pages_fixture.h"

namespace pellucor {
namespace {

using platform::DesktopEvent;
using platform::LocalEventMonitor;
using Outcome = ShortcutRecorder::KeyOutcome;

constexpr unsigned ctrl = DesktopEvent::controlFlag, opt = DesktopEvent::optionFlag, shift = DesktopEvent::shiftFlag,
                   cmd = DesktopEvent::commandFlag;
// Flags a real event can carry that are no part of a shortcut; the recorder has to mask them out
// before it judges the key.
constexpr unsigned capsLock = 1u << 16, function = 1u << 23;
// Key code 0 is a real key, the letter A, so zero can't stand for "no key".
constexpr std::uint16_t F5 = 96, letterA = 0, returnKey = 36;

DesktopEvent keyDown(std::uint16_t key, unsigned flags = 0) {
    DesktopEvent event;
    event.type = DesktopEvent::Type::keyDown;
    event.keyCode = key;
    event.modifierFlags = flags;
    return event;
}
DesktopEvent flagsChanged(unsigned flags) {
    DesktopEvent event;
    event.type = DesktopEvent::Type::flagsChanged;
    event.modifierFlags = flags;
    return event;
}

// Control, Option or Command makes a key recordable, even Delete and Escape. Shift alone doesn't
// do so for A or Return, yet it does take Delete and Escape out of their bare roles, so
// Shift-Escape is ignored instead of stopping. Function keys are accepted bare or with Shift.
TEST(ShortcutRecorderKeys, TheKeyTable) {
    struct Case {
        unsigned flags;
        std::uint16_t key;
        Outcome outcome;
    } cases[] = {
        {0, ShortcutRecorder::deleteKey, Outcome::clear},
        {0, ShortcutRecorder::forwardDeleteKey, Outcome::clear},
        {0, ShortcutRecorder::escapeKey, Outcome::stop},
        {capsLock | function, ShortcutRecorder::escapeKey, Outcome::stop},  // ignored flags change nothing
        {shift, ShortcutRecorder::deleteKey, Outcome::ignore},
        {shift, ShortcutRecorder::escapeKey, Outcome::ignore},
        {ctrl, ShortcutRecorder::deleteKey, Outcome::save},
        {cmd, ShortcutRecorder::escapeKey, Outcome::save},
        {0, letterA, Outcome::ignore},
        {shift, letterA, Outcome::ignore},
        {shift, returnKey, Outcome::ignore},
        {ctrl | shift, letterA, Outcome::save},
        {opt, letterA, Outcome::save},
        {cmd, letterA, Outcome::save},
        {0, F5, Outcome::save},
        {shift, F5, Outcome::save},
        {0, 111, Outcome::save},  // F12
        {0, 90, Outcome::save},   // F20
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShortcutRecorder::outcome(ShortcutRecorder::modifiers(c.flags), KeyCode(c.key)), c.outcome)
            << "flags " << c.flags << " key " << c.key;
    // The four real modifiers fill the low four bits, 1 + 2 + 4 + 8 = 15; Caps Lock adds nothing.
    EXPECT_EQ(ShortcutRecorder::modifiers(ctrl | opt | shift | cmd | capsLock).rawValue(), 15);
}

class ShortcutRecorderTest : public testing::PagesTest {
  protected:
    ShortcutRecorder recorder(ShortcutTarget target = WindowAction::leftHalf) {
        return ShortcutRecorder{target, router, preferences.get(), controller};
    }
    // An empty result means the recorder swallowed the event; a value is the event going on to the
    // application.
    std::optional<DesktopEvent> send(const DesktopEvent& event) { return LocalEventMonitor::filter(event); }
    // These counts grow over a whole test, so a test with several sessions compares against a
    // count taken just before.
    std::size_t suspendedCount() { return count("shortcuts suspended"); }
    std::size_t backCount() { return count("shortcuts back"); }
};

TEST_F(ShortcutRecorderTest, RecordingSwallowsEveryKeyAndSavesAnAcceptedOne) {
    ShortcutRecorder r = recorder();
    r.start();
    EXPECT_TRUE(r.isRecording());
    EXPECT_EQ(router->recording(), ShortcutTarget(WindowAction::leftHalf));
    EXPECT_EQ(suspendedCount(), 1u);
    EXPECT_EQ(LocalEventMonitor::installed(), 1u);

    EXPECT_FALSE(send(flagsChanged(ctrl | opt)));
    // Control and Option are the two lowest bits, hence 3. Held modifiers are followed from
    // flagsChanged events, before a key arrives.
    EXPECT_EQ(r.held.value().rawValue(), 3);
    EXPECT_FALSE(send(keyDown(letterA)));         // a plain key: swallowed, still recording
    EXPECT_FALSE(send(keyDown(letterA, shift)));  // shift alone is not enough
    EXPECT_TRUE(r.isRecording());
    EXPECT_TRUE(telling->told.empty());

    // Caps Lock is down as well, but the stored shortcut below has just Control and Option.
    EXPECT_FALSE(send(keyDown(KeyCode::rightArrow.rawValue(), ctrl | opt | capsLock)));
    EXPECT_EQ(preferences->shortcut(WindowAction::leftHalf),
              (KeyShortcut{KeyCode::rightArrow, KeyModifiers::control | KeyModifiers::option}));
    // The keys moved: the target that had them lost them.
    EXPECT_EQ(preferences->shortcut(WindowAction::rightHalf), std::nullopt);
    // Two targets changed, one gaining the keys and one losing them, but the engine is told once.
    ASSERT_EQ(telling->told.size(), 1u);
    EXPECT_EQ(telling->told[0].change, MosaqPreferenceChange::shortcuts);
    EXPECT_FALSE(r.isRecording());
    EXPECT_EQ(router->recording(), std::nullopt);
    EXPECT_EQ(backCount(), 1u);
    EXPECT_EQ(LocalEventMonitor::installed(), 0u);
    EXPECT_TRUE(r.held.value().isEmpty());
    // Keys reach the application again.
    EXPECT_TRUE(send(keyDown(letterA)));
}

// Each way out starts from a fresh recorder and must leave no monitor, no recording target and one
// more "shortcuts back". Delete has to stay last in the list: it clears the stored keys, and the
// ways before it compare those keys with the value read at the start.
TEST_F(ShortcutRecorderTest, EveryWayOutRegistersTheHotKeysAgain) {
    const ShortcutTarget target = WindowAction::maximize;
    const auto before = preferences->shortcut(target);
    struct Way {
        const char* name;
        std::function<void(ShortcutRecorder&)> leave;
        bool changesKeys;
    } ways[] = {
        {"escape", [&](ShortcutRecorder&) { send(keyDown(ShortcutRecorder::escapeKey)); }, false},
        {"click again", [](ShortcutRecorder& r) { r.toggle(); }, false},
        {"leaving the screen", [](ShortcutRecorder& r) { r.stop(); }, false},
        {"delete", [&](ShortcutRecorder&) { send(keyDown(ShortcutRecorder::deleteKey)); }, true},
    };
    for (const Way& way : ways) {
        ShortcutRecorder r = recorder(target);
        r.toggle();
        ASSERT_TRUE(r.isRecording()) << way.name;
        // Read after recording has begun, so the difference of one belongs to the way out alone.
        const std::size_t back = backCount();
        way.leave(r);
        EXPECT_EQ(backCount(), back + 1) << way.name;
        EXPECT_EQ(router->recording(), std::nullopt) << way.name;
        EXPECT_EQ(LocalEventMonitor::installed(), 0u) << way.name;
        if (!way.changesKeys) {
            EXPECT_EQ(preferences->shortcut(target), before) << way.name;
        }
    }
    // The state Delete left behind. A cleared shortcut is stored as a choice of its own, so the
    // target has no keys and doesn't fall back to the recommended ones.
    EXPECT_EQ(preferences->shortcut(target), std::nullopt);
    EXPECT_FALSE(preferences->usesDefaultShortcut(target));
    // Stopping a recorder that is not recording tells the engine nothing.
    const std::size_t back = backCount();
    recorder(target).stop();
    EXPECT_EQ(backCount(), back);
}

// Both recorders stay alive to the end and the second starts without the first being stopped. The
// key must be saved for the second target alone, and a monitor count of 0 afterwards shows that
// the first one's monitor has gone too.
TEST_F(ShortcutRecorderTest, ARecorderThatWasReplacedPassesKeysToTheNewOne) {
    ShortcutRecorder first = recorder(WindowAction::leftHalf);
    ShortcutRecorder second = recorder(WindowAction::topHalf);
    first.start();
    second.start();
    const KeyShortcut keys{KeyCode::k, KeyModifiers::control | KeyModifiers::command};
    EXPECT_FALSE(send(keyDown(KeyCode::k.rawValue(), ctrl | cmd)));
    EXPECT_EQ(preferences->shortcut(WindowAction::topHalf), keys);
    EXPECT_NE(preferences->shortcut(WindowAction::leftHalf), keys);
    EXPECT_EQ(LocalEventMonitor::installed(), 0u);
    EXPECT_EQ(router->recording(), std::nullopt);
}

TEST_F(ShortcutRecorderTest, ClearAndDefaultStoreAndTheEngineHearsOfEach) {
    ShortcutRecorder r = recorder(WindowAction::center);
    r.clear();
    EXPECT_EQ(preferences->shortcut(WindowAction::center), std::nullopt);
    r.useDefault();
    EXPECT_EQ(preferences->shortcut(WindowAction::center), ShortcutTarget(WindowAction::center).defaultShortcut());
    EXPECT_TRUE(preferences->usesDefaultShortcut(WindowAction::center));
    // Without draining the loop the second message would not have arrived, and the check on
    // told[1] would have nothing to read.
    loop->drain();  // the second change of the turn reaches the engine at its end
    ASSERT_EQ(telling->told.size(), 2u);
    EXPECT_EQ(telling->told[1].change, MosaqPreferenceChange::shortcuts);
}

// Walks the view through its states: keys stored, cleared, recording, and removed from the screen.
// Each click or event is followed by update(), because the texts are read from the rendered tree.
TEST_F(ShortcutRecorderTest, TheFieldAndItsButtonsFollowTheState) {
    const ShortcutTarget target = WindowAction::leftHalf;
    show(platform::ui::VStack({ShortcutRecorder{target, router, preferences.get(), controller}}));
    // Recommended keys: caps, Change and Clear, no Default.
    EXPECT_TRUE(find("Change"));
    EXPECT_TRUE(find("Clear"));
    EXPECT_FALSE(find("Default"));

    find("Clear").click();
    update();
    EXPECT_TRUE(find("Record"));
    EXPECT_FALSE(find("Change"));
    ASSERT_TRUE(find("Default"));
    // The help text names what Default would bring back, so it is built from the target's own
    // default and not from the stored keys, which are empty by now.
    EXPECT_EQ(find("Default").help(), "Recommended: " + target.defaultShortcut()->text());

    find("Record").click();
    update();
    EXPECT_TRUE(find("Type the shortcut"));
    EXPECT_FALSE(find("Default"));
    // Modifiers alone don't finish a recording; they are shown with an ellipsis until a key
    // follows.
    send(flagsChanged(ctrl | cmd));
    update();
    EXPECT_TRUE(find("⌃⌘…"));

    // Leaving the screen while recording gives the hot keys back.
    const std::size_t back = backCount();
    // The recorder gets no call to stop here. Dropping it from the tree has to end the session by
    // itself.
    host->setRoot(platform::ui::VStack({platform::ui::EmptyView()}));
    update();
    EXPECT_EQ(backCount(), back + 1);
    EXPECT_EQ(LocalEventMonitor::installed(), 0u);
}

// Both roots have the same shape, so the recorder in the same place gets a new target in the
// middle of a session. It must stop: going on would save the next keys for a target the user
// didn't pick.
TEST_F(ShortcutRecorderTest, HandedAnotherTargetWhileRecordingItStops) {
    auto recorderOf = [&](ShortcutTarget target) {
        return platform::ui::VStack({ShortcutRecorder{target, router, preferences.get(), controller}});
    };
    show(recorderOf(WindowAction::leftHalf));
    find("⌃").click();  // the key field shows the caps
    update();
    // Without this check the test could pass with no recording ever begun.
    ASSERT_EQ(router->recording(), ShortcutTarget(WindowAction::leftHalf));
    host->setRoot(recorderOf(WindowAction::rightHalf));
    update();
    EXPECT_EQ(router->recording(), std::nullopt);
    EXPECT_EQ(LocalEventMonitor::installed(), 0u);
    EXPECT_EQ(backCount(), 1u);
    // The keys are now passed on to the application, and the first target keeps what it had.
    const auto before = preferences->shortcut(WindowAction::leftHalf);
    EXPECT_TRUE(send(keyDown(KeyCode::k.rawValue(), ctrl | cmd)));
    EXPECT_EQ(preferences->shortcut(WindowAction::leftHalf), before);
}

}  // namespace
}  // namespace pellucor
