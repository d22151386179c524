/*
 * Exercises Published, which stores a value and announces it, and Subject, which only passes
 * values on. Subscribing to a Published delivers the current value at once and then each set,
 * while a Subject's subscriber hears only what is sent after it joined. The returned Subscription
 * keeps delivery going, and the tests end it by leaving its scope, by cancel() and by assigning
 * over it.
 */
#include "platform/foundation/published.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pellucor::platform {
namespace {

TEST(PublishedTest, SubscriberHearsCurrentValueThenEachChangeUntilReleased) {
    Published<int> count(3);
    std::vector<int> heard;
    {
        auto token = count.subscribe([&](int v) { heard.push_back(v); });
        count.set(4);
        count = 4;  // every set is published, equal or not
        EXPECT_EQ(heard, (std::vector<int>{3, 4, 4}));
    }
    count.set(5);
    EXPECT_EQ(heard, (std::vector<int>{3, 4, 4}));
    EXPECT_EQ(count.value(), 5);
}

TEST(PublishedTest, WillChangeComesBeforeTheNewValueIsStored) {
    Published<std::string> name("old");
    std::vector<std::string> seen;
    // Reads the value from inside the notice, which must still find "old". Unlike subscribe, this
    // subscription reports nothing when made, so "did:old" comes first in the log.
    auto will = name.subscribeWillChange([&] { seen.push_back("will:" + name.value()); });
    auto did = name.subscribe([&](const std::string& v) { seen.push_back("did:" + v); });
    name.set("new");
    EXPECT_EQ(seen, (std::vector<std::string>{"did:old", "will:old", "did:new"}));
}

TEST(PublishedTest, CancellingDuringDeliveryStopsLaterCalls) {
    Published<int> value(0);
    std::vector<std::string> calls;
    // Declared before the first subscription so that its block can reach it. During set(1) the
    // first block cancels this token before its turn comes, so the second block hears neither 1
    // nor 2.
    Subscription second;
    auto first = value.subscribe([&](int v) {
        calls.push_back("first " + std::to_string(v));
        if (v == 1) second.cancel();
    });
    second = value.subscribe([&](int v) { calls.push_back("second " + std::to_string(v)); });
    value.set(1);
    value.set(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"first 0", "second 0", "first 1", "first 2"}));
    EXPECT_FALSE(second.isActive());
}

TEST(PublishedTest, TokenOutlivingThePublisherIsHarmless) {
    Subscription token;
    {
        Published<int> shortLived(1);
        // Moves the token out of the scope, so the publisher is gone by the time cancel() is
        // called.
        token = shortLived.subscribe([](int) {});
    }
    token.cancel();
    EXPECT_FALSE(token.isActive());
}

TEST(SubjectTest, SendsEveryValueOnlyToCurrentSubscribers) {
    Subject<bool> changed;
    changed.send(true);  // nobody listens yet
    std::vector<bool> a, b;
    auto ta = changed.subscribe([&](bool v) { a.push_back(v); });
    changed.send(false);
    auto tb = changed.subscribe([&](bool v) { b.push_back(v); });
    changed.send(false);
    // Assigning an empty token releases the old one, so the last value reaches only b.
    ta = Subscription();
    changed.send(true);
    EXPECT_EQ(a, (std::vector<bool>{false, false}));
    EXPECT_EQ(b, (std::vector<bool>{false, true}));
    EXPECT_EQ(changed.subscriberCount(), 1u);
}

}  // namespace
}  // namespace pellucor::platform
