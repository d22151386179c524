/*
 * Hosts the welcome pages singly and checks their texts, spoken labels, key caps and picture sizes
 * while the shortcuts, the published controller state and the welcome model change beneath them.
 * The pages read shared objects, so a test sets up its state there and looks at the hosted tree
 * afterwards. `shows` updates the host before it searches, so a change can be followed at once by
 * a check; reads through `host.root()` rely on an update made earlier. Pages that depend on the
 * flow's position are hosted after `walkTo`, the others need no running flow.
 */
#include <gtest/gtest.h>

#include "app/components/action_pictogram.h"
#include "app/components/screen_scene.h"
#include "app/components/setting_module.h"
#include "app/lifecycle/welcome/access_step.h"
#include "app/lifecycle/welcome/hello_step.h"
#include "app/lifecycle/welcome/mac_tiling_step.h"
#include "app/lifecycle/welcome/mosaq_welcome_components.h"
#include "app/lifecycle/welcome/mosaq_welcome_palette.h"
#include "app/lifecycle/welcome/mosaq_welcome_root.h"
#include "app/lifecycle/welcome/shortcut_tile.h"
#include "app/lifecycle/welcome/shortcuts_step.h"
#include "app/lifecycle/welcome/try_step.h"
#include "platform/desktop/operating_system.h"
#include "welcome_views_fixture.h"

namespace pellucor {
namespace {

using namespace platform::ui;
using Step = MosaqWelcomeStep;
constexpr KeyModifiers controlOption = KeyModifiers::control | KeyModifiers::option;

class WelcomeStepsTest : public WelcomeViews {
  protected:
    // Goes forward only, through next(), so the wanted step must not lie behind the current one. A
    // flow already showing is continued, not begun again.
    void walkTo(Step step) {
        if (!MosaqWelcome::shared().isShowing()) MosaqWelcome::shared().begin();
        while (MosaqWelcome::shared().step() != step)
            MosaqWelcome::shared().next();
    }
    // Replaces the whole list of taken shortcuts, so an empty vector releases the ones reported
    // before.
    void takeShortcuts(std::vector<ShortcutTarget> targets) {
        changeState([&](MosaqState& state) { state.engine.shortcutsTaken = targets; });
    }
};

TEST_F(WelcomeStepsTest, HelloNamesTheUsersShortcutsAndModifiers) {
    ViewHost host(HelloStep{}, Size{700, 800});
    EXPECT_TRUE(shows(host, "⌃⌥← for the left half, ⌃⌥↩ for the whole screen"));
    EXPECT_TRUE(shows(host, "Hold ⌃⌥ and drag inside a window"));
    // Cleared shortcuts fall back to the standard ones; a changed one shows its glyphs and key.
    clear(WindowAction::leftHalf);
    MosaqPreferences::shared().setShortcut(KeyShortcut{KeyCode::m, KeyModifiers::command | KeyModifiers::shift},
                                           ShortcutTarget::action(WindowAction::maximize));
    // Only the drag sentence depends on these modifiers; the shortcut sentence keeps its own
    // glyphs, as the two checks below show.
    MosaqPreferences::shared().setAnywhere(true, KeyModifiers::control | KeyModifiers::command);
    EXPECT_TRUE(shows(host, "⌃⌥← for the left half, ⇧⌘M for the whole screen"));
    EXPECT_TRUE(shows(host, "Hold ⌃⌘ and drag inside a window"));
    // Clearing drops the custom ⇧⌘M as well: the text returns to the standard ⌃⌥↩, not to the keys
    // set last.
    clear(WindowAction::maximize);
    EXPECT_TRUE(shows(host, "⌃⌥← for the left half, ⌃⌥↩ for the whole screen"));
    for (const char* text : {"Welcome to Pellucor Mosaq", "Shortcuts", "Snap areas", "Move from anywhere",
                             "Drag a window to an edge or a corner"})
        EXPECT_TRUE(shows(host, text)) << text;
}

TEST_F(WelcomeStepsTest, AccessPageTurnsIntoItsConfirmationWithoutAClick) {
    // Trust is withdrawn before the walk, so the flow reaches the page while access is still
    // missing and the request is what it shows.
    world->setTrusted(false);
    walkTo(Step::access);
    ViewHost host(AccessStep{}, Size{700, 800});
    for (const char* text :
         {"Allow Pellucor Mosaq", "Moves and sizes your windows", "Allow…", "Later",
          "It never sees what’s in your windows, and needs no screen recording.", "Privacy & Security › Accessibility"})
        EXPECT_TRUE(shows(host, text)) << text;
    EXPECT_FALSE(host.findLabel("Allowed").exists());
    host.findText("Allow…").click();
    EXPECT_TRUE(MosaqWelcome::shared().waitingForAccessibility());
    // The click has only started the wait. Trust now changes in the simulated world with no
    // further click, and half a second on the loop must be enough for the page to turn.
    world->setTrusted(true);
    loop.advance(0.5);
    for (const char* text : {"Pellucor Mosaq is allowed", "Switched on", "Continue", "Allowed"})
        EXPECT_TRUE(shows(host, text)) << text;
    EXPECT_FALSE(host.findText("Allow…").exists());
    EXPECT_FALSE(host.findText("Later").exists());
}

TEST_F(WelcomeStepsTest, AccessPaneNameFollowsTheSystemVersion) {
    // The version is shared by the whole process, so it is kept here and put back at the end. The
    // checks between are EXPECT, not ASSERT, because an early return would leave version 27 set
    // for later tests.
    const auto before = platform::OperatingSystem::version();
    platform::OperatingSystem::setVersion({26, 4, 0});
    EXPECT_EQ(AccessStep::paneName(), "Accessibility");
    platform::OperatingSystem::setVersion({27, 0, 0});
    EXPECT_EQ(AccessStep::paneName(), "Device Control and Data Access");
    platform::OperatingSystem::setVersion(before);
}

// The note depends on two counts: how many tiles are taken picks "it" or "them", and how many of
// those still have keys decides which names are listed.
TEST_F(WelcomeStepsTest, ShortcutsNoteNamesTakenShortcutsAsAnAndList) {
    using T = ShortcutTarget;
    ViewHost host(ShortcutsStep{}, Size{800, 900});
    EXPECT_TRUE(shows(host, "Change any of them later in Settings › Shortcuts."));
    takeShortcuts({T::action(WindowAction::rightHalf)});
    EXPECT_TRUE(shows(host, "Another app is using ⌃⌥→. Change it in Settings › Shortcuts."));
    // Row order, not the report's; a taken target outside the tiles counts for nothing.
    takeShortcuts({T::action(WindowAction::maximize), T::action(WindowAction::leftHalf),
                   T::action(WindowAction::topHalf), T::action(WindowAction::center)});
    // The report runs ⌃⌥↩, ⌃⌥←, ⌃⌥↑, ⌃⌥C. Three names remain, sorted by tile, and a list of three
    // takes a comma before "and".
    EXPECT_TRUE(shows(host, "Another app is using ⌃⌥←, ⌃⌥↑, and ⌃⌥↩. Change them in Settings › Shortcuts."));
    // A cleared shortcut counts for "them" but names nothing.
    clear(WindowAction::leftHalf);
    takeShortcuts({T::action(WindowAction::leftHalf), T::action(WindowAction::rightHalf)});
    EXPECT_TRUE(shows(host, "Another app is using ⌃⌥→. Change them in Settings › Shortcuts."));
    // The warning is also told by colour. The palette's orange is resolved for the light
    // appearance so that two concrete colours are compared.
    EXPECT_EQ(host.findText("Another app is using ⌃⌥→. Change them in Settings › Shortcuts.").foreground(),
              MosaqWelcomePalette::orange().resolve(Appearance::aqua()));
    // With nothing left to name the note stays neutral rather than "using ."
    takeShortcuts({T::action(WindowAction::leftHalf)});
    EXPECT_TRUE(shows(host, "Change any of them later in Settings › Shortcuts."));
}

TEST_F(WelcomeStepsTest, ShortcutTilesShowTheirPlaceTitleAndKeys) {
    clear(WindowAction::leftHalf);
    ViewHost host(ShortcutsStep{}, Size{900, 900});
    host.update();
    auto tiles = testing::all(*host.root(), [](const Element& e) { return testing::isComponent<ShortcutTile>(e); });
    ASSERT_EQ(tiles.size(), 6u);
    // Measures the grid from the first tile's left edge to the last tile's right edge, which must
    // stay within the limit although the host is 900 points wide.
    double left = tiles.front()->frame.minX(), right = tiles.back()->frame.maxX();
    EXPECT_LE(right - left, ShortcutsStep::gridMaxWidth);
    EXPECT_TRUE(host.findText("No shortcut").exists());
    // The spoken label joins the title and the keys, with modifiers as words: "Control-Option"
    // where the tile draws ⌃⌥.
    EXPECT_TRUE(host.findLabel("Left half, no shortcut").exists());
    EXPECT_TRUE(host.findLabel("Right half, Control-Option →").exists());
    // The cast holds because the filter above kept only elements whose component is a
    // ShortcutTile, and the asserted count of six means there is a last one.
    const auto* picker = static_cast<const ShortcutTile*>(tiles.back()->componentValue.get());
    EXPECT_EQ(ShortcutTile::title(picker->target), "Size picker");
    EXPECT_EQ(ShortcutTile::place(picker->target, 1.6), Rect(0, 0, 1, 1));
    // Places are fractions of the screen: x from 0.75 with width 0.25 is the right-hand quarter at
    // full height.
    EXPECT_EQ(ShortcutTile::place(ShortcutTarget::todo(TodoCommand::reflowTodo), 1.6), Rect(0.75, 0, 0.25, 1));
    EXPECT_EQ(ShortcutTile::title(ShortcutTarget::todo(TodoCommand::toggleTodo)), "Todo mode on or off");
    EXPECT_EQ(ShortcutTile::title(ShortcutTarget::layout("x")), "Layout");
    // Keys as caps, one per modifier and then the key.
    const auto* caps = testing::componentValue<KeyCaps>(*host.root());
    // The left half was cleared and draws no caps, so the first caps found in the tree are those
    // of the right half, hence the → below.
    ASSERT_TRUE(caps);
    EXPECT_EQ(caps->keys, (std::vector<std::string>{"⌃", "⌥", "→"}));
}

TEST_F(WelcomeStepsTest, MacTilingPageHasTwoShapesAndChoosingOnlySetsTheFlag) {
    ViewHost host(MacTilingStep{}, Size{700, 900});
    // Both flags have to be false for the page's "off" shape; the loop further down shows that
    // either one alone brings up the choice.
    changeState([](MosaqState& state) { state.macTilingOn = false, state.macTilingHeld = false; });
    host.update();
    EXPECT_TRUE(shows(host, "macOS’s own tiling is off"));
    EXPECT_TRUE(shows(host,
                      "Dragging a window to a screen’s edge is left to Pellucor Mosaq’s snap areas. Nothing to "
                      "change."));
    EXPECT_FALSE(host.findText("Leave it on").exists());
    EXPECT_GE(testing::component<WelcomePage>(*host.root())->frame.height(), 440);
    EXPECT_TRUE(shows(host, "Change it later in Settings › General › macOS tiling."));

    // The first pair has tiling on, the second has it off but held. Both must lead to the same
    // page, which also needs more height, 520 against 440.
    for (auto tiling : {std::pair{true, false}, std::pair{false, true}}) {
        changeState([&](MosaqState& state) { state.macTilingOn = tiling.first, state.macTilingHeld = tiling.second; });
        MosaqWelcome::shared().setHandsOverTiling(true);
        EXPECT_TRUE(shows(host, "macOS tiles windows too"));
        EXPECT_GE(testing::component<WelcomePage>(*host.root())->frame.height(), 520);
        // Remembered before the clicks and compared after them: choosing moves the flag in
        // MosaqWelcome, while the stored preference has to stay as it was.
        const bool before = MosaqPreferences::shared().macTilingHandover();
        EXPECT_TRUE(hasTrait(host.findLabel("Hand it to Pellucor Mosaq: macOS’s edge tiling is off while snap areas "
                                            "are on. Yours comes back when you quit.")
                                 .traits(),
                             AccessibilityTrait::selected));
        host.findText("Leave it on").click();
        EXPECT_FALSE(MosaqWelcome::shared().handsOverTiling());
        // The click changed the model, so the host is brought up to date before the traits are
        // read from its tree.
        host.update();
        EXPECT_TRUE(
            hasTrait(host.findLabel("Leave it on: Both will try to place a window you drag to an edge.").traits(),
                     AccessibilityTrait::selected));
        host.findText("Hand it to Pellucor Mosaq").click();
        EXPECT_TRUE(MosaqWelcome::shared().handsOverTiling());
        EXPECT_EQ(MosaqPreferences::shared().macTilingHandover(), before);
    }
}

TEST_F(WelcomeStepsTest, TryItTextsForEachPhase) {
    ViewHost host(TryStep{}, Size{700, 900});
    EXPECT_TRUE(shows(host, "Try it"));
    EXPECT_TRUE(shows(host, "Press ⌃⌥← now, and this window glides to the left half."));
    EXPECT_TRUE(testing::componentValue<KeyCaps>(*host.root()));
    // Held by another application: no key caps.
    takeShortcuts({ShortcutTarget::action(WindowAction::leftHalf)});
    EXPECT_TRUE(shows(host, "Another app is using ⌃⌥← for now. Quit it, or try any action from the menu bar icon."));
    EXPECT_FALSE(testing::componentValue<KeyCaps>(*host.root()));
    // The report is emptied before the shortcut is cleared because TryStep::paragraph asks about a
    // taken shortcut first. Otherwise the text would read "Another app is using a shortcut for
    // now".
    takeShortcuts({});
    clear(WindowAction::leftHalf);
    EXPECT_TRUE(shows(host, "Press a shortcut now, and this window glides to the left half."));
    EXPECT_FALSE(testing::componentValue<KeyCaps>(*host.root()));
    // The left half is cleared by now, yet the suggestions are complete, since they draw on the
    // right half, maximize and centre only.
    EXPECT_EQ(TryStep::suggestions(), "⌃⌥→, ⌃⌥↩, or ⌃⌥C");
    clear(WindowAction::maximize);
    // Two entries are joined by a bare "or"; the comma comes with the third. With none left the
    // word "another" completes the sentence "Try another too".
    EXPECT_EQ(TryStep::suggestions(), "⌃⌥→ or ⌃⌥C");
    clear(WindowAction::rightHalf);
    clear(WindowAction::center);
    EXPECT_EQ(TryStep::suggestions(), "another");
}

TEST_F(WelcomeStepsTest, TryItAfterAMoveNamesThePlace) {
    // The test process itself is entered in the world under its own pid and made the active
    // application, before the flow is walked and its window shown.
    world->launchApplication(std::string("app.ostermere.mosaq"), std::string("Pellucor Mosaq"),
                             platform::ActivationPolicy::accessory, ::getpid());
    world->activate(::getpid());
    walkTo(Step::tryIt);
    MosaqWelcomeWindowController::shared().show();
    ViewHost host(TryStep{}, Size{700, 900});
    host.update();
    ASSERT_TRUE(engine->shortcutFilter());
    // Two moves in a row show that the page follows the latest place and does not stop at the
    // first.
    for (WindowAction action : {WindowAction::lastThird, WindowAction::leftHalf}) {
        ASSERT_TRUE(engine->shortcutFilter()(ShortcutTarget::action(action)));
        // Taken from the model, so the page's text and the scene's label are both held against one
        // source and no place name is written out here.
        const std::string title = MosaqWelcome::shared().tryPhase().place->second;
        EXPECT_TRUE(shows(host, "There it goes"));
        EXPECT_TRUE(shows(host, title + ". Try ⌃⌥→, ⌃⌥↩, or ⌃⌥C too, or press Done."));
        const auto* scene = testing::componentValue<ScreenScene>(*host.root());
        ASSERT_TRUE(scene);
        EXPECT_EQ(scene->label, title);
        // The keyboard symbol belongs to the page before a move; afterwards the place stands
        // alone.
        EXPECT_EQ(scene->symbol, std::nullopt);
        EXPECT_EQ(scene->places, (std::vector<Rect>{pictogramRect(action, scene->aspect)}));
    }
    host.findText("Done").click();
    EXPECT_FALSE(MosaqWelcome::shared().isShowing());
}

// On the 1512 × 982 built-in display the pictures' outline is the screen the
// scene draws, not the wider box it stands in.
TEST_F(WelcomeStepsTest, TheHelloAndTryItPicturesAreAsWideAsTheirOutlines) {
    // The outline must come from the full frame, 1512 by 982 or about 1.54, and not from the
    // visible frame, which is 950 high.
    changeState([](MosaqState& state) {
        MosaqDisplay display;
        display.frame = {0, 0, 1512, 982};
        display.visibleFrame = {0, 0, 1512, 950};
        state.displays = {display};
    });
    // A failed ASSERT inside the lambda returns from the lambda only, so the second page is still
    // checked when the first one fails.
    auto check = [](View page, Size box) {
        ViewHost host(page, Size{700, 900});
        host.update();
        const Element* scene = testing::component<ScreenScene>(*host.root());
        ASSERT_TRUE(scene);
        // Fitting the frame into itself changes nothing only when it already has the screen's
        // proportions. In the 320 by 200 box the height is the limit, giving about 308 by 200; in
        // the 300 by 186 box it is about 286 by 186.
        const Size drawn = ScreenScene::fittedSize(scene->frame.size, 1512.0 / 982);
        EXPECT_NEAR(scene->frame.width(), drawn.width, 0.5);
        EXPECT_NEAR(scene->frame.height(), drawn.height, 0.5);
        EXPECT_NEAR(scene->frame.height(), box.height, 0.5);
    };
    check(HelloStep{}, {320, 200});
    walkTo(Step::tryIt);
    check(TryStep{}, {300, 186});
}

}  // namespace
}  // namespace pellucor
