#pragma once

// A fresh simulated desktop with one display, the standard defaults in a
// scratch home (made once per test binary, removed at exit) and a virtual
// main loop.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "kit/menubar/menu_bar_icon.h"
#include "platform/desktop/alert.h"
#include "platform/desktop/desktop.h"
#include "platform/desktop/desktop_notifications.h"
#include "platform/desktop/operating_system.h"
#include "platform/foundation/distributed_notification_center.h"
#include "platform/foundation/user_defaults.h"
#include "platform/foundation/virtual_main_loop.h"

namespace pellucor::testing {

inline const std::string& scratchHome() {
    // Kept past the static destructors: the exit handler still reads it.
    static const std::string* home = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "menubar-home-XXXXXX").string();
        auto* made = new std::string(mkdtemp(pattern.data()) ? pattern : std::string());
        setenv("HOME", made->c_str(), 1);
        // The user's bus too, so no other process hears these tests.
        setenv("XDG_RUNTIME_DIR", (*made + "/run").c_str(), 1);
        std::atexit([] {
            if (!scratchHome().empty()) std::filesystem::remove_all(scratchHome());
        });
        return made;
    }();
    return *home;
}

class MenuBarWorld : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::useDistributedNotificationCenter(&bus());
        world = &platform::Desktop::reset();
        world->connectDisplay(platform::DisplayConfig(1, "Built-in", {0, 0, 1512, 982}, {0, 0, 1512, 950}, true));
        platform::WindowList::reset();
        platform::UserDefaults::standard().remove(MenuBarIcon::visibilityKey);
    }
    void TearDown() override {
        platform::OperatingSystem::setVersion({15, 0, 0});
        platform::useDistributedNotificationCenter(nullptr);
    }

    void post(platform::DesktopEvent::Type type, Point at, unsigned flags = 0) {
        platform::DesktopEvent event;
        event.type = type;
        event.location = at;
        event.modifierFlags = flags;
        platform::WindowList::current().post(event);
    }
    void click(Point at) {
        post(platform::DesktopEvent::Type::leftMouseDown, at);
        post(platform::DesktopEvent::Type::leftMouseUp, at);
    }
    void moveMouse(Point at) { post(platform::DesktopEvent::Type::mouseMoved, at); }

    platform::VirtualMainLoop loop;
    // One for the binary: the core controller keeps the centre it started with.
    static platform::DistributedNotificationCenter& bus() {
        static auto* centre = new platform::DistributedNotificationCenter(scratchHome() + "/bus");
        return *centre;
    }
    platform::Desktop* world = nullptr;
};

}  // namespace pellucor::testing
