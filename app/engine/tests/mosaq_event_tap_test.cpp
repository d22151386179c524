/*
 * Checks which mouse events the tap swallows and what it delivers for them. Each posted event goes
 * through the tap, which asks the first callback for the window under the pointer when a gesture
 * could begin and hands began, moved and ended to the second. The order of events matters, since a
 * gesture stays open until its button is released, pressed again or the tap stops. Tests read the
 * result from what post() returns and from the recorded deliveries.
 */
#include "app/engine/mosaq_event_tap.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "platform/desktop/desktop.h"
#include "platform/desktop/mouse.h"

namespace pellucor {
namespace {

using Type = platform::DesktopEvent::Type;
constexpr unsigned controlOption = platform::DesktopEvent::controlFlag | platform::DesktopEvent::optionFlag;

class MosaqEventTapTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::Desktop::reset();
        // Events are posted with y going up and delivered with y going down, so with a height of
        // 900 a press at y 800 is reported at 100.
        platform::WindowList::reset().setFlipHeight(900);
        tap = MosaqEventTap::make(
            [this](TopLeftPoint p) -> std::optional<AnywhereHit> {
                // Stands in for the window search: left of x 500 there is always the same window,
                // number 7 of process 4242.
                if (p.x >= 500) return std::nullopt;  // the desktop
                return AnywhereHit{{4242, 7}, {0, 0, 500, 500}};
            },
            [this](const AnywhereDelivery& d) {
                // Held here and in kinds(), so a delivery made on another thread cannot change the
                // list while it is read.
                std::lock_guard lock(mutex);
                deliveries.push_back(d);
            });
        ASSERT_TRUE(tap->start());
    }
    void TearDown() override { tap->stop(); }

    // True means the event went on to the application below, false that the tap swallowed it.
    bool post(Type type, Point at, unsigned flags = controlOption) { return platform::Mouse::post(type, at, flags); }
    std::vector<AnywhereDelivery::Kind> kinds() {
        std::lock_guard lock(mutex);
        std::vector<AnywhereDelivery::Kind> out;
        for (const auto& d : deliveries)
            out.push_back(d.kind);
        return out;
    }

    std::shared_ptr<MosaqEventTap> tap;
    std::mutex mutex;
    std::vector<AnywhereDelivery> deliveries;
};

using K = AnywhereDelivery::Kind;

TEST_F(MosaqEventTapTest, SwallowsExactlyTheGestureAndPassesEverythingElse) {
    struct Case {
        Type type;
        Point at;
        unsigned flags;
        bool passes;
    };
    // One sequence, not separate cases: each row depends on the gesture state the rows before it
    // left. The fifth opens the gesture and the ninth ends it, so the last drag passes although it
    // differs little from the eighth.
    const Case cases[] = {
        {Type::leftMouseDown, {100, 800}, controlOption | platform::DesktopEvent::shiftFlag, true},  // extra key
        {Type::leftMouseUp, {100, 800}, 0, true},
        {Type::leftMouseDown, {600, 800}, controlOption, true},  // no window
        {Type::leftMouseUp, {600, 800}, 0, true},
        {Type::leftMouseDown, {100, 800}, controlOption, false},  // begins
        {Type::rightMouseDown, {100, 800}, controlOption, true},  // other button
        {Type::rightMouseUp, {100, 800}, 0, true},
        {Type::leftMouseDragged, {120, 780}, 0, false},  // modifiers let go: still the gesture
        {Type::leftMouseUp, {130, 770}, 0, false},
        {Type::leftMouseDragged, {130, 770}, 0, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(post(c.type, c.at, c.flags), c.passes) << static_cast<int>(c.type) << " at " << c.at.x;
    EXPECT_EQ(kinds(), (std::vector<K>{K::began, K::moved, K::ended}));
    std::lock_guard lock(mutex);
    EXPECT_EQ(deliveries[0].hit.key, (WindowKey{4242, 7}));
    EXPECT_EQ(deliveries[0].pointer, (TopLeftPoint{100, 100}));
    // The release was posted at y 770, and 900 - 770 = 130.
    EXPECT_EQ(deliveries[2].pointer, (TopLeftPoint{130, 130}));
}

TEST_F(MosaqEventTapTest, ABurstOfDragsQueuesOneMoveAndTheTakerGetsTheLatest) {
    post(Type::rightMouseDown, {100, 800});
    for (int i = 1; i <= 20; ++i)
        post(Type::rightMouseDragged, {100.0 + i, 800}, platform::DesktopEvent::commandFlag);
    // The first drag queues a delivery and the other 19 only replace the waiting move, so a slow
    // taker is not flooded.
    EXPECT_EQ(kinds(), (std::vector<K>{K::began, K::moved}));
    // Taking the move empties the slot, so a second take finds nothing and the next drag queues a
    // new delivery, the third in the list. The twentieth drag was at 100 + 20 = 120.
    auto latest = tap->takePendingMove();
    ASSERT_TRUE(latest);
    EXPECT_EQ(latest->pointer, (TopLeftPoint{120, 100}));
    EXPECT_EQ(latest->modifiers, KeyModifiers::command);
    EXPECT_FALSE(tap->takePendingMove());
    post(Type::rightMouseDragged, {130, 800});
    EXPECT_EQ(kinds().size(), 3u);
}

TEST_F(MosaqEventTapTest, StoppingEndsTheGestureAndASecondPressOfTheButtonEndsALostOne) {
    post(Type::leftMouseDown, {100, 800});
    // This press ends the old gesture and is swallowed, but opens no new one: the list shows began
    // and ended only. The press after it begins afresh.
    EXPECT_FALSE(post(Type::leftMouseDown, {100, 800}));  // the release was lost
    EXPECT_EQ(kinds(), (std::vector<K>{K::began, K::ended}));
    post(Type::leftMouseDown, {100, 800});
    tap->stop();
    EXPECT_FALSE(tap->isRunning());
    EXPECT_FALSE(tap->gate().isActive());
    // With the tap stopped the release passes, even though its press was swallowed.
    EXPECT_TRUE(post(Type::leftMouseUp, {100, 800}));
    ASSERT_TRUE(tap->start());
    EXPECT_FALSE(post(Type::leftMouseDown, {100, 800}));
}

TEST_F(MosaqEventTapTest, ATapTheSystemDisabledIsEnabledAgainAndOffSettingsPassAll) {
    // The next press is swallowed, which shows that the tap came back by itself after the notice.
    platform::EventTap::disableAll(platform::EventTap::Notice::disabledByTimeout);
    EXPECT_FALSE(post(Type::leftMouseDown, {100, 800}));
    post(Type::leftMouseUp, {100, 800});
    // The modifiers stay the usual ones, so it is the switch alone that lets the press through.
    tap->setSettings({false, AnywhereSettings::standardModifiers()});
    EXPECT_TRUE(post(Type::leftMouseDown, {100, 800}));
}

TEST_F(MosaqEventTapTest, StartIsRefusedWithoutThePermission) {
    // SetUp has already started the tap, so it is stopped first to make start() create one again.
    tap->stop();
    platform::EventTap::setCreationAllowed(false);
    EXPECT_FALSE(tap->start());
    EXPECT_FALSE(tap->isRunning());
    // Allowed again, the same object starts, so a refusal leaves nothing behind that blocks a
    // later try.
    platform::EventTap::setCreationAllowed(true);
    EXPECT_TRUE(tap->start());
}

}  // namespace
}  // namespace pellucor
