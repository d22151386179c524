/*
 * Fills a simulated desktop with example applications and writes bundles for them into a folder.
 * Opening windows is driven by a table: for each row the loop finds or launches the application,
 * sets how it answers accessibility calls, builds a window from the row and adds it at the back.
 * Installing walks a separate table of identifiers and names, writing and then installing one
 * bundle per row. Neither function calls the other, so an identifier used in both tables has to be
 * kept the same by hand.
 */
#include "app/program/script/default_applications.h"

#include <functional>

#include "platform/desktop/application_bundle.h"
#include "platform/desktop/window_list.h"

namespace pellucor {

void openDefaultApplications(platform::Desktop& world) {
    using platform::WindowInfo;
    struct Opening {
        const char* bundleID;
        const char* name;
        const char* title;
        Rect frame;  // bottom-left space
        // Runs after the common fields are filled in, so a row can add to them or override them.
        std::function<void(WindowInfo&)> rules;
        platform::AccessibilityBehaviour behaviour;
    };
    const Opening openings[] = {
        {"com.example.preview",
         "Preview",
         "Harbour.png",
         {1700, 300, 900, 700},
         [](WindowInfo& w) { w.minimumSize = Size(480, 360); }},
        {"com.example.terminal",
         "Terminal",
         "shell \u2014 80\u00D724",
         {2300, 600, 570, 384},
         [](WindowInfo& w) {
             // Whole cells of 7 by 16 points from its minimum.
             w.minimumSize = Size(157, 96);
             // The opening frame of 570 by 384 already lies on this grid: 157 + 59 × 7 wide and 96
             // + 18 × 16 high. Change the frame, minimum and step together.
             w.sizeStep = Size(7, 16);
         }},
        // Each call takes three frames of program time: its glides are paced.
        {"com.example.archive", "Archive", "Backups", {2900, 200, 700, 500}, [](WindowInfo&) {}, {.answerDelay = 0.05}},
        {"com.example.metronome",
         "Metronome",
         "Metronome",
         {1200, 80, 260, 320},
         [](WindowInfo& w) { w.sizeSettable = false; }},
        {"com.example.notes",
         "Notes",
         "Colours",
         {1160, 560, 220, 300},
         [](WindowInfo& w) {
             w.subrole = "AXFloatingWindow";
             w.level = platform::WindowLevel::floating;
             w.hasShadow = true;
             w.hidesOnDeactivate = true;
         }},
    };
    auto& windows = platform::WindowList::current();
    for (const auto& o : openings) {
        auto app = world.applicationWithBundleIdentifier(o.bundleID);
        // An application found under its identifier is reused, but a window is added regardless,
        // so calling this twice gives each application two.
        if (!app) app = world.launchApplication(o.bundleID, o.name);
        // Rows that give no behaviour pass a default one, which is set on a reused application
        // too.
        app->setAccessibilityBehaviour(o.behaviour);
        WindowInfo window;
        window.ownerPID = app->processIdentifier();
        window.ownerName = o.name;
        window.title = o.title;
        window.frame = o.frame;
        o.rules(window);
        // Each window goes behind those added before it, so the table reads from front to back
        // among windows of one level.
        windows.orderBack(windows.add(window));
    }
}

bool installDefaultBundles(platform::Desktop& world, const std::string& folder) {
    static const std::pair<const char*, const char*> applications[] = {
        {"com.example.mail", "Mail"},       {"com.example.notes", "Notes"},
        {"com.example.browser", "Browser"}, {"com.example.clipper", "Clipper"},
        {"com.example.preview", "Preview"}, {"com.example.terminal", "Terminal"},
        {"com.example.archive", "Archive"}, {"com.example.metronome", "Metronome"},
    };
    bool all = true;
    for (const auto& [identifier, name] : applications) {
        const std::string path = folder + "/" + name + ".app";
        platform::PropertyDictionary info{
            {"CFBundleIdentifier", platform::PropertyValue(std::string(identifier))},
            {"CFBundleName", platform::PropertyValue(std::string(name))},
            {"CFBundleShortVersionString", platform::PropertyValue(std::string("1.0"))},
            {"CFBundleIconFile", platform::PropertyValue(std::string("AppIcon"))},
        };
        // `all` stands last so that an earlier failure does not stop later bundles from being
        // written. Within one row a failed write does skip the install.
        all = platform::writeApplicationBundle(path, info, {"AppIcon.icns"}) &&
              platform::installApplicationBundle(world, path).has_value() && all;
    }
    return all;
}

}  // namespace pellucor
