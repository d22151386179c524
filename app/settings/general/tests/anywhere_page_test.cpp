// The move from anywhere page: its texts on and off, the keys chooser, the
// order of a change, and the warning while the engine does not listen.

#include "app/settings/general/anywhere_page.h"

#include <gtest/gtest.h>

#include "general_pages_fixture.h"

namespace pellucor::testing {
namespace {

using namespace platform::ui;

// Tests the page against a recorder that adds a note to each message the engine hears. The note is
// made when the message arrives, from the stored keys and the controller's current state, so one
// string shows both what was saved and whether the state had been refreshed by then.
class AnywherePageTest : public GeneralPageTest {
  protected:
    void SetUp() override {
        GeneralPageTest::SetUp();
        noting->note = [this] {
            const MosaqState& s = controller->currentState();
            return std::to_string(preferences->anywhere().modifiers.rawValue()) +
                   (s.engine.anywhereListening ? " listening" : " deaf");
        };
    }
    void showPage() { show(AnywherePage{controller, preferences.get()}); }
    // Finds a segment by its visible key symbols and asks for the accessibility trait, which tells
    // the chosen segment from the others.
    bool selected(const std::string& segment) {
        return hasTrait(host->findLabel(segment).traits(), AccessibilityTrait::selected);
    }
};

// Fixes the starting point the other tests build on: the feature is on, Control and Option are
// held, and the engine is not listening yet, so the warning closes the page.
TEST_F(AnywherePageTest, OnByDefaultWithControlOption) {
    showPage();
    EXPECT_TRUE(text("Hold ⌃⌥ and drag"));
    EXPECT_TRUE(
        text("Hold ⌃⌥ and drag anywhere in a window to move it. Drag with the right button to resize it "
             "from the nearest corner."));
    EXPECT_EQ(AnywherePage::picture(preferences->anywhere(), 1.6).label, "Hold ⌃⌥ and drag");
    EXPECT_TRUE(selected("⌃⌥"));
    for (const char* segment : {"⌃⌘", "⌥⌘", "⌃⌥⌘", "⌃⇧"})
        EXPECT_FALSE(selected(segment)) << segment;
    EXPECT_TRUE(host->findLabel("⌃⌥").isEnabled());
    EXPECT_TRUE(inOrder({"Move from anywhere", "Hold ⌃⌥ and drag", "Move and resize from anywhere", "Keys to hold",
                         "⌃⌥", "⌃⌘", "⌥⌘", "⌃⌥⌘", "⌃⇧", "Snap areas work too", "Not listening yet"}));
    EXPECT_TRUE(
        text("Only presses with exactly these keys held are Pellucor Mosaq’s; every other click goes to the app as "
             "usual"));
}

// Off must not forget the keys: the value stays 3, Control and Option, so turning it on again
// brings back the same choice. The chooser still marks them but can't be used.
TEST_F(AnywherePageTest, TurningItOffKeepsTheKeysAndDisablesTheChooser) {
    showPage();
    flip("Move and resize from anywhere");
    EXPECT_EQ(preferences->anywhere(), (AnywhereSettings{false, KeyModifiers(3)}));
    EXPECT_EQ(defaults().boolean("mosaq.anywhere"), false);
    EXPECT_TRUE(text("Off"));
    EXPECT_TRUE(text("Off: windows move by their title bars, as usual."));
    EXPECT_EQ(AnywherePage::picture(preferences->anywhere(), 1.6).label, std::nullopt);
    EXPECT_TRUE(selected("⌃⌥"));
    EXPECT_FALSE(host->findLabel("⌃⌥").isEnabled());
    EXPECT_FALSE(text("Not listening yet"));
    // Exactly one message is expected, already with the final settings. It says "deaf" because
    // this test never makes the engine report that it listens.
    EXPECT_EQ(noting->heard, (std::vector<std::string>{"anywhere 3 deaf"}));
}

TEST_F(AnywherePageTest, ChoosingKeysStoresThemThenRefreshesThenTellsTheEngine) {
    showPage();
    // Changes the engine's report without publishing it. The note below can then say "listening"
    // only if the controller refreshed before it told the engine; with the order reversed it would
    // say "deaf".
    noting->setListeningQuietly(true);
    host->findLabel("⌃⌥⌘").click();
    update();
    // Control and Option are 3 and adding Command makes 11, so the modifiers are stored as a sum
    // of bits.
    EXPECT_EQ(defaults().integer("mosaq.anywhere.modifiers"), 11);
    EXPECT_TRUE(preferences->anywhere().isOn);
    // The refreshed state already had the engine's new report.
    EXPECT_EQ(noting->heard, (std::vector<std::string>{"anywhere 11 listening"}));
    EXPECT_TRUE(text("Hold ⌃⌥⌘ and drag"));
    EXPECT_TRUE(selected("⌃⌥⌘"));
}

// The warning is for the case where nothing but the engine is in the way. A locked state, an
// engine that listens, the product switched off or missing Accessibility each hide it.
TEST_F(AnywherePageTest, TheWarningShowsOnlyWhileEverythingElseWouldListen) {
    showPage();
    EXPECT_TRUE(text("Not listening yet"));
    EXPECT_TRUE(text("It needs Accessibility, as snapping does"));

    MosaqState locked = controller->currentState();
    locked.isLocked = true;
    controller->state().set(locked);
    update();
    EXPECT_FALSE(text("Not listening yet"));

    // Lifts the lock in the same step, so this time it is the listening engine alone that hides
    // the warning.
    MosaqState listening = controller->currentState();
    listening.isLocked = false;
    listening.engine.anywhereListening = true;
    controller->state().set(listening);
    update();
    EXPECT_FALSE(text("Not listening yet"));

    MosaqState ready = listening;
    ready.engine.anywhereListening = false;
    // Clears one flag at a time on a fresh copy of the ready state, so each failure to warn has a
    // single cause.
    for (auto unready : {&MosaqState::isEnabled, &MosaqState::hasAccessibility}) {
        MosaqState s = ready;
        s.*unready = false;
        EXPECT_FALSE(AnywherePage::showsWarning(preferences->anywhere(), s));
    }
    // The counterpart to the loop: with both flags set the same state does warn, which shows that
    // the cleared flag made the difference.
    EXPECT_TRUE(AnywherePage::showsWarning(preferences->anywhere(), ready));
}

}  // namespace
}  // namespace pellucor::testing
