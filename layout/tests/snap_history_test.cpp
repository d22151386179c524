#include "layout/snap_history.h"

#include <gtest/gtest.h>

namespace pellucor {
namespace {

using A = WindowAction;
constexpr SnapHistory::WindowNumber kWindow = 7;

TEST(SnapHistoryTest, MatchesWithinOnePointInclusive) {
    const Rect r(100, 100, 600, 400);
    EXPECT_TRUE(SnapHistory::matches(r, Rect(101, 99, 601, 399)));
    EXPECT_FALSE(SnapHistory::matches(r, Rect(101.01, 100, 600, 400)));
    EXPECT_FALSE(SnapHistory::matches(r, Rect(100, 100, 600, 401.5)));
}

TEST(SnapHistoryTest, PrepareKeepsAMatchingRecordAndDropsAStaleOne) {
    SnapHistory history;
    const Rect before(100, 100, 600, 400);
    const Rect half(0, 0, 720, 875);
    EXPECT_EQ(history.prepare(kWindow, before, true), std::nullopt);
    history.record(kWindow, A::leftHalf, std::nullopt, half);

    EXPECT_EQ(history.prepare(kWindow, Rect(1, 0, 720, 875), true)->action, A::leftHalf);
    EXPECT_EQ(history.restoreRect(kWindow), before);

    EXPECT_EQ(history.prepare(kWindow, Rect(1.01, 0, 720, 875), true), std::nullopt);
    EXPECT_TRUE(history.lastActions().empty());
    // Moved by hand: the new frame is what a later restore goes back to.
    EXPECT_EQ(history.restoreRect(kWindow), Rect(1.01, 0, 720, 875));
}

TEST(SnapHistoryTest, PrepareWithoutRememberLeavesTheRestoreRect) {
    SnapHistory history;
    EXPECT_EQ(history.prepare(kWindow, Rect(5, 5, 10, 10), false), std::nullopt);
    EXPECT_EQ(history.restoreRect(kWindow), std::nullopt);
    // A still-snapped window that has no restore rectangle gets its snapped frame.
    history.record(kWindow, A::maximize, std::nullopt, Rect(0, 0, 100, 100));
    EXPECT_TRUE(history.prepare(kWindow, Rect(0, 0, 100, 100), true));
    EXPECT_EQ(history.restoreRect(kWindow), Rect(0, 0, 100, 100));
}

// One press as the engine makes it: prepare with the current frame, snap,
// record, and the window lands where it was sent.
struct Presser {
    SnapHistory history;
    Rect frame;

    SnapRecord press(A action, std::optional<SubAction> sub, const Rect& target) {
        history.prepare(kWindow, frame, true);
        frame = target;
        return history.record(kWindow, action, sub, target);
    }
};

TEST(SnapHistoryTest, CountsConsecutivePressesOfOneAction) {
    Presser p{{}, Rect(100, 100, 600, 400)};
    EXPECT_EQ(p.press(A::leftHalf, std::nullopt, Rect(0, 0, 720, 875)).count, 1);
    EXPECT_EQ(p.press(A::leftHalf, std::nullopt, Rect(0, 0, 960, 875)).count, 2);
    EXPECT_EQ(p.press(A::leftHalf, std::nullopt, Rect(0, 0, 480, 875)).count, 3);
    EXPECT_EQ(p.press(A::rightHalf, std::nullopt, Rect(720, 0, 720, 875)).count, 1);
    EXPECT_EQ(p.press(A::leftHalf, std::nullopt, Rect(0, 0, 720, 875)).count, 1);
    // The sub-action is not compared.
    EXPECT_EQ(p.press(A::firstThird, SubAction::leftThird, Rect(0, 0, 480, 875)).count, 1);
    EXPECT_EQ(p.press(A::firstThird, SubAction::centerVerticalThird, Rect(480, 0, 480, 875)).count, 2);
    // Moved by hand between presses: back to 1.
    p.frame = Rect(300, 300, 480, 875);
    EXPECT_EQ(p.press(A::firstThird, SubAction::leftThird, Rect(0, 0, 480, 875)).count, 1);
}

TEST(SnapHistoryTest, RestoreRectSurvivesARunOfSnaps) {
    Presser p{{}, Rect(100, 100, 600, 400)};
    p.press(A::leftHalf, std::nullopt, Rect(0, 0, 720, 875));
    p.press(A::rightHalf, std::nullopt, Rect(720, 0, 720, 875));
    p.press(A::leftHalf, std::nullopt, Rect(0, 0, 720, 875));
    EXPECT_EQ(p.history.restoreRect(kWindow), Rect(100, 100, 600, 400));
}

TEST(SnapHistoryTest, SettledForgetAndForgetLastAction) {
    SnapHistory history;
    history.settled(kWindow, Rect(1, 1, 1, 1));  // nothing to settle
    EXPECT_TRUE(history.lastActions().empty());

    history.prepare(kWindow, Rect(100, 100, 600, 400), true);
    history.record(kWindow, A::leftHalf, std::nullopt, Rect(0, 0, 720, 875));
    // The app kept a minimum width: the record follows where the window really is.
    history.settled(kWindow, Rect(0, 0, 800, 875));
    EXPECT_TRUE(history.prepare(kWindow, Rect(0, 0, 800, 875), true));

    history.forgetLastAction(kWindow);
    EXPECT_TRUE(history.lastActions().empty());
    EXPECT_EQ(history.restoreRect(kWindow), Rect(100, 100, 600, 400));
    history.forget(kWindow);
    EXPECT_EQ(history.restoreRect(kWindow), std::nullopt);
}

TEST(SnapHistoryTest, DragBegan) {
    SnapHistory history;
    // Never snapped: the start frame becomes the restore rectangle.
    EXPECT_EQ(history.dragBegan(kWindow, Rect(100, 100, 600, 400), std::nullopt, Rect(120, 100, 600, 400)),
              std::nullopt);
    EXPECT_EQ(history.restoreRect(kWindow), Rect(100, 100, 600, 400));

    // Snapped, then dragged away by the title bar: the old size comes back.
    history.record(kWindow, A::leftHalf, std::nullopt, Rect(0, 0, 720, 875));
    EXPECT_EQ(history.dragBegan(kWindow, Rect(0.5, 0, 720, 875), Point(50, 860), Rect(20, 0, 720, 875)),
              Rect(20, 475, 600, 400));
    EXPECT_TRUE(history.lastActions().empty());
    EXPECT_EQ(history.restoreRect(kWindow), Rect(100, 100, 600, 400));
}

TEST(SnapHistoryTest, UnsnappedStaysUnderThePointer) {
    const Rect dragged(100, 100, 800, 600);
    const Size size(400, 300);
    EXPECT_EQ(SnapHistory::unsnapped(Point(300, 650), dragged, size), Rect(100, 400, 400, 300));
    EXPECT_EQ(SnapHistory::unsnapped(Point(800, 650), dragged, size), Rect(500, 400, 400, 300));
    EXPECT_EQ(SnapHistory::unsnapped(Point(90, 650), dragged, size), Rect(-110, 400, 400, 300));
    EXPECT_EQ(SnapHistory::unsnapped(std::nullopt, dragged, size), Rect(100, 400, 400, 300));
    // Edges count as inside.
    EXPECT_EQ(SnapHistory::unsnapped(Point(500, 700), dragged, size), Rect(100, 400, 400, 300));
}

}  // namespace
}  // namespace pellucor
