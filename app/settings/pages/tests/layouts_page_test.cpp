// The Layouts section: the column's rows and subtitle, saving through the
// controller with its short-lived message, and the inspector's choice
// between the selected layout's page and the invitation.

#include <gtest/gtest.h>

#include "app/components/screen_scene.h"
#include "app/settings/pages/layout_inspector.h"
#include "app/settings/pages/layouts_column.h"
#include "app/settings/pages/picture_aspect.h"
#include "app/settings/pages/save_layout_button.h"
#include "kit/ui/tests/kit_test_support.h"
#include "pages_fixture.h"

namespace pellucor::testing {
namespace {

using platform::ui::AccessibilityTrait;
using platform::ui::hasTrait;

// Drives the column and the inspector against a controller whose engine hands back whatever
// capture the test put in it. A save goes from the button, the menu or the controller to the
// engine's capture, then into the preferences, and the router carries the selection between the
// two views. Each test shows one view at a time, because showing another replaces the host. State
// is changed by editing a copy of the controller's state and setting it back, followed by update()
// so that the view catches up.
class LayoutsPageTest : public PagesTest {
  protected:
    // The base SetUp has to come first: ready() edits the state of the controller that it starts.
    // Without ready() the flags that saving depends on would be left as they were.
    void SetUp() override {
        PagesTest::SetUp();
        ready();
    }
    void column() { show(LayoutsColumn{router, preferences.get(), controller}); }
    // The page is given the router's layout as it stands at this call, so choose the layout before
    // calling.
    void inspector() { show(LayoutInspector{router->layout(), preferences.get(), controller, router}); }
    // Keeps the first display alone in the published state.
    void oneDisplay() {
        // A copy is cut down and set back. The fixture's state must hold a display already, or
        // resize would add a blank one.
        MosaqState s = controller->currentState();
        s.displays.resize(1);
        controller->state().set(s);
        update();
    }
    // Builds a capture of one window per name on the first display, numbered from 0 in the order
    // given: {"Mail", "Notes"} gives com.example.Mail as 0 and com.example.Notes as 1.
    LayoutCapture captureOf(std::vector<std::string> apps) {
        LayoutCapture capture;
        const MosaqDisplay& d = controller->currentState().displays.front();
        capture.display = LayoutDisplay{d.uuid, d.name, d.frame, d.visibleFrame};
        for (std::size_t i = 0; i < apps.size(); ++i)
            capture.windows.push_back(LayoutWindow{
                "com.example." + apps[i], apps[i], "Window", {0, 0, 700, 500}, static_cast<std::int64_t>(i)});
        return capture;
    }
    // Saves through the controller instead of the button, so it works with any number of displays.
    // The id is read from the back of the list because a new layout is appended.
    std::string save(std::vector<std::string> apps) {
        telling->capture = captureOf(std::move(apps));
        controller->saveNewLayout(std::nullopt, std::nullopt);
        update();
        return preferences->layouts().back().id;
    }
    // Finds a row by the start of its accessibility label, the name followed by a comma, and the
    // first match decides. A missing row fails the test by itself, so expecting false cannot pass
    // merely because the row is absent.
    bool selectedRow(const std::string& name) {
        for (auto& node : host->findAll([](const platform::ui::Element&) { return true; }))
            if (node.accessibilityLabel().rfind(name + ", ", 0) == 0)
                return hasTrait(node.traits(), AccessibilityTrait::selected);
        ADD_FAILURE() << "no row " << name;
        return false;
    }
};

TEST_F(LayoutsPageTest, SubtitleCountsTheSavedLayouts) {
    EXPECT_EQ(LayoutsColumn::subtitle(0), "Where your windows are, saved");
    EXPECT_EQ(LayoutsColumn::subtitle(1), "1 saved");
    EXPECT_EQ(LayoutsColumn::subtitle(12), "12 saved");
}

TEST_F(LayoutsPageTest, EmptyColumnAndInspectorInviteTheFirstSave) {
    column();
    EXPECT_TRUE(find("Where your windows are, saved"));
    EXPECT_TRUE(find("Saved"));
    EXPECT_TRUE(find("None yet: put your windows where you like them, then Save Layout."));
    // This replaces the host, so the column's texts have to be checked before it.
    inspector();
    EXPECT_TRUE(find("None saved yet"));
    EXPECT_TRUE(find("Save where your windows are"));
    EXPECT_TRUE(find("Coding"));
    EXPECT_TRUE(find("Windows of apps that aren’t open are skipped, never opened"));
}

// The empty page's head card at the window's first size and at its minimum:
// as tall as its tallest part, the picture and the texts centred together.
TEST_F(LayoutsPageTest, TheEmptyPagesHeadCardFitsItsPictureAndTexts) {
    for (double width : {604.0, 544.0}) {
        SCOPED_TRACE(width);
        show(LayoutInspector{router->layout(), preferences.get(), controller, router}, {width, 700});
        const platform::ui::Element* scene = component<ScreenScene>(*host->root());
        ASSERT_TRUE(scene);
        // Works out the size the picture really takes inside the scene's frame, given the first
        // display's proportion. The check below then shows that the frame has no spare height
        // around it.
        const Size drawn =
            ScreenScene::fittedSize(scene->frame.size, firstDisplayAspect(controller->currentState().displays));
        const Rect picture{scene->frame.origin, drawn};
        EXPECT_NEAR(drawn.height, scene->frame.height(), 0.5);
        const Rect title = find("Save where your windows are").frame();
        const Rect detail = find(
                                "Put your windows where you like them, save the layout, and bring them all back in one "
                                "go: from the menu bar, with a shortcut, or by itself when a display is plugged in.")
                                .frame();
        const double textsTop = title.minY(), textsBottom = detail.maxY();
        // The row holds the picture and the texts; the card pads it by 12 all round.
        const platform::ui::Element* row = scene->parent;
        // Climbs from the picture to the nearest ancestor that also encloses the title, which is
        // the row shared by picture and texts.
        while (row && !row->frame.contains(title))
            row = row->parent;
        ASSERT_TRUE(row);
        const platform::ui::Element* card = row->parent;
        // The card is the first ancestor taller than the row by the padding, 12 above and 12
        // below, less half a point for rounding.
        while (card && card->frame.height() < row->frame.height() + 24 - 0.5)
            card = card->parent;
        ASSERT_TRUE(card);
        const double cardTop = card->frame.minY(), cardBottom = card->frame.maxY();
        // The taller of the two parts sets the height. A picture 100 high beside texts 80 high
        // would need a card of 124.
        EXPECT_NEAR(cardBottom - cardTop, std::max(picture.height(), textsBottom - textsTop) + 24, 0.5);
        EXPECT_NEAR(picture.midY(), (cardTop + cardBottom) / 2, 0.5);
        EXPECT_NEAR((textsTop + textsBottom) / 2, (cardTop + cardBottom) / 2, 0.5);
    }
}

TEST_F(LayoutsPageTest, RowsFollowTheSelectionRuleAndShowTheirKeys) {
    std::string mail = save({"Mail"});
    // Four windows are named by the first two apps and a count of the rest: 4 - 2 = 2 more.
    std::string four = save({"Mail", "Notes", "Music", "Maps"});
    EXPECT_EQ(preferences->layouts().back().name, "Mail, Notes and 2 more");
    // Set before the column is built; the row then shows this key and its modifiers as ⌃⌥1.
    preferences->setShortcut(KeyShortcut{KeyCode(18), KeyModifiers(1 | 2)}, ShortcutTarget::layout(four));
    column();
    EXPECT_TRUE(find("2 saved"));
    EXPECT_TRUE(selectedRow("Mail"));  // nothing chosen: the first
    EXPECT_FALSE(selectedRow("Mail, Notes and 2 more"));
    EXPECT_TRUE(find("⌃⌥1"));

    // The fallback to the first row is for display alone: the router keeps the unknown id, as the
    // check below shows.
    router->setLayout("gone");  // names nothing saved: still the first
    update();
    EXPECT_TRUE(selectedRow("Mail"));
    EXPECT_EQ(router->layout(), "gone");

    // The full label is needed to reach the row: name, window count, then the display's name.
    label("Mail, Notes and 2 more, 4 windows · Built-in").click();
    update();
    EXPECT_EQ(router->layout(), four);
    EXPECT_TRUE(router->isOpen());
    EXPECT_TRUE(selectedRow("Mail, Notes and 2 more"));
    inspector();
    EXPECT_TRUE(find("Mail, Notes and 2 more"));
    (void)mail;
}

TEST_F(LayoutsPageTest, OneDisplaySavesOnItTwoOfferAMenu) {
    column();
    auto menu = host->findKind("menu");
    ASSERT_TRUE(menu);
    auto items = menu.menuItems();
    EXPECT_NE(std::find(items.begin(), items.end(), "Built-in"), items.end());
    EXPECT_NE(std::find(items.begin(), items.end(), "Studio"), items.end());
    // Marks the end of the log, so that front() below is the first entry caused by the menu
    // choice.
    std::size_t logged = telling->log().size();
    menu.chooseMenuItem("Studio");
    update();
    EXPECT_EQ(log(logged).front(), "capture layout on " + controller->currentState().displays[1].uuid);

    // With one display left there is nothing to choose, so the menu gives way to a plain button
    // that saves on it.
    oneDisplay();
    EXPECT_FALSE(host->findKind("menu"));
    logged = telling->log().size();
    label("Save Layout").click();
    update();
    EXPECT_EQ(log(logged).front(), "capture layout on " + controller->currentState().displays[0].uuid);
}

TEST_F(LayoutsPageTest, ASaveThatFindsNothingSaysSoForItsOwnThreeSeconds) {
    oneDisplay();
    column();
    label("Save Layout").click();
    update();
    EXPECT_TRUE(find("No windows on that screen to save"));
    EXPECT_TRUE(preferences->layouts().empty());
    // A save that finds nothing leaves the selection alone as well as the list.
    EXPECT_EQ(router->layout(), std::nullopt);

    // A second empty save 2 s later: the first save's clearing must not take its message.
    loop->advance(2);
    label("Save Layout").click();
    update();
    // Now 3.5 s after the first save and 1.5 s after the second. The first message's three seconds
    // ended at 3, yet the text must still be there.
    loop->advance(1.5);
    update();
    EXPECT_TRUE(find("No windows on that screen to save"));
    // 5.1 s in all, just past the second message's end at 2 + 3 = 5.
    loop->advance(1.6);
    update();
    EXPECT_FALSE(find("No windows on that screen to save"));
}

TEST_F(LayoutsPageTest, ASavedLayoutIsAppendedAndSelected) {
    // An earlier layout is needed to tell appending from replacing, and to show that the selection
    // moves to the new one.
    save({"Notes"});
    oneDisplay();
    column();
    telling->capture = captureOf({"Mail"});
    label("Save Layout").click();
    update();
    // Asserted, not just expected, because the lines below read the back of the list.
    ASSERT_EQ(preferences->layouts().size(), 2u);
    EXPECT_EQ(preferences->layouts().back().name, "Mail");
    EXPECT_EQ(router->layout(), preferences->layouts().back().id);
    EXPECT_TRUE(selectedRow("Mail"));
    EXPECT_FALSE(find("No windows on that screen to save"));
}

TEST_F(LayoutsPageTest, SavingNeedsTheWindowManagerReady) {
    oneDisplay();
    column();
    EXPECT_TRUE(label("Save Layout").isEnabled());
    MosaqState s = controller->currentState();
    // ready() turned on what saving needs, so the lock is the one thing that changes between the
    // two checks.
    s.isLocked = true;
    controller->state().set(s);
    update();
    EXPECT_FALSE(label("Save Layout").isEnabled());
}

}  // namespace
}  // namespace pellucor::testing
