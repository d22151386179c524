/*
 * Runs the animator against a simulated window and checks when it glides, when it writes at once
 * and how a glide ends. A test hands over a move, advances the virtual clock so that the display
 * link steps the glide, and reads the result from the window list. Writes are carried out by the
 * connection's thread, so the helpers settle the connection before they read anything. Two
 * counters tell the endings apart: reports counts the final writes and idles the times the
 * animator ran out of work.
 */
#include "app/engine/mosaq_animator.h"

#include "connection_fixture.h"
#include "layout/space_flip.h"

namespace pellucor {
namespace {

// Frames in the top-left space; the display is 1000 points high.
class MosaqAnimatorTest : public ConnectionFixture {
  protected:
    // The window opens at (100, 100, 500, 400) in the top-left space, which the flip turns into a
    // bottom-left y of 1000 - 100 - 400 = 500. The default start of move() is the same frame, so
    // the two must be changed together.
    void SetUp() override {
        ConnectionFixture::SetUp();
        window = open(notes, SpaceFlip(1000).bottomLeft(TopLeftRect(100, 100, 500, 400)));
        connection = connect(notes, [this](const WriteReport& r) {
            // The report may come in on the connection's thread while the test reads the list, so
            // both sides take the lock.
            std::lock_guard guard(reportsLock);
            reports.push_back(r);
        });
        animator = MosaqAnimator::make();
        animator->onIdle = [this] { ++idles; };
        // Forgets what was written while the window and connection were set up, so that writes()
        // holds only what the animator caused.
        notes->clearAccessibilityWrites();
    }

    // A test that starts from anywhere but the opening frame has to pass its own start.
    MosaqAnimator::Move move(TopLeftRect to, TopLeftRect from = TopLeftRect(100, 100, 500, 400)) {
        return {WindowKey{notes->processIdentifier(), std::uint32_t(window)}, connection, from, to, std::nullopt};
    }
    TopLeftRect placed() {
        settle(*connection);
        return SpaceFlip(1000).topLeft(list->window(window)->frame);
    }
    // Counts reports, not writes: the frames of a glide bring no report, only the write that ends
    // a move does. It therefore stays 0 in the middle of a glide.
    std::size_t finalWrites() {
        settle(*connection);
        std::lock_guard guard(reportsLock);
        return reports.size();
    }
    // Position writes the application received, each as its text.
    std::vector<std::string> writes(const std::string& attribute) {
        settle(*connection);
        std::vector<std::string> values;
        for (const auto& w : notes->accessibilityWrites())
            if (w.attribute == attribute) values.push_back(w.value);
        return values;
    }

    platform::WindowNumber window = 0;
    std::shared_ptr<AXAppConnection> connection;
    std::shared_ptr<MosaqAnimator> animator;
    std::mutex reportsLock;
    std::vector<WriteReport> reports;
    int idles = 0;
};

TEST_F(MosaqAnimatorTest, WithoutAnimationOrForASmallMoveTheWindowIsWrittenAtOnce) {
    animator->enabled = false;
    animator->animate(move(TopLeftRect(0, 25, 800, 975)));
    EXPECT_FALSE(animator->hasLink());
    EXPECT_TRUE(placed().equalTo(TopLeftRect(0, 25, 800, 975)));
    EXPECT_EQ(finalWrites(), 1u);

    animator->enabled = true;
    // The origin shifts by 2 points each way while the size changes by 200 and 75, and the move
    // still counts as small: a large change of size alone does not start a glide.
    animator->animate(move(TopLeftRect(2, 23, 600, 900), TopLeftRect(0, 25, 800, 975)));
    EXPECT_TRUE(animator->tracks().empty());
    EXPECT_FALSE(animator->isRunning());
    EXPECT_TRUE(placed().equalTo(TopLeftRect(2, 23, 600, 900)));
    // No glide was opened, so there was none to run out and the idle callback stays silent.
    EXPECT_EQ(idles, 0);
}

TEST_F(MosaqAnimatorTest, AGlideStepsOnTheLinkSettlesAndEndsWithOneFinalWrite) {
    // Shrinking: the smaller size goes with the first frame written.
    animator->animate(move(TopLeftRect(700, 25, 400, 300)));
    ASSERT_EQ(animator->tracks().size(), 1u);
    loop.advance(0.1);
    const TopLeftRect midway = placed();
    EXPECT_GT(midway.origin().x, 100);
    EXPECT_LT(midway.origin().x, 700);
    EXPECT_EQ(midway.size(), Size(400, 300));
    EXPECT_EQ(finalWrites(), 0u);
    // 600 points from rest settle in well under 0.4 s.
    loop.advance(0.3);
    EXPECT_TRUE(animator->tracks().empty());
    EXPECT_EQ(idles, 1);
    EXPECT_FALSE(animator->hasLink());
    EXPECT_TRUE(placed().equalTo(TopLeftRect(700, 25, 400, 300)));
    EXPECT_EQ(finalWrites(), 1u);
}

// The target is larger than the window both ways, the opposite of the test above: the position
// moves with the frames, but no size is written until the end.
TEST_F(MosaqAnimatorTest, AGrowingWindowKeepsItsSizeUntilTheFinalWrite) {
    animator->animate(move(TopLeftRect(700, 25, 800, 900)));
    loop.advance(0.1);
    EXPECT_EQ(placed().size(), Size(500, 400));
    EXPECT_TRUE(writes("AXSize").empty());
    loop.advance(0.5);
    EXPECT_TRUE(placed().equalTo(TopLeftRect(700, 25, 800, 900)));
}

TEST_F(MosaqAnimatorTest, ARetargetContinuesTheGlideAndDoesNotOutlastOneSecond) {
    animator->animate(move(TopLeftRect(900, 25, 500, 400)));
    loop.advance(0.2);
    // Keep sending it back and forth: the first move's second still ends it.
    for (int i = 0; i < 8; ++i) {
        // The time adds up to 0.2 + 8 × 0.1 = 1.0 s when the loop is done. A retarget that
        // restarted the clock would leave the glide open after the next step.
        animator->animate(move(TopLeftRect(i % 2 ? 900 : 50, 25, 500, 400)));
        loop.advance(0.1);
    }
    // The last retarget, 0.1 s ago, is far from settled; the first frame
    // past the second ends the glide anyway.
    loop.advance(0.1);
    EXPECT_TRUE(animator->tracks().empty());
    EXPECT_EQ(idles, 1);
    // The eight retargets replaced the target of one track, so they leave no final writes of their
    // own.
    EXPECT_EQ(finalWrites(), 1u);
}

TEST_F(MosaqAnimatorTest, AnInstantMoveDropsTheWindowsTrackSoItEndsThere) {
    animator->animate(move(TopLeftRect(900, 25, 500, 400)));
    loop.advance(0.05);
    animator->enabled = false;
    animator->animate(move(TopLeftRect(10, 30, 500, 400)));
    EXPECT_TRUE(animator->tracks().empty());
    // Leaves time for frames of the dropped glide; one that still ran would pull the window away
    // from (10, 30).
    loop.advance(0.5);
    EXPECT_TRUE(placed().equalTo(TopLeftRect(10, 30, 500, 400)));
}

TEST_F(MosaqAnimatorTest, FinishAllWritesTargetsAndStopWritesNothing) {
    auto second = open(notes, SpaceFlip(1000).bottomLeft(TopLeftRect(0, 0, 300, 300)));
    animator->animate(move(TopLeftRect(900, 25, 500, 400)));
    animator->animate({WindowKey{notes->processIdentifier(), std::uint32_t(second)}, connection,
                       TopLeftRect(0, 0, 300, 300), TopLeftRect(600, 600, 300, 300), std::nullopt});
    loop.advance(0.05);
    // Two open tracks give two final writes but a single idle call, made once nothing is left.
    animator->finishAll();
    EXPECT_EQ(idles, 1);
    EXPECT_EQ(finalWrites(), 2u);
    EXPECT_TRUE(placed().equalTo(TopLeftRect(900, 25, 500, 400)));

    // Finishing with nothing open calls nothing.
    animator->finishAll();
    EXPECT_EQ(idles, 1);

    animator->animate(move(TopLeftRect(100, 500, 500, 400), TopLeftRect(900, 25, 500, 400)));
    loop.advance(0.05);
    const TopLeftRect stopped = placed();
    // Stopping also reports idle, but leaves the window where the last frame put it: the count of
    // final writes stays at 2 and the later second changes nothing.
    animator->stop();
    EXPECT_EQ(idles, 2);
    loop.advance(1);
    EXPECT_TRUE(placed().equalTo(stopped));
    EXPECT_EQ(finalWrites(), 2u);
}

TEST_F(MosaqAnimatorTest, AFrameEarlierThanThePacedIntervalIsSkipped) {
    animator->animate(move(TopLeftRect(900, 25, 500, 400)));
    const double start = loop.elapsed();
    // Frame times are passed in by hand and the loop stands still, so the link adds no frames of
    // its own. The second frame comes 1/120 s after the first, half an interval, and writes
    // nothing; the third is a full 1/60 s after the first and does.
    animator->advance(start + 1.0 / 60);
    const auto written = writes("AXPosition").size();
    animator->advance(start + 1.0 / 60 + 1.0 / 120);
    EXPECT_EQ(writes("AXPosition").size(), written);
    animator->advance(start + 2.0 / 60);
    EXPECT_GT(writes("AXPosition").size(), written);
    animator->stop();
}

TEST_F(MosaqAnimatorTest, AGlideOfASlowApplicationIsPacedToItsWrites) {
    // Each call takes three frames of program time (as the default world's
    // Archive does): every batch of writes is over a frame's budget.
    notes->setAccessibilityBehaviour({.answerDelay = 0.05});
    loop.setSettle([this] { EXPECT_TRUE(connection->settle(std::chrono::seconds(10))); });
    animator->animate(move(TopLeftRect(900, 25, 500, 400)));
    int frames = 0;
    // The limit of 120 frames is two seconds of program time, so a glide that never ends fails the
    // check below and does not hang the test.
    while (animator->isRunning() && frames < 120) {
        loop.advance(1.0 / 60);
        ++frames;
    }
    EXPECT_FALSE(animator->isRunning());
    // Only every second frame is used: 60 / 2 gives the rate of 30.
    EXPECT_EQ(animator->pacing().divisor, 2);
    EXPECT_EQ(animator->pacing().rate(), 30);
    loop.advance(1);
    EXPECT_TRUE(placed().equalTo(TopLeftRect(900, 25, 500, 400)));
    EXPECT_EQ(finalWrites(), 1u);
    // The hook uses this fixture's connection, so it is taken out before the fixture goes.
    loop.setSettle(nullptr);
}

TEST_F(MosaqAnimatorTest, AGlideRunsAtTheDisplaysRateAndAtThirtyBelowThirtyOne) {
    struct Case {
        double displayRate;
        std::int64_t glideRate;
    };
    // A display that gives no rate at all glides at 30 too.
    for (auto [displayRate, glideRate] : {Case{0, 30}, Case{24, 30}, Case{120, 120}}) {
        SCOPED_TRACE(displayRate);
        // The display is replaced under the same number, so each case has one display with the
        // rate to be tried. Rates of 0 and 24 are raised to 30, while 120 is kept.
        world->disconnectDisplay(1);
        platform::DisplayConfig main(1, "Main", {0, 0, 1600, 1000}, {0, 0, 1600, 975});
        main.maximumFramesPerSecond = displayRate;
        world->connectDisplay(main);
        animator->animate(move(TopLeftRect(900, 25, 500, 400)));
        EXPECT_TRUE(animator->hasLink());
        EXPECT_EQ(animator->pacing().maximumRate, glideRate);
        EXPECT_EQ(animator->pacing().divisor, 1);
        // Ends the glide so that the next case starts with no track left from this one.
        animator->stop();
    }
}

}  // namespace
}  // namespace pellucor
