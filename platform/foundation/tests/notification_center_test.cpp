/*
 * Posts notifications and checks who hears them, in which order and on which thread. An observer
 * is matched by name and sender, where an empty name or a null object matches everything. A post
 * on the main loop's thread is delivered before post returns, while one from another thread waits
 * until the loop runs.
 */
#include "platform/foundation/notification_center.h"

#include "platform/foundation/virtual_main_loop.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace pellucor::platform {
namespace {

class NotificationCenterTest : public ::testing::Test {
  protected:
    VirtualMainLoop mainLoop;
    NotificationCenter center;
    std::vector<std::string> heard;
    // Only the addresses matter: they serve as sender identities, and the values are never read.
    int senderA = 0, senderB = 0;

    // The tag goes in front of the name heard, so one list shows both who was called and the
    // order. Dropping the returned token leaves the observer registered, as the order test relies
    // on.
    NotificationCenter::Token observe(std::string tag, std::string name, const void* object = nullptr) {
        return center.addObserver(std::move(name), object,
                                  [this, tag](const Notification& n) { heard.push_back(tag + ":" + n.name); });
    }
};

TEST_F(NotificationCenterTest, ObserversHearMatchingPostsInTheOrderTheyWereAdded) {
    observe("second-added-first", "didWake");
    observe("any-name", "");
    observe("from-a", "didWake", &senderA);
    observe("other", "didSleep");

    // Sender B reaches the two observers without a sender filter. The one bound to sender A stays
    // silent, and "other" waits for another name.
    center.post("didWake", &senderB);
    EXPECT_EQ(heard, (std::vector<std::string>{"second-added-first:didWake", "any-name:didWake"}));
    heard.clear();
    center.post("didWake", &senderA);
    EXPECT_EQ(heard, (std::vector<std::string>{"second-added-first:didWake", "any-name:didWake", "from-a:didWake"}));
}

TEST_F(NotificationCenterTest, RemovedObserversHearNothingEvenDuringADelivery) {
    // Declared ahead of the first observer, whose callback captures it by reference, and filled in
    // only after that observer is added. The first observer therefore runs first and removes the
    // later one before its turn in the same post.
    NotificationCenter::Token later;
    auto first = center.addObserver("tick", nullptr, [&](const Notification&) {
        heard.push_back("first");
        center.removeObserver(later);
    });
    later = observe("later", "tick");
    center.post("tick");
    EXPECT_EQ(heard, (std::vector<std::string>{"first"}));
    center.removeObserver(first);
    center.removeObserver(first);  // twice is harmless
    center.removeObserver({});
    center.post("tick");
    EXPECT_EQ(heard.size(), 1u);
    EXPECT_EQ(center.observerCount(), 0u);
}

TEST_F(NotificationCenterTest, UserInfoValuesAreReadByType) {
    struct RunningApp {
        int pid;
    };
    int pid = 0;
    bool wrongTypeIsNull = false, missingIsNull = false;
    center.addObserver("didActivate", nullptr, [&](const Notification& n) {
        if (auto* app = n.value<RunningApp>("application")) pid = app->pid;
        // A value stored under the key but asked for as another type gives null, just as an absent
        // key does.
        wrongTypeIsNull = n.value<std::string>("application") == nullptr;
        missingIsNull = n.value<int>("absent") == nullptr;
    });
    center.post("didActivate", nullptr, {{"application", RunningApp{42}}});
    EXPECT_EQ(pid, 42);
    EXPECT_TRUE(wrongTypeIsNull);
    EXPECT_TRUE(missingIsNull);
}

TEST_F(NotificationCenterTest, PostsFromOtherThreadsAreDeliveredOnTheMainLoop) {
    std::thread::id deliveredOn;
    center.addObserver("fromWorker", nullptr, [&](const Notification&) { deliveredOn = std::this_thread::get_id(); });
    std::thread worker([&] { center.post("fromWorker"); });
    worker.join();
    // A default thread id stands for no thread, so this shows the callback has not run at all yet.
    // The join before it makes the read free of a race.
    EXPECT_EQ(deliveredOn, std::thread::id());  // not inline on the worker
    mainLoop.drain();
    EXPECT_EQ(deliveredOn, std::this_thread::get_id());
}

TEST(NotificationCenterSharedTest, ApplicationAndWorkspaceCentresAreDistinct) {
    EXPECT_NE(&NotificationCenter::defaultCenter(), &NotificationCenter::workspaceCenter());
    EXPECT_EQ(&NotificationCenter::defaultCenter(), &NotificationCenter::defaultCenter());
}

}  // namespace
}  // namespace pellucor::platform
