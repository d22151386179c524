// The Look section: the column's rows with their current values, the
// inspector's three topics, and the order a change reaches the engine in.

#include <gtest/gtest.h>

#include "app/components/screen_scene.h"
#include "app/settings/pages/look_column.h"
#include "app/settings/pages/look_inspector.h"
#include "kit/ui/tests/kit_test_support.h"
#include "pages_fixture.h"

namespace pellucor::testing {
namespace {

using platform::ui::View;

// Shows the column or one topic of the inspector over real preferences, and reads the result back
// as texts, frames and recorded calls. A control writes the preference, the controller refreshes
// by reading the engine's report, and the engine is then told which kind of change it was. The
// recording engine keeps both steps in one list, which is how the order can be checked.
class LookPageTest : public PagesTest {
  protected:
    void column() { show(LookColumn{router, preferences.get()}); }
    void inspector(MosaqLookTopic topic) { show(LookInspector{topic, controller, preferences.get(), router}); }
};

TEST_F(LookPageTest, ColumnRowsReadTheCurrentValuesAndChooseTheTopic) {
    struct Case {
        bool animates, showsLabel;
        double gap;
        const char *moves, *preview, *gaps;
    };
    const Case cases[] = {
        {true, true, 0, "Glide into place", "Glass, with the place’s name", "None"},
        {false, false, 12, "At once", "Glass", "12 pt"},
    };
    // The preferences are set before the column is built, so each case starts from a fresh view
    // with its own values.
    for (const Case& c : cases) {
        preferences->setAnimates(c.animates);
        preferences->setShowsLabel(c.showsLabel);
        preferences->setGap(c.gap);
        column();
        EXPECT_TRUE(find("How windows move and sit"));
        for (const char* text : {c.moves, c.preview, c.gaps})
            EXPECT_TRUE(find(text)) << text;
    }
    // The host still shows the column of the last case, whose row is clicked here.
    find("Gaps").click();
    update();
    EXPECT_EQ(router->lookTopic(), MosaqLookTopic::gaps);
    EXPECT_TRUE(router->isOpen());
}

TEST_F(LookPageTest, EveryTopicDrawsItsScreenAcrossThePage) {
    // Goes through allCases, so a topic added later is checked without changing this test.
    for (MosaqLookTopic topic : MosaqLookTopic::allCases()) {
        SCOPED_TRACE(topic.rawValue());
        inspector(topic);
        const platform::ui::Element* scene = component<ScreenScene>(*host->root());
        ASSERT_TRUE(scene);
        // The page is 420 wide by default, so more than 340 means the picture spans it but for the
        // margins.
        EXPECT_GT(scene->frame.width(), 340);
        EXPECT_NEAR(scene->frame.width() / scene->frame.height(), 1512.0 / 982, 0.02);
    }
}

TEST_F(LookPageTest, SubtitlesFollowTheSettings) {
    preferences->setGap(0);
    EXPECT_EQ(LookInspector::subtitle(MosaqLookTopic::gaps, *preferences), "None");
    preferences->setGap(12);
    // The inspector spells the unit out, where the column's row says "12 pt".
    EXPECT_EQ(LookInspector::subtitle(MosaqLookTopic::gaps, *preferences), "12 points");
    preferences->setAnimates(false);
    EXPECT_EQ(LookInspector::subtitle(MosaqLookTopic::moves, *preferences), "At once");
    preferences->setShowsLabel(false);
    EXPECT_EQ(LookInspector::subtitle(MosaqLookTopic::preview, *preferences), "Glass");
}

TEST_F(LookPageTest, EachControlWritesThenRefreshesThenTellsItsKind) {
    inspector(MosaqLookTopic::moves);
    EXPECT_TRUE(find("Gliding to the left half"));
    // Remembers the length of the call list, so that calls made while the page was being built are
    // not counted.
    std::size_t from = telling->calls.size();
    switchNamed("Glide into place").click();
    update();
    EXPECT_FALSE(preferences->animates());
    // The whole list is compared: one refresh, then one change, and nothing else.
    EXPECT_EQ(callsSince(from), (std::vector<std::string>{"refresh", "behaviour"}));
    EXPECT_TRUE(find("At once"));
    EXPECT_TRUE(find("Windows jump to their place at once."));
    EXPECT_TRUE(find("Left half"));
    EXPECT_FALSE(find("Gliding to the left half"));

    inspector(MosaqLookTopic::preview);
    EXPECT_TRUE(find("Right two-thirds"));
    from = telling->calls.size();
    switchNamed("Name the place").click();
    update();
    EXPECT_FALSE(preferences->showsLabel());
    EXPECT_EQ(callsSince(from), (std::vector<std::string>{"refresh", "snapAreas"}));
    // The place's name was drawn in the picture, so it must vanish once naming is off.
    EXPECT_FALSE(find("Right two-thirds"));

    inspector(MosaqLookTopic::gaps);
    EXPECT_TRUE(find("None"));  // the module's value with no gap
    from = telling->calls.size();
    // The size of a step is not fixed here. Three steps may cause several calls, so only the gap
    // being above zero and the first and last calls are checked.
    for (int i = 0; i < 3; ++i)
        sliderNamed("Gaps").increment();
    update();
    EXPECT_GT(preferences->gap(), 0);
    EXPECT_EQ(callsSince(from).back(), "behaviour");
    EXPECT_EQ(callsSince(from).front(), "refresh");
}

}  // namespace
}  // namespace pellucor::testing
