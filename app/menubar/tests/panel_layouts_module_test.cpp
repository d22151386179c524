// The panel's saved layouts: the invitation, saving with its short-lived
// message on the virtual clock, restoring, and the rows' shortcuts.

#include <gtest/gtest.h>

#include "app/core/mosaq_preferences.h"
#include "app/menubar/panel_layouts_module.h"
#include "kit/ui/house.h"
#include "kit/ui/tests/kit_test_support.h"
#include "panel_fixture.h"

namespace pellucor::testing {
namespace {

using platform::ui::Color;

// Drives the hosted panel by clicking its rows and checks the stored layouts, the engine's log and
// how often the panel asked to close. The capture placed in the stub engine beforehand decides
// what a save finds, so it has to be set before the click or the controller's save call. A click's
// outcome is looked up in the panel after update(), which drains the loop and refreshes the host.
// Saved messages expire on the virtual clock, which the tests advance by hand.
class LayoutsModuleTest : public PanelTest {
  protected:
    void SetUp() override {
        PanelTest::SetUp();
        // Comes after the base SetUp because ready() reads the controller started there. No host
        // exists yet, so this drains the loop and moves the clock one second without drawing a
        // panel.
        publish(ready());
    }
    void capturesMail() {
        LayoutCapture capture;
        capture.display = LayoutDisplay{"display-1", "Built-in", {0, 0, 1512, 982}, {0, 0, 1512, 950}};
        capture.windows = {LayoutWindow{"com.example.mail", "Mail", "Inbox", {0, 0, 756, 950}, 0}};
        capturing->capture = capture;
    }
};

TEST_F(LayoutsModuleTest, WithNothingSavedTheInvitationRowSaves) {
    open();
    EXPECT_FALSE(label("Save a layout"));
    // No capture has been scripted yet, so the engine completes with none: the click yields a
    // message and stores nothing.
    find("Save this screen’s layout").click();
    update();
    EXPECT_TRUE(find("No windows to save here"));
    EXPECT_TRUE(preferences->layouts().empty());
    EXPECT_EQ(closed, 0);

    capturesMail();
    find("Save this screen’s layout").click();
    update();
    ASSERT_EQ(preferences->layouts().size(), 1u);
    const std::string name = preferences->layouts()[0].name;
    EXPECT_TRUE(find("Saved “" + name + "”"));
    EXPECT_FALSE(find("Save this screen’s layout"));
    EXPECT_TRUE(label("Bring back " + name));
    EXPECT_TRUE(find("1 window · Built-in"));
    EXPECT_TRUE(label("Save a layout"));
    EXPECT_EQ(closed, 0);  // saving leaves the panel open
}

// A right-to-left name first in the message reads as the row's title does: on its own.
TEST_F(LayoutsModuleTest, TheSavedMessageQuotesTheNameIsolated) {
    capturesMail();
    // Replaces only the windows; capturesMail() must run first, since the capture is empty until
    // then and is dereferenced here.
    capturing->capture->windows = {LayoutWindow{"com.example.mail", "דואר 2", "Inbox", {0, 0, 756, 950}, 0},
                                   LayoutWindow{"com.example.notes", "Notes", "Draft", {756, 0, 756, 950}, 1}};
    open();
    find("Save this screen’s layout").click();
    update();
    ASSERT_EQ(preferences->layouts().size(), 1u);
    EXPECT_EQ(preferences->layouts()[0].name, "דואר 2 and Notes");
    // U+2068 and U+2069 open and close a directional isolate. They belong to the message alone;
    // the stored name checked above has neither.
    EXPECT_TRUE(find("Saved “\u2068דואר 2 and Notes\u2069”"));
}

TEST_F(LayoutsModuleTest, EachSaveClearsItsMessageOnItsOwnTimer) {
    capturesMail();
    open();
    find("Save this screen’s layout").click();
    update();
    loop->advance(1);
    // With no capture the second save fails, and its different text shows which message is up.
    capturing->capture.reset();
    label("Save a layout").click();
    update();
    EXPECT_TRUE(find("No windows to save here"));
    // The first save's clearing fires 2.5 s after it, taking the second message too.
    loop->advance(1.4);
    update();
    EXPECT_TRUE(find("No windows to save here"));
    // Moves from 2.4 s to 2.6 s after the first save, past its timer at 2.5 s but only 1.6 s after
    // the second save, so the first timer must be what clears the text.
    loop->advance(0.2);
    update();
    EXPECT_FALSE(find("No windows to save here"));
}

TEST_F(LayoutsModuleTest, ARowRestoresItsLayoutOnlyWhenTheProductMayAct) {
    capturesMail();
    controller->saveNewLayout(std::nullopt, std::nullopt);
    const SavedLayout layout = preferences->layouts().at(0);
    open();
    auto before = log().size();
    label("Bring back " + layout.name).click();
    EXPECT_EQ(log(before), std::vector<std::string>{"restore " + layout.name + " (asked)"});
    EXPECT_EQ(closed, 1);

    // Calls the module directly to show that the callback runs even when nothing is restored, both
    // for an unknown id and while switched off. The log keeps just the click's entry.
    int done = 0;
    PanelLayoutsModule::restore(*controller, "no such layout", [&] { ++done; });
    MosaqState off = ready();
    off.isEnabled = false;
    controller->state().set(off);
    PanelLayoutsModule::restore(*controller, layout.id, [&] { ++done; });
    EXPECT_EQ(log(before).size(), 1u);
    EXPECT_EQ(done, 2);
}

TEST_F(LayoutsModuleTest, ALayoutsShortcutShowsAtTheRowsEnd) {
    capturesMail();
    controller->saveNewLayout(std::nullopt, std::nullopt);
    const SavedLayout layout = preferences->layouts().at(0);
    open();
    EXPECT_FALSE(label("Bring back " + layout.name).findText("⌃⌥L"));
    preferences->setShortcut(KeyShortcut{KeyCode::l, KeyModifiers::control | KeyModifiers::option},
                             ShortcutTarget::layout(layout.id));
    update();
    EXPECT_TRUE(label("Bring back " + layout.name).findText("⌃⌥L"));
}

TEST_F(LayoutsModuleTest, ARowsPictureIsTheLayoutPictogramTheSettingsShow) {
    // A super-wide display: its aspect is clamped to 3, so the 31-point picture is 10 high.
    LayoutCapture capture;
    // 5120 by 1440 is about 3.56 to 1, beyond the clamp; 31 / 3 gives 10.33, which the expected
    // frame has as 10.
    capture.display = LayoutDisplay{"display-2", "Studio", {0, 0, 5120, 1440}, {0, 0, 5120, 1415}};
    capture.windows = {LayoutWindow{"com.example.mail", "Mail", "Inbox", {0, 0, 2560, 1415}, 0},
                       LayoutWindow{"com.example.notes", "Notes", "Notes", {2560, 0, 2560, 1415}, 0}};
    capturing->capture = capture;
    controller->saveNewLayout(std::nullopt, std::nullopt);
    open();
    const Element& row = *host->element(label("Bring back " + preferences->layouts().at(0).name).identity());
    const auto screens = paintedWith(row, House::tileFill());
    ASSERT_EQ(screens.size(), 1u);
    EXPECT_EQ(screens[0]->frame.size, (Size{31, 10}));
    // The front window at full accent, the one behind at 62 %, both rimmed in white at 70 %.
    EXPECT_EQ(paintedWith(row, House::accent()).size(), 1u);
    EXPECT_EQ(paintedWith(row, House::accent().opacity(0.62)).size(), 1u);
    EXPECT_EQ(paintedWith(row, Color::white().opacity(0.7)).size(), 2u);
}

}  // namespace
}  // namespace pellucor::testing
