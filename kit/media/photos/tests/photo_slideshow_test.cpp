/*
 * Drives a slideshow through a simulated clock and event loop and checks the frames, history and
 * timers it keeps per session id. Each test puts files in a temporary folder, starts a session,
 * then runs the loop until no work is pending before it looks at the result. The choice of the
 * next photo comes from `pick`, so no test depends on chance. Tests that skip the settling do so
 * to look at the state before answers arrive or because the demo images need no loading.
 */
#include "kit/media/photos/photo_slideshow.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "kit/dev/activity/tests/activity_test_world.h"
#include "kit/media/photos/photo_folder.h"
#include "photo_test_folder.h"
#include "platform/foundation/security_scope.h"

namespace pellucor::kit {
namespace {

using Frame = PhotoSlideshow::Frame;

class PhotoSlideshowTest : public ::testing::Test {
  protected:
    // Runs the loop until nothing is pending. A failed ASSERT here returns from this helper alone,
    // so the test that called it still goes on.
    void settle() {
        ASSERT_TRUE(world.loop.runUntil([&] { return slideshow->pending() == 0; }));
    }
    void start(std::optional<PhotoSlideshow::Folder> folder, int minutes = 1, double pixels = 100) {
        slideshow->start(id, std::move(folder), minutes, pixels);
        settle();
    }
    PhotoSlideshow::Folder folder() const { return {photos.path(), std::nullopt}; }
    std::optional<Frame> frame(const platform::UUID& which) const {
        auto found = slideshow->frames->find(which);
        if (found == slideshow->frames->end()) return std::nullopt;
        return found->second;
    }
    std::optional<Frame> frame() const { return frame(id); }
    std::string shown() const { return std::filesystem::path(slideshow->currentURL(id).value_or("")).filename(); }
    // Each change after a minute.
    void change() {
        // Sixty seconds equals the one-minute interval `start` uses by default, so one call brings
        // one change.
        world.loop.advance(60);
        settle();
    }

    ActivityTestWorld world;
    std::shared_ptr<PellucorActivity> activity =
        PellucorActivity::make(platform::NotificationCenter::workspaceCenter(), *world.bus);
    std::size_t pick = 0;
    // Built after `activity`, which it takes by reference. The chooser reads `pick` at each call,
    // so a test can set it between changes, and the remainder keeps the index below `bound`.
    std::shared_ptr<PhotoSlideshow> slideshow =
        PhotoSlideshow::make(*activity, [this](std::size_t bound) { return pick % bound; });
    testing::PhotoTestFolder photos;
    platform::UUID id = platform::UUID::random();
};

TEST_F(PhotoSlideshowTest, AnyIntervalBelowTwoMinutesIsOne) {
    photos.png("a.png");
    for (int minutes : {0, 1, -5}) {
        start(folder(), minutes);
        EXPECT_EQ(slideshow->session(id)->minutes, 1) << minutes;
        EXPECT_EQ(*slideshow->session(id)->fireDate, platform::Date::now() + 60) << minutes;
    }
    // The earlier starts asked for 100 pixels; asking for 50 on the same session leaves it at 100.
    start(folder(), 30, 50);
    EXPECT_EQ(slideshow->session(id)->pixels, 100);
}

TEST_F(PhotoSlideshowTest, StartingAgainKeepsThePhotoAndItsCountdown) {
    photos.png("a.png");
    photos.png("b.png");
    start(folder(), 10);
    const auto first = frame()->current;
    world.loop.advance(120);
    start(folder(), 10);
    EXPECT_EQ(frame()->current, first);
    // Ten minutes are 600 seconds and 120 have passed, so 480 remain; a restarted countdown would
    // give 600.
    EXPECT_EQ(*slideshow->session(id)->fireDate, platform::Date::now() + 480);
    slideshow->stop(id);
    world.loop.advance(900);
    start(folder(), 10);
    EXPECT_EQ(frame()->current, first);
    // The 480 seconds left at the stop ran out during the 900 that followed. The overdue change
    // comes 4 seconds after the restart, neither at once nor after a full interval.
    EXPECT_EQ(*slideshow->session(id)->fireDate, platform::Date::now() + 4);
}

TEST_F(PhotoSlideshowTest, NoPhotoTwiceInARowExceptInAFolderOfOne) {
    photos.png("a.png");
    start(folder());
    const auto first = frame()->current;
    ASSERT_TRUE(first);
    change();
    EXPECT_EQ(shown(), "a.png");
    // The same file comes round again as a new photo with its own id, which is why the ids are
    // compared and not the names.
    EXPECT_NE(frame()->current->id, first->id);
    EXPECT_EQ(frame()->previous, first);

    photos.png("b.png");
    for (int i = 0; i < 6; ++i) {
        const std::string before = shown();
        // Six different picks over two files: whichever index the chooser returns, the photo on
        // screen must not be repeated.
        pick = static_cast<std::size_t>(i);
        change();
        EXPECT_NE(shown(), before);
    }
}

TEST_F(PhotoSlideshowTest, FourUndecodableFilesLeaveTheEmptyFrame) {
    for (int i = 0; i < 10; ++i)
        photos.corrupt("bad" + std::to_string(i) + ".png");
    start(folder());
    EXPECT_EQ(frame(), (Frame{std::nullopt, std::nullopt, true}));
    // Ten files less the four tried leave six. One start gives up after four failures, and the
    // rest stay available, so going forward is still possible.
    EXPECT_EQ(slideshow->session(id)->files.size(), 6u);
    EXPECT_TRUE(slideshow->canGoForward(id));
}

TEST_F(PhotoSlideshowTest, AnEmptyFolderAndNoFolder) {
    start(folder());
    EXPECT_EQ(frame(), (Frame{std::nullopt, std::nullopt, true}));
    EXPECT_FALSE(slideshow->canGoForward(id));
    start(std::nullopt);
    // Having no folder gives the default frame, which differs from the one for a folder without
    // photos, and there is nothing to arm a timer for.
    EXPECT_EQ(frame(), (Frame{}));
    EXPECT_FALSE(slideshow->session(id)->timerArmed);
    // Photos that appear later show from the next change on.
    start(folder());
    photos.png("late.png");
    change();
    EXPECT_EQ(shown(), "late.png");
}

TEST_F(PhotoSlideshowTest, APausedMacKeepsThePhotoForAnotherInterval) {
    photos.png("a.png");
    photos.png("b.png");
    start(folder());
    const std::string before = shown();
    world.world->setScreenLocked(true);
    activity->pause(PellucorActivity::Pause::locked);
    change();
    EXPECT_EQ(shown(), before);
    // The interval ran out during the pause, so the next change is set a full 60 seconds from now
    // and the photo stays.
    EXPECT_EQ(*slideshow->session(id)->fireDate, platform::Date::now() + 60);
    activity->resume(PellucorActivity::Pause::locked);
    change();
    EXPECT_NE(shown(), before);
}

TEST_F(PhotoSlideshowTest, TheHistoryHoldsThirtyAndIsWalkedBothWays) {
    for (char c = 'a'; c <= 'e'; ++c)
        photos.png(std::string(1, c) + ".png");
    start(folder());
    for (int i = 0; i < 34; ++i) {
        pick = static_cast<std::size_t>(i * 7);
        change();
    }
    auto state = *slideshow->session(id);
    // The first photo and 34 changes make 35 entries; the oldest five are dropped to keep 30, and
    // the position is the last index, 29.
    ASSERT_EQ(state.history.size(), 30u);
    EXPECT_EQ(state.position, 29);
    const auto history = state.history;

    slideshow->previous(id);
    settle();
    slideshow->previous(id);
    settle();
    // Two steps back from 29 land on 27, and one forward on 28. Walking leaves the history itself
    // as it was.
    EXPECT_EQ(slideshow->currentURL(id), history[27]);
    slideshow->next(id);
    settle();
    EXPECT_EQ(slideshow->currentURL(id), history[28]);
    EXPECT_EQ(slideshow->session(id)->history, history);
    // A change away from the end drops what came after the photo on screen.
    change();
    state = *slideshow->session(id);
    // From position 28 the entry at 29 is dropped and the new photo appended, which makes 30 again
    // with entry 28 kept.
    EXPECT_EQ(state.history.size(), 30u);
    EXPECT_EQ(state.history[28], history[28]);
    EXPECT_EQ(state.position, 29);

    for (int i = 0; i < 29; ++i) {
        slideshow->previous(id);
        settle();
    }
    EXPECT_EQ(slideshow->session(id)->position, 0);
    EXPECT_FALSE(slideshow->canGoBack(id));
    const auto fire = slideshow->session(id)->fireDate;
    // One second passes so that a countdown started afresh would show a different fire date. A
    // step back at the start must change neither the position nor the timer.
    world.loop.advance(1);
    slideshow->previous(id);
    settle();
    EXPECT_EQ(slideshow->session(id)->position, 0);
    EXPECT_EQ(slideshow->session(id)->fireDate, fire);
}

TEST_F(PhotoSlideshowTest, AnswersForAnEarlierFolderAreDropped) {
    photos.png("a.png");
    testing::PhotoTestFolder other;
    other.png("z.png");
    slideshow->start(id, folder(), 1, 100);
    slideshow->start(id, PhotoSlideshow::Folder{other.path(), std::nullopt}, 1, 100);
    // The loop has not run since the two starts, so neither folder has produced a frame yet.
    EXPECT_EQ(frame(), std::nullopt);
    settle();
    EXPECT_EQ(shown(), "z.png");
    // Had the first folder's answer been accepted, its photo would stand here as the previous one
    // and the history would hold two entries.
    EXPECT_EQ(frame()->previous, std::nullopt);
    EXPECT_EQ(slideshow->session(id)->history.size(), 1u);
}

TEST_F(PhotoSlideshowTest, AStoppedSessionStillStepsButArmsNoTimer) {
    photos.png("a.png");
    photos.png("b.png");
    start(folder());
    slideshow->stop(id);
    const std::string before = shown();
    slideshow->next(id);
    settle();
    EXPECT_NE(shown(), before);
    EXPECT_FALSE(slideshow->session(id)->timerArmed);
}

TEST_F(PhotoSlideshowTest, DemoSessionsStartOnSuccessiveImages) {
    std::vector<platform::ui::Image> images;
    // Each image is as wide as its number, so the width tells which one a session shows.
    for (int i = 1; i <= 3; ++i)
        images.push_back(platform::ui::Image::bitmap({double(i), double(i)}));
    slideshow->setDemo(images);
    const platform::UUID ids[] = {platform::UUID::random(), platform::UUID::random(), platform::UUID::random()};
    for (int i = 0; i < 3; ++i) {
        slideshow->start(ids[i], std::nullopt, 1, 100);
        EXPECT_EQ(frame(ids[i])->current->image.intrinsicSize.width, i + 1);
        EXPECT_EQ(slideshow->currentURL(ids[i]), std::nullopt);
    }
    EXPECT_TRUE(slideshow->canGoForward(platform::UUID()));
    EXPECT_FALSE(slideshow->canGoBack(ids[0]));
    slideshow->previous(ids[0]);
    // Going back from the first image wraps round to the third.
    EXPECT_EQ(frame(ids[0])->current->image.intrinsicSize.width, 3);
    slideshow->setDemo(std::vector<platform::ui::Image>{});
    EXPECT_EQ(frame(ids[0]), (Frame{}));
}

TEST_F(PhotoSlideshowTest, RemoveGivesTheFoldersAccessBackAndStopKeepsIt) {
    photos.png("a.png");
    // Taken as a baseline, because the count need not be zero when the test begins.
    const int open = platform::SecurityScope::openAccesses();
    start({{photos.path(), PhotoFolder::bookmark(photos.path())}});
    EXPECT_TRUE(slideshow->session(id)->holdsScope);
    change();
    // Still a single access after a change of photo: the session holds the one it opened and does
    // not add another.
    EXPECT_EQ(platform::SecurityScope::openAccesses(), open + 1);
    slideshow->stop(id);
    EXPECT_EQ(platform::SecurityScope::openAccesses(), open + 1);
    slideshow->remove(id);
    EXPECT_EQ(platform::SecurityScope::openAccesses(), open);
    EXPECT_EQ(frame(), std::nullopt);
}

}  // namespace
}  // namespace pellucor::kit
