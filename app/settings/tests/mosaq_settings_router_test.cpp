/*
 * Pins how the settings router turns changes of place into back and forward history. A setter
 * moves the current place at once, but the history entry is committed when the main loop next
 * drains, so several changes in one pass collapse into at most one entry. The tests therefore
 * alternate setters with pass(), and leave it out where a change should still be queued. goBack()
 * commits whatever is queued before it steps, so it needs no pass() in front of it.
 */
#include <gtest/gtest.h>

#include "app/settings/mosaq_settings_router.h"
#include "platform/foundation/virtual_main_loop.h"

namespace pellucor {
namespace {

using Place = MosaqSettingsRouter::Place;
using Section = MosaqSettingsSection;

// The loop is declared before the router, so it exists when the router is made and is destroyed
// after it. Commits queued by the router run only inside pass().
class RouterTest : public ::testing::Test {
  protected:
    platform::VirtualMainLoop loop;
    std::shared_ptr<MosaqSettingsRouter> owner = MosaqSettingsRouter::make();
    MosaqSettingsRouter& router = *owner;

    void pass() { loop.drain(); }
    // Sets just the open flag and the topic. The other fields keep their defaults, so the result
    // stands for an open page in the router's starting section.
    Place generalPage(MosaqGeneralTopic topic) {
        Place place;
        place.isOpen = true;
        place.generalTopic = topic;
        return place;
    }
};

TEST_F(RouterTest, ChoosingAnEntryOpensItsDetailAndCommitsOnceAfterThePass) {
    router.setGeneralTopic(MosaqGeneralTopic::access);
    EXPECT_TRUE(router.isOpen());
    EXPECT_TRUE(router.backHistory().empty());  // not before the main queue ran
    pass();
    // An entry holds the place that was left, not the one opened, so the first commit stores the
    // default place.
    EXPECT_EQ(router.backHistory(), std::vector<Place>{MosaqSettingsRouter::defaultPlace()});
    EXPECT_TRUE(router.canGoBack());
    EXPECT_EQ(router.placeID(), "general/access");
}

TEST_F(RouterTest, ChoosingTheShownSectionReturnsToItsListOnce) {
    router.setGeneralTopic(MosaqGeneralTopic::repeats);
    pass();
    router.setSection(Section::general);
    pass();
    EXPECT_FALSE(router.isOpen());
    // The way led from the general list to the repeats page and back to the list. Both places left
    // are recorded, which makes two entries with the repeats page last.
    EXPECT_EQ(router.backHistory().size(), 2u);
    EXPECT_EQ(router.backHistory().back(), generalPage(MosaqGeneralTopic::repeats));
    router.setSection(Section::general);
    pass();
    // The list is already showing, so the place doesn't change and the count stays at two.
    EXPECT_EQ(router.backHistory().size(), 2u);
}

// The commit compares the place before the pass with the place after it. The stops in between
// leave no entry, and since both ends are the general list, nothing is added at all.
TEST_F(RouterTest, ABurstThatEndsWhereItBeganAddsNothing) {
    router.setSection(Section::about);
    router.setGeneralTopic(MosaqGeneralTopic::mosaq);
    router.setSection(Section::general);
    pass();
    EXPECT_TRUE(router.backHistory().empty());
    EXPECT_FALSE(router.canGoBack());
}

TEST_F(RouterTest, BackAfterTheFirstChangeLeadsToTheGeneralList) {
    router.setSection(Section::look);
    pass();
    router.goBack();
    EXPECT_EQ(router.currentPlace(), MosaqSettingsRouter::defaultPlace());
    EXPECT_EQ(router.placeID(), "list/general");
    EXPECT_FALSE(router.canGoBack());
    EXPECT_TRUE(router.canGoForward());
}

TEST_F(RouterTest, BackThenForwardRestoresPlaceAndHistories) {
    router.setSection(Section::about);
    pass();
    router.setAboutTopic(MosaqAboutTopic::updates);
    pass();
    // Taken as a copy, because the router's own history changes under the two steps below.
    const auto back = router.backHistory();
    const Place here = router.currentPlace();

    router.goBack();
    EXPECT_EQ(router.placeID(), "list/about");
    router.goForward();
    pass();  // a restore schedules nothing
    EXPECT_EQ(router.currentPlace(), here);
    EXPECT_EQ(router.backHistory(), back);
    EXPECT_TRUE(router.forwardHistory().empty());
    EXPECT_FALSE(router.canGoForward());
}

// Going back leaves the look list ahead. Once a different place is committed from there, that path
// no longer follows on, so forward is dropped.
TEST_F(RouterTest, ANewChangeAfterBackEmptiesForward) {
    router.setSection(Section::look);
    pass();
    router.goBack();
    ASSERT_TRUE(router.canGoForward());
    router.setSection(Section::apps);
    pass();
    EXPECT_TRUE(router.forwardHistory().empty());
    EXPECT_FALSE(router.canGoForward());
}

TEST_F(RouterTest, AChangeQueuedInThePassIsRecordedBeforeBack) {
    router.setSection(Section::shortcuts);
    pass();
    router.setShortcut(ShortcutTarget::sizePicker());
    // The queued size picker page is committed first, so the step back lands on the shortcuts list
    // and the page moves to forward. Without that commit the step would land on the general list
    // and the page would be lost.
    router.goBack();  // same pass
    EXPECT_EQ(router.placeID(), "list/shortcuts");
    EXPECT_EQ(router.forwardHistory().back().shortcut, ShortcutTarget::sizePicker());
}

TEST_F(RouterTest, BackWithNothingBehindOnlyCommits) {
    router.goBack();
    EXPECT_EQ(router.currentPlace(), MosaqSettingsRouter::defaultPlace());
    EXPECT_FALSE(router.canGoForward());
    router.setSection(Section::layouts);
    router.goBack();  // commits the queued change, then steps back over it
    EXPECT_EQ(router.section(), Section(Section::general));
    EXPECT_EQ(router.forwardHistory().size(), 1u);
}

TEST_F(RouterTest, RestoringNeverOpensTheDetailByItself) {
    router.setSection(Section::snapAreas);
    pass();
    router.setSnapTopic(MosaqSnapTopic::area(ScreenOrientation::landscape, SnapDirectional::top));
    pass();
    router.setSection(Section::snapAreas);
    pass();
    // Four places in a row give three back entries: the general list, the snap areas list and the
    // area page. Two steps back leave one entry behind and put two ahead, and the place restored
    // is the list, which was closed when it was left.
    router.goBack();
    router.goBack();
    EXPECT_FALSE(router.isOpen());
    EXPECT_EQ(router.placeID(), "list/snapAreas");
    pass();
    EXPECT_EQ(router.backHistory().size(), 1u);  // no entry from the restores
    EXPECT_EQ(router.forwardHistory().size(), 2u);
}

TEST_F(RouterTest, PlaceIdsPerSection) {
    struct Case {
        std::function<void(MosaqSettingsRouter&)> choose;
        std::string id;
    };
    // None of these run the loop, so the id has to follow the setters immediately. A detail opened
    // without a choice reads "apps/", with nothing after the slash, which keeps it apart from the
    // list's "list/apps".
    const std::vector<Case> cases{
        {[](MosaqSettingsRouter& r) { r.setSection(Section::about); }, "list/about"},
        {[](MosaqSettingsRouter& r) { r.setGeneralTopic(MosaqGeneralTopic::access); }, "general/access"},
        {[](MosaqSettingsRouter& r) { r.setSection(Section::shortcuts), r.setShortcut(WindowAction::leftHalf); },
         "shortcuts/leftHalf"},
        {[](MosaqSettingsRouter& r) { r.setSection(Section::shortcuts), r.setShortcut(ShortcutTarget::layout("a1")); },
         "shortcuts/layout:a1"},
        {[](MosaqSettingsRouter& r) { r.setSection(Section::snapAreas), r.setSnapTopic(MosaqSnapTopic::snapping()); },
         "snapAreas/snapping"},
        {[](MosaqSettingsRouter& r) { r.setSection(Section::apps), r.setApp(std::nullopt); }, "apps/"},
        {[](MosaqSettingsRouter& r) { r.setSection(Section::apps), r.setApp("com.example.mail"); },
         "apps/com.example.mail"},
        {[](MosaqSettingsRouter& r) { r.setSection(Section::layouts), r.setLayout(std::nullopt); }, "layouts/"},
        {[](MosaqSettingsRouter& r) { r.setSection(Section::look), r.setLookTopic(MosaqLookTopic::gaps); },
         "look/gaps"},
        {[](MosaqSettingsRouter& r) { r.setSection(Section::about), r.setAboutTopic(MosaqAboutTopic::software); },
         "about/software"},
    };
    // A new router for each case keeps a section or topic chosen earlier from leaking into the
    // next id.
    for (const auto& [choose, id] : cases) {
        auto fresh = MosaqSettingsRouter::make();
        choose(*fresh);
        EXPECT_EQ(fresh->placeID(), id);
    }
}

TEST_F(RouterTest, SearchIsNoPartOfThePlaceAndAnnouncesItsChange) {
    int announced = 0;
    auto subscription = router.subscribeWillChange([&] { ++announced; });
    router.setSearch("gaps");
    pass();
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(router.currentPlace(), MosaqSettingsRouter::defaultPlace());
    EXPECT_TRUE(router.backHistory().empty());
}

// The queued commit outlasts the test's only owner of the router, so when the loop runs it, it has
// to cope with the router being gone.
TEST_F(RouterTest, ACommitQueuedForAGoneRouterDoesNothing) {
    auto doomed = MosaqSettingsRouter::make();
    doomed->setSection(Section::about);
    doomed.reset();
    EXPECT_NO_FATAL_FAILURE(pass());
}

}  // namespace
}  // namespace pellucor
