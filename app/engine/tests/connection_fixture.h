#pragma once

// A simulated desktop with one display 1000 points high and an application
// whose windows a connection reaches, plus ways to wait on the connection's
// thread for real.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <optional>

#include "app/engine/ax_app_connection.h"
#include "platform/desktop/desktop.h"
#include "platform/desktop/window_list.h"
#include "platform/foundation/virtual_main_loop.h"

namespace pellucor {

class ConnectionFixture : public ::testing::Test {
  protected:
    // Calls that time out do so after this much real time.
    static constexpr double timeout = 0.05;

    void SetUp() override {
        world = &platform::Desktop::reset();
        list = &platform::WindowList::reset();
        world->connectDisplay(platform::DisplayConfig(1, "Main", {0, 0, 1600, 1000}, {0, 0, 1600, 975}));
        notes = world->launchApplication("com.example.notes", "Notes");
    }

    // Threads end before the next test resets the world and this clock goes.
    void TearDown() override {
        for (auto& c : connections) {
            c->close();
            c->join();
        }
        connections.clear();
    }

    platform::WindowNumber open(const platform::RunningApplicationPtr& app, Rect frame, std::string title = "w") {
        platform::WindowInfo w;
        w.ownerPID = app->processIdentifier();
        w.ownerName = app->localizedName().value_or("");
        w.title = std::move(title);
        w.frame = frame;
        auto n = list->add(w);
        list->orderFront(n);
        return n;
    }

    std::shared_ptr<AXAppConnection> connect(const platform::RunningApplicationPtr& app,
                                             AXAppConnection::OnWrite onWrite = nullptr) {
        auto c = AXAppConnection::make(app->processIdentifier(), app->bundleIdentifier(),
                                       app->localizedName().value_or(""), std::move(onWrite), timeout);
        EXPECT_TRUE(c && c->start());
        if (c) connections.push_back(c);
        return c;
    }

    // Waits until what was handed to the connection so far has run, and the
    // timers that were due by then have fired.
    static void settle(AXAppConnection& c) {
        for (int pass = 0; pass < 2; ++pass) {
            std::promise<void> done;
            auto ran = done.get_future();
            ASSERT_TRUE(c.perform([&] { done.set_value(); }));
            ASSERT_EQ(ran.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        }
    }

    template <class T, class Request>
    static T await(Request request) {
        std::promise<T> answer;
        auto future = answer.get_future();
        EXPECT_TRUE(request([&](const T& value) { answer.set_value(value); }));
        EXPECT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        return future.get();
    }

    static std::optional<WindowSnapshot> focused(AXAppConnection& c) {
        return await<std::optional<WindowSnapshot>>([&](auto done) { return c.readFocusedWindow(done); });
    }
    static std::optional<WindowSnapshot> one(AXAppConnection& c, std::uint32_t id) {
        return await<std::optional<WindowSnapshot>>([&](auto done) { return c.readWindow(id, done); });
    }
    static AppScan scan(AXAppConnection& c) {
        return await<AppScan>([&](auto done) { return c.scan(done); });
    }

    platform::VirtualMainLoop loop;
    platform::Desktop* world = nullptr;
    platform::WindowList* list = nullptr;
    platform::RunningApplicationPtr notes;
    std::vector<std::shared_ptr<AXAppConnection>> connections;
};

}  // namespace pellucor
