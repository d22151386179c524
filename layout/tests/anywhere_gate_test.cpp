/*
 * Drives the gate with pointer events and checks two things for each: whether the event is
 * consumed and which gesture event comes out. A gesture starts only from idle, on a press with the
 * right modifiers over a window, and then belongs to the button that began it until a release, a
 * second press or cancel(). The hit test is counted as well, so the tests also fix when the gate
 * may ask for it.
 */
#include "layout/anywhere_gate.h"

#include <gtest/gtest.h>

namespace pellucor {
namespace {

using Phase = PointerPhase;
using Button = PointerButton;
using Outcome = AnywhereGate::Outcome;

// The modifier set that the gates in these tests are set to.
const KeyModifiers kCtrlOpt = KeyModifiers::control | KeyModifiers::option;

// Counts the hit tests and answers as told.
struct HitTest {
    bool answer = true;
    int calls = 0;
    // The function holds a pointer to this object, so the object must outlive it and must not be
    // moved in between.
    std::function<bool()> fn() {
        return [this] {
            ++calls;
            return answer;
        };
    }
};

// Each row is one event on a new gate. The modifiers must match exactly: one too many fails just
// as one too few does.
TEST(AnywhereGate, TableOfEventsFromIdle) {
    struct Case {
        const char* name;
        AnywhereSettings settings;
        Phase phase;
        Button button;
        KeyModifiers modifiers;
        bool hit;
        Outcome outcome;
        int hitCalls;
    };
    const AnywhereSettings on{true, kCtrlOpt};
    const Case cases[] = {
        {"left press begins a move",
         on,
         Phase::down,
         Button::left,
         kCtrlOpt,
         true,
         {true, AnywhereEvent::began(AnywhereKind::move, Button::left)},
         1},
        {"right press begins a resize",
         on,
         Phase::down,
         Button::right,
         kCtrlOpt,
         true,
         {true, AnywhereEvent::began(AnywhereKind::resize, Button::right)},
         1},
        {"extra modifier", on, Phase::down, Button::left, kCtrlOpt | KeyModifiers::shift, true, {}, 0},
        {"missing modifier", on, Phase::down, Button::left, KeyModifiers::control, true, {}, 0},
        {"switched off", {false, kCtrlOpt}, Phase::down, Button::left, kCtrlOpt, true, {}, 0},
        {"empty modifier set never matches",
         {true, KeyModifiers()},
         Phase::down,
         Button::left,
         KeyModifiers(),
         true,
         {},
         0},
        {"no window under the pointer", on, Phase::down, Button::left, kCtrlOpt, false, {}, 1},
        {"drag while idle", on, Phase::dragged, Button::left, kCtrlOpt, true, {}, 0},
        {"release while idle", on, Phase::up, Button::left, kCtrlOpt, true, {}, 0},
    };
    for (const Case& c : cases) {
        AnywhereGate gate(c.settings);
        // Only the answer is given, so the call count starts at zero for each row.
        HitTest hit{c.hit};
        EXPECT_EQ(gate.handle(c.phase, c.button, c.modifiers, hit.fn()), c.outcome) << c.name;
        // A count of 0 shows that the settings, phase and modifiers are checked before the hit
        // test is asked.
        EXPECT_EQ(hit.calls, c.hitCalls) << c.name;
        // From idle, an event comes out only when a gesture began, so the two must agree.
        EXPECT_EQ(gate.isActive(), c.outcome.event.has_value()) << c.name;
    }
}

TEST(AnywhereGate, AGestureFollowsItsOwnButtonOnly) {
    AnywhereGate gate({true, kCtrlOpt});
    HitTest hit;
    ASSERT_TRUE(gate.handle(Phase::down, Button::right, kCtrlOpt, hit.fn()).consumed);
    // The other button passes through untouched; modifiers no longer matter.
    EXPECT_EQ(gate.handle(Phase::dragged, Button::left, KeyModifiers(), hit.fn()), Outcome{});
    // From idle this press would begin a move; during the resize it is neither consumed nor
    // hit-tested.
    EXPECT_EQ(gate.handle(Phase::down, Button::left, kCtrlOpt, hit.fn()), Outcome{});
    EXPECT_EQ(gate.handle(Phase::dragged, Button::right, KeyModifiers(), hit.fn()),
              (Outcome{true, AnywhereEvent::moved()}));
    EXPECT_EQ(gate.handle(Phase::up, Button::right, KeyModifiers(), hit.fn()), (Outcome{true, AnywhereEvent::ended()}));
    EXPECT_FALSE(gate.isActive());
    // The one call is from the opening press; drags and the release never look for a window again.
    EXPECT_EQ(hit.calls, 1);
}

TEST(AnywhereGate, ASecondPressEndsAGestureWhoseReleaseWasMissed) {
    AnywhereGate gate({true, kCtrlOpt});
    HitTest hit;
    gate.handle(Phase::down, Button::left, kCtrlOpt, hit.fn());
    // The press is spent on ending the old gesture and does not begin a new one, so it takes a
    // further press to start again.
    EXPECT_EQ(gate.handle(Phase::down, Button::left, kCtrlOpt, hit.fn()), (Outcome{true, AnywhereEvent::ended()}));
    EXPECT_FALSE(gate.isActive());
    EXPECT_EQ(hit.calls, 1);
}

TEST(AnywhereGate, NewSettingsLeaveARunningGestureAloneAndCancelEndsIt) {
    AnywhereGate gate({true, kCtrlOpt});
    HitTest hit;
    gate.handle(Phase::down, Button::left, kCtrlOpt, hit.fn());
    gate.settings = {false, kCtrlOpt};
    EXPECT_TRUE(gate.isActive());
    // The release is still consumed although the settings are now off, so the gesture whose press
    // was consumed is finished properly.
    EXPECT_EQ(gate.handle(Phase::up, Button::left, kCtrlOpt, hit.fn()), (Outcome{true, AnywhereEvent::ended()}));
    // Idle again, so the new settings apply and the press passes through.
    EXPECT_EQ(gate.handle(Phase::down, Button::left, kCtrlOpt, hit.fn()), Outcome{});

    gate.settings.isOn = true;
    gate.handle(Phase::down, Button::left, kCtrlOpt, hit.fn());
    gate.cancel();
    EXPECT_FALSE(gate.isActive());
    // After cancel() the gate has forgotten the button, and its release passes through like one
    // while idle.
    EXPECT_EQ(gate.handle(Phase::up, Button::left, kCtrlOpt, hit.fn()), Outcome{});
}

TEST(AnywhereSettings, DefaultsAndChoices) {
    EXPECT_EQ(AnywhereSettings{}, (AnywhereSettings{true, KeyModifiers(3)}));
    std::vector<std::string> shown;
    for (KeyModifiers m : AnywhereSettings::choices())
        shown.push_back(m.glyphs());
    // Comparing whole vectors fixes the order of the choices as well as their number.
    EXPECT_EQ(shown, (std::vector<std::string>{"\u2303\u2325", "\u2303\u2318", "\u2325\u2318", "\u2303\u2325\u2318",
                                               "\u2303\u21e7"}));
}

}  // namespace
}  // namespace pellucor
