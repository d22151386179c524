#pragma once

// The simulated desktop the engine's benchmarks run on: one display, Notes
// in front, a virtual main loop, and a folder for preferences that goes with
// the desk.

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/desktop/desktop.h"
#include "platform/desktop/window_list.h"
#include "platform/foundation/virtual_main_loop.h"

namespace pellucor::bench {

struct BenchDesk {
    BenchDesk() {
        char pattern[] = "/tmp/mosaq-bench-XXXXXX";
        folder = mkdtemp(pattern);
        auto& desktop = platform::Desktop::reset();
        list = &platform::WindowList::reset();
        desktop.setTrusted(true);
        desktop.connectDisplay(platform::DisplayConfig(1, "Main", {0, 0, 1600, 1000}, {0, 0, 1600, 975}));
        app = desktop.launchApplication("com.example.notes", "Notes");
        desktop.activate(app->processIdentifier());
    }
    ~BenchDesk() { std::filesystem::remove_all(folder); }
    BenchDesk(const BenchDesk&) = delete;
    BenchDesk& operator=(const BenchDesk&) = delete;

    // One of Notes' windows, in front of the others.
    std::uint32_t open(Rect frame) {
        platform::WindowInfo w;
        w.ownerPID = app->processIdentifier();
        w.ownerName = "Notes";
        w.frame = frame;
        auto number = std::uint32_t(list->add(w));
        list->orderFront(number);
        return number;
    }

    platform::VirtualMainLoop loop;
    std::string folder;
    platform::WindowList* list = nullptr;
    platform::RunningApplicationPtr app;
};

}  // namespace pellucor::bench
