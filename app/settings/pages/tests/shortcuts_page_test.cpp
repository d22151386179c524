// The Shortcuts column and its inspector: what they list and say for each
// kind of target, and the order of their writes.

#include <gtest/gtest.h>

#include "app/components/mosaq_setting_row.h"
#include "app/components/screen_scene.h"
#include "app/settings/pages/layout_scene.h"
#include "app/settings/pages/picture_aspect.h"
#include "app/settings/pages/settings_page_colours.h"
#include "app/settings/pages/shortcut_column_row.h"
#include "app/settings/pages/shortcut_inspector.h"
#include "app/settings/pages/shortcut_texts.h"
#include "app/settings/pages/shortcuts_column.h"
#include "app/settings/pages/size_picker_scene.h"
#include "kit/ui/tests/kit_test_support.h"
#include "pages_fixture.h"

namespace pellucor {
namespace {

using namespace platform::ui;
using pellucor::testing::all;
using pellucor::testing::isComponent;

// A ratio that suits the asked orientation is kept as it is. One that doesn't is replaced by a
// stock ratio, 1.6 for landscape or its inverse 0.625 for portrait: 0.5625 asked for as landscape
// gives 1.6. A square counts as unsuited to portrait, so 1 gives 0.625.
TEST(PictureAspect, OrientedKeepsARatioOfItsOrientation) {
    EXPECT_DOUBLE_EQ(PictureAspect::oriented(2.39, ScreenOrientation::landscape), 2.39);
    EXPECT_DOUBLE_EQ(PictureAspect::oriented(0.5625, ScreenOrientation::landscape), 1.6);
    EXPECT_DOUBLE_EQ(PictureAspect::oriented(0.5625, ScreenOrientation::portrait), 0.5625);
    EXPECT_DOUBLE_EQ(PictureAspect::oriented(1, ScreenOrientation::portrait), 0.625);
}

// Zero has a sentence of its own; 1 and 12 share one wording, which needs no plural.
TEST(ShortcutsColumn, SubtitleCountsTheChanges) {
    EXPECT_EQ(ShortcutsColumn::subtitle(0), "The recommended set");
    EXPECT_EQ(ShortcutsColumn::subtitle(1), "1 changed from the recommended set");
    EXPECT_EQ(ShortcutsColumn::subtitle(12), "12 changed from the recommended set");
}

// Places are fractions of the screen. The strip is a quarter wide, so on the right it starts at 1
// - 0.25 = 0.75. The side has no effect on the size picker, which gets the whole screen.
TEST(ShortcutColumnRow, TodoStripFollowsItsSide) {
    EXPECT_EQ(ShortcutColumnRow::place(TodoCommand::reflowTodo, 1.6, TodoStrip::Side::left), Rect(0, 0, 0.25, 1));
    EXPECT_EQ(ShortcutColumnRow::place(TodoCommand::reflowTodo, 1.6, TodoStrip::Side::right), Rect(0.75, 0, 0.25, 1));
    EXPECT_EQ(ShortcutColumnRow::place(ShortcutTarget::sizePicker(), 1.6, TodoStrip::Side::right), Rect(0, 0, 1, 1));
}

class ShortcutsPageTest : public testing::PagesTest {
  protected:
    void showColumn() { show(ShortcutsColumn{router, preferences.get(), controller}, {420, 3000}); }
    void showInspector(ShortcutTarget target) {
        show(ShortcutInspector{target, preferences.get(), controller, router}, {520, 1400});
    }
    // The pointers lead into the host's element tree and own nothing, so call this again after an
    // update instead of keeping an old list. The cast relies on the filter, which lets through
    // elements of this one component type.
    std::vector<const ShortcutColumnRow*> rows() {
        std::vector<const ShortcutColumnRow*> out;
        for (const Element* e : all(*host->root(), isComponent<ShortcutColumnRow>))
            out.push_back(static_cast<const ShortcutColumnRow*>(e->componentValue.get()));
        return out;
    }
    // Plays the engine reporting which targets it couldn't register. The list replaces the earlier
    // one, so an empty list clears the warnings.
    void take(std::vector<ShortcutTarget> targets) {
        // Starts from the current report, so that the other fields keep their values.
        MosaqEngineReport report = telling->report();
        report.shortcutsTaken = std::move(targets);
        telling->publishReport(report);
        update();
    }
};

TEST_F(ShortcutsPageTest, TheColumnListsEveryTargetInFamilies) {
    showColumn();
    auto listed = rows();
    ASSERT_EQ(listed.size(), 45u);
    EXPECT_EQ(listed[0]->target, ShortcutTarget(WindowAction::leftHalf));
    EXPECT_EQ(listed[41]->target, ShortcutTarget(WindowAction::previousDisplay));
    EXPECT_EQ(listed[42]->target, ShortcutTarget(TodoCommand::toggleTodo));
    EXPECT_EQ(listed[44]->target, ShortcutTarget::sizePicker());
    EXPECT_DOUBLE_EQ(listed[0]->aspect, 1512.0 / 982);
    EXPECT_TRUE(listed[0]->selected);  // the router's default target
    for (const char* heading :
         {"Halves", "Corners", "Thirds", "Fourths", "Sixths", "Size", "Place", "Todo mode", "Size picker"})
        EXPECT_TRUE(find(heading)) << heading;
    EXPECT_TRUE(find("The recommended set"));
    EXPECT_FALSE(find("Restore Recommended Shortcuts"));

    const ShortcutTarget maximize = WindowAction::maximize;
    const auto keys = preferences->shortcut(maximize);
    // A row's accessibility label is its title, a comma and the spoken form of its keys, so the
    // label is put together from the stored shortcut here.
    host->findLabel(std::string(maximize.title()) + ", " + (keys ? ShortcutTexts::spoken(*keys) : "no shortcut"))
        .click();
    update();
    EXPECT_EQ(router->shortcut(), ShortcutTarget(WindowAction::maximize));
    EXPECT_TRUE(router->isOpen());
}

// Having no shortcut differs from the recommended one, so clearing counts as a change and brings
// up the restore button. Restoring empties the overrides, and with that both the count and the
// button go away.
TEST_F(ShortcutsPageTest, AClearedShortcutCountsAsAChangeUntilRestored) {
    showColumn();
    preferences->setShortcut(std::nullopt, WindowAction::leftHalf);
    update();
    EXPECT_TRUE(find("1 changed from the recommended set"));
    NodeRef row = host->findLabel("Left half, no shortcut");
    ASSERT_TRUE(row);
    NodeRef dash = row.findText("—");
    ASSERT_TRUE(dash);
    ASSERT_TRUE(find("Restore Recommended Shortcuts"));

    // Clearing the shortcut may already have left messages, so the restore is measured from here.
    const std::size_t before = telling->told.size();
    find("Restore Recommended Shortcuts").click();
    update();
    // Lets work the click put off run before the messages are counted; a late second message would
    // then break the exact count.
    loop->advance(1);
    update();
    EXPECT_TRUE(preferences->shortcutOverrides().empty());
    ASSERT_EQ(telling->told.size(), before + 1);
    EXPECT_EQ(telling->told.back().change, MosaqPreferenceChange::shortcuts);
    EXPECT_TRUE(find("The recommended set"));
    EXPECT_FALSE(find("Restore Recommended Shortcuts"));
}

TEST_F(ShortcutsPageTest, KeysAnotherAppHoldsAreShownInAmberAndNamedOnThePage) {
    const KeyShortcut keys{KeyCode::leftArrow, KeyModifiers::control | KeyModifiers::option};
    // Stored before the column is shown and the report published, so the warning is about keys
    // this target holds.
    preferences->setShortcut(keys, WindowAction::topLeft);
    showColumn();
    take({WindowAction::topLeft});
    NodeRef warning = find("Another app is using these keys");
    ASSERT_TRUE(warning);
    // Colours are compared after resolving for a default appearance, since the node holds a
    // resolved colour.
    EXPECT_EQ(*warning.foreground(), SettingsPageColours::amber().resolve(Appearance{}));

    showInspector(WindowAction::topLeft);
    EXPECT_TRUE(find("Another app is using ⌃⌥←, so it does that app’s action."));
    EXPECT_TRUE(find("⌃⌥←"));  // the subtitle
    // Once the engine reports nothing taken, the text says whose keys these are. They were set by
    // hand and differ from the recommended ones, hence "Yours".
    take({});
    EXPECT_TRUE(find("Yours: ⌃⌥←."));
}

// A stored layout holding Left half's keys: the engine cannot register it
// twice, and the pages name our own action instead of blaming another app.
TEST_F(ShortcutsPageTest, KeysOneOfOurActionsHoldsAreNamedAsOurs) {
    const KeyShortcut keys = *preferences->shortcut(WindowAction::leftHalf);
    SavedLayout layout;
    layout.id = "A1B2C3D4-0000-4000-8000-000000000003";
    layout.name = "Desk";
    layout.shortcut = keys;
    // Adding a layout is not refused for keys already in use, which is how two of our targets come
    // to share them.
    ASSERT_TRUE(preferences->addLayout(layout));
    const ShortcutTarget target = ShortcutTarget::layout(layout.id);
    // The holder is looked up from either side and leaves out the target asked about: the layout
    // gets "Left half", Left half gets "Desk". A target whose keys nobody shares gets no name.
    EXPECT_EQ(ShortcutTexts::ownHolder(*preferences, target), "Left half");
    EXPECT_EQ(ShortcutTexts::ownHolder(*preferences, WindowAction::leftHalf), "Desk");
    EXPECT_EQ(ShortcutTexts::ownHolder(*preferences, WindowAction::rightHalf), std::nullopt);

    showColumn();
    // Both targets are reported as taken, as they would be with another app's keys. What sets the
    // two cases apart is the lookup of our own holder, so the other app's text must not appear.
    take({WindowAction::leftHalf, target});
    EXPECT_TRUE(find("Desk is using these keys too"));
    EXPECT_FALSE(find("Another app is using these keys"));
    showInspector(target);
    EXPECT_TRUE(find("Left half is using " + ShortcutTexts::keys(keys) +
                     " too, so it does that instead. Give one of them other keys."));
}

// Follows one target from its recommended keys to none. The expected text is built from the stored
// shortcut, so it doesn't repeat the default keys here.
TEST_F(ShortcutsPageTest, TheInspectorSaysWhoseKeysTheseAre) {
    showInspector(WindowAction::leftHalf);
    const std::string keys = ShortcutTexts::keys(*preferences->shortcut(WindowAction::leftHalf));
    EXPECT_TRUE(find("Recommended: " + keys + "."));
    const ScreenScene* scene = testing::componentValue<ScreenScene>(*host->root());
    ASSERT_TRUE(scene);
    EXPECT_EQ(scene->label, "Left half");
    EXPECT_EQ(scene->gap, 10);

    preferences->setShortcut(std::nullopt, WindowAction::leftHalf);
    update();
    // The sentence and the subtitle are separate texts, and both have to follow the change.
    EXPECT_TRUE(find("None. Record one, or use the menu bar."));
    EXPECT_TRUE(find("No shortcut"));
}

// The same action is shown before and after, so the part about pressing again depends on the
// repeat mode alone and goes away while the page is open.
TEST_F(ShortcutsPageTest, PressingAgainFollowsTheRepeatMode) {
    preferences->setRepeatMode(RepeatMode::cycleSizes);
    showInspector(WindowAction::leftHalf);
    EXPECT_TRUE(find("Pressing again"));
    preferences->setRepeatMode(RepeatMode::off);
    update();
    EXPECT_FALSE(find("Pressing again"));
}

// The button leads to another section and topic, with the page open there. One entry in the back
// history lets the user return to the shortcut.
TEST_F(ShortcutsPageTest, TodoSetUpOpensTheTodoPageOfGeneral) {
    showInspector(TodoCommand::reflowTodo);
    EXPECT_EQ(testing::componentValue<ScreenScene>(*host->root())->label, "Todo app");
    EXPECT_TRUE(
        find("Puts the Todo app back in its strip and moves other windows out of it. Works while Todo mode "
             "is on."));
    find("Set Up…").click();
    // The router is read after the loop has drained, so that navigation put off until the click
    // has ended is done.
    loop->drain();
    EXPECT_EQ(router->section(), MosaqSettingsSection::general);
    EXPECT_EQ(router->generalTopic(), MosaqGeneralTopic::todo);
    EXPECT_TRUE(router->isOpen());
    EXPECT_EQ(router->backHistory().size(), 1u);
}

// The id "gone" matches no stored layout. The page then falls back to the plain word "Layout" and
// draws no layout picture, but its button still works: it leads to the layouts section with that
// id and leaves no page open.
TEST_F(ShortcutsPageTest, ALayoutThatWasDeletedStillGivesAWorkingPage) {
    showInspector(ShortcutTarget::layout("gone"));
    EXPECT_FALSE(testing::componentValue<LayoutScene>(*host->root()));
    EXPECT_TRUE(find("Layout"));
    find("Show Layout").click();
    loop->drain();
    EXPECT_EQ(router->section(), MosaqSettingsSection::layouts);
    EXPECT_EQ(router->layout(), "gone");
    EXPECT_FALSE(router->isOpen());
}

// One click must store the grid, redraw the picture with it and send one message. The starting
// grid is 6 × 4, so choosing 8 × 6 is a real change.
TEST_F(ShortcutsPageTest, ChoosingAGridStoresRefreshesThenTellsTheEngine) {
    showInspector(ShortcutTarget::sizePicker());
    EXPECT_TRUE(testing::componentValue<SizePickerScene>(*host->root()));
    EXPECT_TRUE(find("6 × 4"));
    host->findLabel("8 × 6").click();
    update();
    EXPECT_EQ(preferences->pickerGrid(), PickerGrid(8, 6));
    ASSERT_EQ(telling->told.size(), 1u);
    EXPECT_EQ(telling->told[0].change, MosaqPreferenceChange::sizePicker);
    EXPECT_EQ(testing::componentValue<SizePickerScene>(*host->root())->grid, PickerGrid(8, 6));
}

}  // namespace
}  // namespace pellucor
