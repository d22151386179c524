/*
 * Checks how window writes queued on a connection are merged, sent and reported. Steps of a glide
 * carry a position and get no report; a final write carries a target and the frame before it, and
 * ends in a report or in a dropped-final notice. Merging is tested directly as a function of two
 * writes. The rest runs on the connection's thread against simulated windows, with the thread held
 * where writes must gather, and looks at results only after that thread has settled or been
 * joined. The last tests follow the enhanced interface flag, which is off during writes.
 */
#include <mutex>
#include <vector>

#include "app/engine/ax_app_connection.h"
#include "app/engine/pending_write.h"
#include "connection_fixture.h"

namespace pellucor {
namespace {

using platform::AccessibilityWrite;

// The fields are, in order, position, size, final target, frame before, fit and a flag that is
// true for steps and false for final writes.
PendingWrite step(TopLeftPoint p, std::optional<Size> s = std::nullopt) { return {p, s, {}, {}, {}, true}; }
PendingWrite finalWrite(TopLeftRect to, TopLeftRect before, std::optional<FinalFit> fit = std::nullopt) {
    return {{}, {}, to, before, fit, false};
}

TEST(PendingWriteTest, MergesKeepOnlyTheLatestOfEachPart) {
    const TopLeftRect before(0, 0, 100, 100);
    const FinalFit fit{{0, 0, 500, 500}, 8, SpaceFlip(1000)};
    struct Case {
        const char* name;
        std::optional<PendingWrite> pending;
        PendingWrite incoming;
        PendingWrite expected;
        bool droppedFinal;
    };
    // A step with both a size and a frame before shows that the two survive a later step that has
    // neither.
    PendingWrite sized = step({1, 1}, Size(50, 50));
    sized.before = before;
    // In the last case the final {9, 9, 90, 90} meets a step to (3, 4): the result is a step to
    // (3, 4) that still carries the size 90 × 90 and the frame before. The final's origin and fit
    // are lost, and droppedFinal is true because its report will not come. When a final replaces a
    // step, the frame before comes from the final instead.
    const Case cases[] = {
        {"first write", std::nullopt, step({1, 2}), step({1, 2}), false},
        {"two steps", step({1, 2}), step({3, 4}), step({3, 4}), false},
        {"a size stays under a later position",
         sized,
         step({5, 6}),
         {TopLeftPoint(5, 6), Size(50, 50), {}, before, {}, true},
         false},
        {"a final replaces steps", sized, finalWrite({9, 9, 90, 90}, {1, 1, 1, 1}),
         finalWrite({9, 9, 90, 90}, {1, 1, 1, 1}), false},
        {"a step over a final keeps only the final's size",
         finalWrite({9, 9, 90, 90}, before, fit),
         step({3, 4}),
         {TopLeftPoint(3, 4), Size(90, 90), {}, before, {}, true},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto merged = PendingWrite::merged(c.pending, c.incoming);
        EXPECT_EQ(merged.entry, c.expected);
        EXPECT_EQ(merged.droppedFinal, c.droppedFinal);
    }
}

// Collects reports and dropped finals under a mutex, as the callbacks can run on the connection's
// thread. The tests read both lists without the lock, so they must first settle, release or join.
// Both callbacks capture the fixture, whose TearDown joins the thread before these members are
// destroyed.
class CoalescedWritesTest : public ConnectionFixture {
  protected:
    void SetUp() override {
        ConnectionFixture::SetUp();
        window = open(notes, {100, 500, 400, 300});  // top-left (100, 200)
        connection = connect(notes, [this](const WriteReport& r) {
            std::lock_guard guard(mutex);
            reports.push_back(r);
        });
        connection->setOnFinalDropped([this](const WindowKey& key) {
            std::lock_guard guard(mutex);
            droppedFinals.push_back(key);
        });
    }

    // Holds the connection's thread until `release`, so writes gather.
    void hold() {
        // A promise gives out its future only once, so a test can hold the thread only once.
        ASSERT_TRUE(connection->perform([opened = gate.get_future().share()] { opened.wait(); }));
    }
    // Settling after the gate opens makes sure the gathered writes have been sent before the test
    // looks.
    void release() {
        gate.set_value();
        settle(*connection);
    }

    std::vector<AccessibilityWrite> windowWrites() {
        std::vector<AccessibilityWrite> out;
        // Writes with window number 0 are left out, so only those addressed to a window are
        // compared.
        for (auto& w : notes->accessibilityWrites())
            if (w.window != 0) out.push_back(w);
        return out;
    }
    Rect frame() { return list->window(window)->frame; }
    std::uint32_t id() const { return std::uint32_t(window); }

    platform::WindowNumber window = 0;
    std::shared_ptr<AXAppConnection> connection;
    std::promise<void> gate;
    std::mutex mutex;
    std::vector<WriteReport> reports;
    std::vector<WindowKey> droppedFinals;
};

TEST_F(CoalescedWritesTest, AHundredStepsBecomeOneBatchThatSendsTheLatestPosition) {
    hold();
    for (int i = 1; i <= 100; ++i)
        connection->enqueue(id(), step({100.0 + i, 200}));
    release();
    // The last step has x = 100 + 100 = 200, and it is the only one sent. In bottom-left space its
    // top of 200 becomes 1000 − 200 − 300 = 500.
    EXPECT_EQ(windowWrites(), (std::vector<AccessibilityWrite>{{id(), "AXPosition", "200,200"}}));
    EXPECT_EQ(frame(), Rect(200, 500, 400, 300));
    EXPECT_TRUE(reports.empty());
    // One drain only: nothing was queued behind it.
    std::lock_guard guard(connection->writeLock());
    // Taking the cost also clears it, so the second take reads 0 unless another batch ran. A very
    // quick batch may itself cost 0, hence the loose first check.
    EXPECT_GE(connection->takeRecentBatchCost(), 0);
    EXPECT_EQ(connection->takeRecentBatchCost(), 0);
}

TEST_F(CoalescedWritesTest, AFinalWriteReadsBackAndReportsWhatTheApplicationTook) {
    list->withWindow(window, [](platform::WindowInfo& w) {
        w.minimumSize = Size(300, 250);
        w.sizeStep = Size(10, 10);
    });
    connection->enqueue(id(), finalWrite({0, 25, 455, 240}, {100, 200, 400, 300}));
    settle(*connection);
    ASSERT_EQ(reports.size(), 1u);
    const WriteReport& r = reports[0];
    EXPECT_EQ(r.pid, notes->processIdentifier());
    EXPECT_EQ(r.windowID, id());
    EXPECT_EQ(r.asked, TopLeftRect(0, 25, 455, 240));
    // The width of 455 drops to 450 by the step of 10, and the height of 240 is raised to the
    // minimum of 250. The window did respond, so the difference from what was asked does not cause
    // a second round of writes.
    EXPECT_EQ(r.got, TopLeftRect(0, 25, 450, 250));
    EXPECT_FALSE(r.fitted);
    EXPECT_EQ(r.error, 0);
    EXPECT_FALSE(r.refetched);
    EXPECT_EQ(windowWrites().size(), 3u);  // size, position, size
}

TEST_F(CoalescedWritesTest, AWriteThatDidNotTakeIsRepeatedOnAFreshElement) {
    // Without this read there would be no cached element to go stale, and the write would find the
    // new window at once.
    ASSERT_TRUE(one(*connection, id()));  // caches the element
    list->recreate(window);               // which is now stale
    connection->enqueue(id(), finalWrite({0, 25, 500, 400}, {100, 200, 400, 300}));
    settle(*connection);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].refetched);
    EXPECT_EQ(reports[0].got, TopLeftRect(0, 25, 500, 400));
    EXPECT_EQ(frame(), Rect(0, 575, 500, 400));
}

TEST_F(CoalescedWritesTest, AWindowMadeAgainMidGlideTakesTheRestOfItsStepsAndItsFinalWrite) {
    connection->enqueue(id(), step({150, 200}));
    settle(*connection);  // the element is cached
    list->recreate(window);
    connection->enqueue(id(), step({200, 200}));
    settle(*connection);
    // Steps are not reported, so only the frame shows that this one reached the window made again.
    EXPECT_EQ(frame(), Rect(200, 500, 400, 300));
    list->recreate(window);
    connection->enqueue(id(), finalWrite({300, 25, 400, 300}, {100, 200, 400, 300}));
    settle(*connection);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].got, TopLeftRect(300, 25, 400, 300));
    EXPECT_TRUE(reports[0].refetched);
    EXPECT_FALSE(reports[0].gone);
    EXPECT_EQ(frame(), Rect(300, 675, 400, 300));
}

TEST_F(CoalescedWritesTest, AWindowThatWentAwayDuringTheMoveIsReportedGone) {
    connection->enqueue(id(), step({150, 200}));
    settle(*connection);
    list->remove(window);
    connection->enqueue(id(), step({200, 200}));  // finds nothing, and says nothing
    settle(*connection);
    EXPECT_TRUE(reports.empty());
    connection->enqueue(id(), finalWrite({300, 25, 400, 300}, {100, 200, 400, 300}));
    settle(*connection);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].gone);
    // The report still comes, so the caller is not left waiting, but it has no frame to give. This
    // window had been written to before; a number that was never found ends as a dropped final
    // instead, as a later test shows with 999.
    EXPECT_FALSE(reports[0].got);
    EXPECT_EQ(reports[0].asked, TopLeftRect(300, 25, 400, 300));
    EXPECT_TRUE(droppedFinals.empty());
}

TEST_F(CoalescedWritesTest, AWindowThatMovesItselfIsSearchedForButNotWrittenTwice) {
    // It lands 3 points right and 2 down of every position it is given.
    list->withWindow(window, [](platform::WindowInfo& w) {
        w.writeRule = platform::WindowInfo::WriteRule::nudges;
        w.nudge = {3, 2};
    });
    connection->enqueue(id(), finalWrite({300, 25, 400, 300}, {100, 200, 400, 300}));
    settle(*connection);
    ASSERT_EQ(reports.size(), 1u);
    // 300 + 3 and 25 + 2: the window's own nudge is reported as it stands, and a second round
    // would only be nudged again.
    EXPECT_EQ(reports[0].got, TopLeftRect(303, 27, 400, 300));
    EXPECT_FALSE(reports[0].refetched);
    EXPECT_EQ(windowWrites().size(), 3u);  // size, position, size: once
}

TEST_F(CoalescedWritesTest, NoSearchWhenTheTargetIsWithinTwoPointsOfBefore) {
    list->withWindow(window, [](platform::WindowInfo& w) { w.writeRule = platform::WindowInfo::WriteRule::refuses; });
    // The target is just 2 points from the frame before, so a window that stays put is not taken
    // for a stale element, and the report simply gives its old place.
    connection->enqueue(id(), finalWrite({102, 200, 400, 300}, {100, 200, 400, 300}));
    connection->enqueue(999, finalWrite({0, 0, 10, 10}, {1, 1, 1, 1}));  // no such window: no report
    settle(*connection);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_FALSE(reports[0].refetched);
    EXPECT_EQ(reports[0].got, TopLeftRect(100, 200, 400, 300));
    // Only the unknown window's final counts as dropped; the refusing window had its report.
    EXPECT_EQ(droppedFinals, (std::vector<WindowKey>{{notes->processIdentifier(), 999}}));
}

TEST_F(CoalescedWritesTest, AWindowLargerThanAskedIsCentredAndKeptInsideItsBounds) {
    // Bounds in the bottom-left space: the whole screen but 100 points at the left.
    const FinalFit fit{{100, 0, 1500, 975}, 8, SpaceFlip(1000)};
    struct Case {
        double minimumWidth;
        std::optional<TopLeftRect> fitted;
    };
    // 3 points wider than asked: centred (rounded away from zero); 2 wider: left alone.
    for (auto [minimumWidth, fitted] : {Case{403, TopLeftRect(298, 25, 403, 300)}, Case{402, std::nullopt}}) {
        SCOPED_TRACE(minimumWidth);
        // The report count is checked on each pass, so those of the previous one have to go first.
        reports.clear();
        list->withWindow(window, [m = minimumWidth](platform::WindowInfo& w) { w.minimumSize = Size(m, 100); });
        connection->enqueue(id(), finalWrite({300, 25, 400, 300}, {100, 200, 400, 300}, fit));
        settle(*connection);
        ASSERT_EQ(reports.size(), 1u);
        // Centring 403 in the asked 400 shifts the window by −1.5, which rounds to −2, so 300
        // becomes 298.
        EXPECT_EQ(reports[0].fitted, fitted);
        if (fitted) {
            EXPECT_EQ(reports[0].got, fitted);
        }
    }
    // Pushed inside the bounds where centring would leave them.
    reports.clear();
    list->withWindow(window, [](platform::WindowInfo& w) { w.minimumSize = Size(600, 100); });
    connection->enqueue(id(), finalWrite({50, 25, 400, 300}, {300, 25, 403, 300}, fit));
    settle(*connection);
    ASSERT_EQ(reports.size(), 1u);
    // Centring 600 over the asked 400 would put the left edge at 50 − 100 = −50; the bounds begin
    // at 100, so it is moved there.
    EXPECT_EQ(reports[0].fitted, TopLeftRect(100, 25, 600, 300));
}

TEST_F(CoalescedWritesTest, AStepOverAPendingFinalLosesItsOriginAndSaysNoReportWillCome) {
    hold();
    connection->enqueue(id(), finalWrite({0, 25, 500, 400}, {100, 200, 400, 300}));
    connection->enqueue(id(), step({10, 30}));
    release();
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(droppedFinals, (std::vector<WindowKey>{{notes->processIdentifier(), id()}}));
    // The size comes from the final and the position from the step, sent as one write each.
    EXPECT_EQ(windowWrites(),
              (std::vector<AccessibilityWrite>{{id(), "AXSize", "500,400"}, {id(), "AXPosition", "10,30"}}));
}

TEST_F(CoalescedWritesTest, CloseDropsPendingWritesAndSaysSoForFinals) {
    hold();
    connection->enqueue(id(), finalWrite({0, 25, 500, 400}, {100, 200, 400, 300}));
    connection->close();
    // Here release cannot be used: it settles the connection, and a closed connection refuses the
    // block that settling waits for.
    gate.set_value();
    connection->join();
    EXPECT_TRUE(windowWrites().empty());
    EXPECT_EQ(droppedFinals.size(), 1u);
}

class EnhancedInterfaceTest : public CoalescedWritesTest {
  protected:
    // The flag is optional and read without a check, so a test has to set the behaviour before
    // asking for it.
    bool flag(const platform::RunningApplicationPtr& app) {
        return *app->accessibilityBehaviour().enhancedUserInterface;
    }
};

TEST_F(EnhancedInterfaceTest, OffWhileWritingAndBackHalfASecondAfterTheLastBatch) {
    notes->setAccessibilityBehaviour({.enhancedUserInterface = true});
    // The first batch would give the flag back at 0.5 seconds. The second, at 0.3, moves that to
    // 0.8, so the flag is still off at 0.6 and on again after the last 0.2.
    connection->enqueue(id(), step({1, 1}));
    settle(*connection);
    EXPECT_FALSE(flag(notes));
    loop.advance(0.3);
    connection->enqueue(id(), step({2, 2}));  // pushes the restore back
    settle(*connection);
    loop.advance(0.3);
    settle(*connection);
    EXPECT_FALSE(flag(notes));
    loop.advance(0.2);
    settle(*connection);
    EXPECT_TRUE(flag(notes));
    // A drain with nothing to write leaves it alone.
    notes->clearAccessibilityWrites();
    // Draining is done through perform so that it runs on the connection's own thread. The raw
    // pointer is enough, as the fixture keeps the connection alive.
    ASSERT_TRUE(connection->perform([c = connection.get()] { c->drain(); }));
    settle(*connection);
    EXPECT_TRUE(notes->accessibilityWrites().empty());
}

TEST_F(EnhancedInterfaceTest, ClosingGivesItBackAtOnceButBrowsersKeepItOff) {
    notes->setAccessibilityBehaviour({.enhancedUserInterface = true});
    connection->enqueue(id(), step({1, 1}));
    settle(*connection);
    connection->close();
    connection->join();
    // The virtual clock has not moved since the write, so it was closing that gave the flag back,
    // not the timer.
    EXPECT_TRUE(flag(notes));

    auto browser = world->launchApplication("com.google.Chrome", "Chrome");
    auto tab = open(browser, {0, 0, 300, 300});
    browser->setAccessibilityBehaviour({.enhancedUserInterface = true});
    auto browsing = connect(browser);
    EXPECT_FALSE(browsing->restoresEnhancedUI());
    browsing->enqueue(std::uint32_t(tab), step({1, 1}));
    settle(*browsing);
    // The same half second that restores the flag for other applications passes here without
    // effect.
    loop.advance(0.5);
    settle(*browsing);
    EXPECT_FALSE(flag(browser));
    // Fixes the length of the list, so adding or removing an entry means changing this number too.
    EXPECT_EQ(AXAppConnection::keepEnhancedUIOff().size(), 12u);
}

}  // namespace
}  // namespace pellucor
