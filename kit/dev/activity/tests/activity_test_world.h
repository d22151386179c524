#pragma once

// A fresh simulated desktop with a bus of its own on a temporary folder, and
// the main loop on a virtual clock.

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/desktop/desktop.h"
#include "platform/desktop/desktop_notifications.h"
#include "platform/foundation/distributed_notification_center.h"
#include "platform/foundation/virtual_main_loop.h"

namespace pellucor::kit {

struct ActivityTestWorld {
    ActivityTestWorld() {
        char pattern[] = "/tmp/pellucor-activity-XXXXXX";
        folder = ::mkdtemp(pattern);
        world = &platform::Desktop::reset();
        bus = std::make_unique<platform::DistributedNotificationCenter>(folder + "/bus");
        platform::useDistributedNotificationCenter(bus.get());
    }
    ~ActivityTestWorld() {
        platform::useDistributedNotificationCenter(nullptr);
        bus.reset();
        std::filesystem::remove_all(folder);
    }
    // Waits until every distributed post made so far has been delivered.
    void deliver() {
        bool back = false;
        auto token = bus->addObserver("test.marker", std::nullopt, [&](const auto&) { back = true; });
        bus->post("test.marker");
        loop.runUntil([&] { return back; });
        bus->removeObserver(token);
    }

    platform::VirtualMainLoop loop;
    std::string folder;
    platform::Desktop* world = nullptr;
    std::unique_ptr<platform::DistributedNotificationCenter> bus;
};

}  // namespace pellucor::kit
