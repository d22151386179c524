/*
 * Checks the text form of a session state, then sends states between two notification centres that
 * share a bus in a temporary folder. Both roles act on the one Desktop of this process, so the
 * test runs them in turn: first broadcasting its changes, then following a state posted by hand.
 */
#include "platform/desktop/session_broadcast.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/desktop/desktop.h"
#include "platform/desktop/workspace.h"
#include "platform/foundation/virtual_main_loop.h"

namespace pellucor::platform {
namespace {

TEST(SessionStateTest, TextRoundTrip) {
    const SessionState state{true, false, true};
    EXPECT_EQ(state.text(), "asleep=1 screensAsleep=0 active=1");
    EXPECT_EQ(SessionState::fromText(state.text()), state);
    // A missing field and a value that is not a digit each give no state, rather than a partly
    // filled one.
    EXPECT_FALSE(SessionState::fromText("asleep=1 active=1"));
    EXPECT_FALSE(SessionState::fromText("asleep=x screensAsleep=0 active=1"));
}

TEST(SessionBroadcastTest, AFollowerTakesTheBroadcastersSession) {
    VirtualMainLoop loop;
    char pattern[] = "/tmp/session-broadcast-XXXXXX";
    const std::string folder = ::mkdtemp(pattern);
    {
        // Two centres on one bus stand for two processes.
        DistributedNotificationCenter speaker(folder + "/bus"), listener(folder + "/bus");
        Desktop& world = Desktop::reset();
        std::vector<SessionState> heard;
        auto token = listener.addObserver(kSessionStateNotification, std::nullopt, [&](const auto& post) {
            heard.push_back(*SessionState::fromText(*post.object));
        });
        auto broadcast = SessionBroadcast::broadcast(speaker);
        world.setSystemAsleep(true);
        world.setScreensAsleep(true);
        world.setScreensAsleep(false);
        // One post for each of the three setter calls; the last carries asleep on, screens awake
        // again and the session still active.
        ASSERT_TRUE(loop.runUntil([&] { return heard.size() == 3; }));
        EXPECT_EQ(heard.back(), (SessionState{true, false, true}));
        // The broadcaster has to end before following starts, since a followed state changes the
        // same Desktop it reports on.
        listener.removeObserver(token);
        broadcast.reset();

        // The follower's own desktop then posts what it applied.
        world.setSystemAsleep(false);
        auto follower = SessionBroadcast::follow(listener);
        int sleeps = 0;
        auto observer = NotificationCenter::workspaceCenter().addObserver(NSWorkspaceWillSleepNotification, nullptr,
                                                                          [&](const auto&) { ++sleeps; });
        // The desktop was just set awake, so asleep=1 is a real transition and gives one
        // will-sleep notice.
        speaker.post(kSessionStateNotification, SessionState{true, false, false}.text());
        ASSERT_TRUE(loop.runUntil([&] { return sleeps == 1 && !world.sessionActive(); }));
        EXPECT_TRUE(world.systemAsleep());
        NotificationCenter::workspaceCenter().removeObserver(observer);
    }
    // Runs after the inner block has destroyed both centres, whose bus lies in this folder.
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace pellucor::platform
