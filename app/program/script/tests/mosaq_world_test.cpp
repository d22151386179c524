// The program's simulated world: displays that come, go and come back,
// applications that quit or are renamed, and the least display the windows
// need.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <tuple>
#include <vector>

#include "mosaq_program_test_base.h"
#include "platform/geometry/geometry.h"

namespace pellucor {
namespace {

// The world's displays take the sizes the script gives, its applications
// can be renamed and recreate their windows, and a gone display's windows
// move onto the main one, inside its visible frame.
TEST_F(MosaqProgramTest, TheWorldTakesDisplaySizesNamesAndRecreations) {
    std::ofstream(folder + "/world.mosaq")
        << "connect \"Big Display\" 5120x2880\nwait 0.3\nstate\nwindows\n"
           "rename-app Mail \"Mailbox Organiser\"\nopen settings apps/com.example.mail\n"
           "recreate Terminal\n"
           "disconnect \"Studio Display\"\nwindows\nsave layout After\nquit\n";
    auto lines = runArguments("--built-in 1024x640 world.mosaq");
    EXPECT_EQ(status, 0);
    auto starting = [&](const std::string& prefix) {
        return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    };
    // Visible frames are the frames less the menu bar.
    EXPECT_EQ(starting("    \"Built-in Retina Display\" 0,0 1024\u00D7640, visible 0,0 1024\u00D7602, main, built in"),
              1);
    EXPECT_EQ(starting("    \"Studio Display\" 1024,0 2560\u00D71440, visible 1024,0 2560\u00D71415 ("), 1);
    EXPECT_EQ(starting("    \"Big Display\" 3584,0 5120\u00D72880, visible 3584,0 5120\u00D72855 ("), 1);
    // The windows stand in the smaller built-in display's room, and the
    // Studio Display's on it as before.
    const auto before = indexOf(lines, "> windows");
    const auto after = indexOf(lines, "> windows", before + 1);
    ASSERT_LT(after, lines.size());
    const std::vector<std::string> first(lines.begin() + static_cast<std::ptrdiff_t>(before) + 1,
                                         lines.begin() + static_cast<std::ptrdiff_t>(after));
    for (const char* line :
         {"  Mail \"Inbox\" 80,42 760\u00D7560", "  Notes \"Shopping list\" 504,140 520\u00D7460",
          "  Metronome \"Metronome\" 764,80 260\u00D7320", "  Notes \"Colours\" 804,302 220\u00D7300, hidden",
          "  Preview \"Harbour.png\" 1212,300 900\u00D7700",
          "  Terminal \"shell \u2014 80\u00D724\" 1812,600 570\u00D7384"})
        EXPECT_EQ(count(first, line), 1u) << line;
    EXPECT_EQ(count(lines, "Terminal closed and reopened 1 window"), 1u);
    // The bundle is renamed too: the Apps page reads its name from there.
    const auto opened = indexOf(lines, "> open settings apps/com.example.mail");
    ASSERT_LT(opened + 1, lines.size());
    EXPECT_EQ(lines[opened + 1].rfind("settings: Apps \u203A Mailbox Organiser (apps/com.example.mail)", 0), 0u)
        << lines[opened + 1];
    // Renamed, Mail's window is listed under its new name; the Studio
    // Display's windows stand on the built-in one, each where it stood from
    // the top-left corner as far as the room allows.
    for (const char* line :
         {"  Mailbox Organiser \"Inbox\" 80,42 760\u00D7560", "  Preview \"Harbour.png\" 124,0 900\u00D7602",
          "  Terminal \"shell \u2014 80\u00D724\" 454,0 570\u00D7384", "  Archive \"Backups\" 324,0 700\u00D7500"})
        EXPECT_EQ(
            count(std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(after), lines.end()), line), 1u)
            << line;
    EXPECT_EQ(count(lines, "layout After: 6 windows on Built-in Retina Display"), 1u);
}

// The windows the first `windows` lists, one line each.
std::vector<std::string> listedWindows(const std::vector<std::string>& lines) {
    auto line = std::find(lines.begin(), lines.end(), "windows, front to back:");
    std::vector<std::string> windows;
    while (line != lines.end() && ++line != lines.end() && line->rfind("  ", 0) == 0)
        windows.push_back(*line);
    return windows;
}

// A display unplugged while a window glides toward it (or while the main
// display goes, taking the top-left space with it), while the size picker
// is open on it or while a drag shows a snap area on it: every window ends
// on a display that is still there, the one on its way where a window
// resting on the gone display is gathered.
TEST_F(MosaqProgramTest, NoWindowIsLeftOnADisplayThatWent) {
    const Rect builtIn(0, 0, 1512, 982), studio(1512, 0, 2560, 1440);
    struct Case {
        std::string script;
        std::vector<Rect> left;
        const char* moved;
    };
    const std::string welcomed = "welcome finish\nwait 1\n";
    const std::string unplugged = "disconnect \"Studio Display\"\n";
    const Case cases[] = {
        {welcomed + "front Preview\nwait 0.3\npress ctrl+opt+return\nwait 0.05\n" + unplugged,
         {builtIn},
         "  Preview \"Harbour.png\" 0,0 1512\u00D7944"},
        {welcomed + "front Preview\nwait 0.3\npress ctrl+opt+left\nwait 0.05\ndisconnect \"Built-in Retina Display\"\n",
         {studio},
         "  Preview \"Harbour.png\" 1512,0 1280\u00D71415"},
        {"connect Big 5120x2880\n" + welcomed +
             "front Preview\nwait 0.3\npress ctrl+opt+cmd+right\nwait 0.05\ndisconnect Big\n",
         {builtIn, studio},
         "  Preview \"Harbour.png\" 612,0 900\u00D7700"},
        {welcomed + "front Preview\nwait 0.3\npress ctrl+opt+space\nwait 0.5\n" + unplugged + "wait 1\nkey return\n",
         {builtIn},
         "  Preview \"Harbour.png\" 188,0 900\u00D7700"},
        {welcomed + "mouse down 150,810\nmouse move 250,900\nmouse move 2000,1439\nwait 0.3\n" + unplugged +
             "wait 0.5\nmouse up\n",
         {builtIn},
         "  Mail \"Inbox\" 418,384 760\u00D7560"},
    };
    const std::regex listed(R"(  .* (-?[0-9.]+),(-?[0-9.]+) ([0-9.]+))"
                            "\u00D7"
                            R"(([0-9.]+)(, .*)?)");
    for (const Case& c : cases) {
        auto lines = run(c.script + "wait 1\nwindows\nquit\n");
        EXPECT_EQ(status, 0);
        if (c.moved) {
            EXPECT_EQ(count(lines, c.moved), 1u) << c.script;
        }
        const auto windows = listedWindows(lines);
        EXPECT_EQ(windows.size(), 7u) << c.script;
        for (const auto& window : windows) {
            std::smatch m;
            ASSERT_TRUE(std::regex_match(window, m, listed)) << window;
            const Rect frame(std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4]));
            EXPECT_TRUE(std::any_of(c.left.begin(), c.left.end(), [&](const Rect& d) { return d.contains(frame); }))
                << window << "\n"
                << c.script;
        }
    }
}

// Gestures whose pointer or display goes where no display is: a move or
// resize from anywhere across an unplug, drags with the pointer above,
// below and beside every display, top-edge resizes of the world's windows
// and ours, every edge of ours and a menu of ours across an unplug, and
// the panel across an unplug. Every titled window is left with a part of
// its title bar on a display and below that display's menu bar; the panel
// closes with its menu bar and opens under the new one; a menu closes with
// its display, and no stored setting changes.
TEST_F(MosaqProgramTest, NoGestureLeavesATitleBarOffTheDisplaysOrAboveItsMenuBar) {
    struct Display {
        Rect frame;
        double menuBarBottom;
    };
    const Display builtIn{{0, 0, 1512, 982}, 944}, studio{{1512, 0, 2560, 1440}, 1415};
    struct Case {
        std::string script;
        std::vector<Display> left;
        const char* moved;
        std::size_t panels = 0;
        // Launch defaults the run starts with.
        std::string defaults;
    };
    const std::string welcomed = "welcome finish\nwait 1\nfront Preview\n";
    const std::string unplugged = "wait 0.1\ndisconnect \"Studio Display\"\nwait 0.3\n";
    const std::string settings = "open settings list/general\n";
    std::vector<Case> cases = {
        {welcomed + "mouse down 2500,900 right with ctrl+opt\nmouse move 2550,950\nmouse move 2600,1000\n" + unplugged +
             "mouse move 2610,1010\nwait 0.1\nmouse up\n",
         {builtIn},
         "  Preview \"Harbour.png\" 188,0 1000\u00D7800"},
        {welcomed + "mouse down 2000,600 with ctrl+opt\nmouse move 2050,650\nmouse move 2100,700\n" + unplugged +
             "mouse move 2110,710\nwait 0.1\nmouse up\n",
         {builtIn},
         "  Preview \"Harbour.png\" 288,0 900\u00D7700"},
        {"welcome\nwait 1\ndrag 756,810 to 756,3000\n",
         {builtIn, studio},
         "  Pellucor Mosaq \"Welcome to Pellucor Mosaq\" 476,331.5 560\u00D7612.5"},
        {settings + "drag 700,815 to 700,2000\n",
         {builtIn, studio},
         "  Pellucor Mosaq \"Pellucor Mosaq Settings\" 346,244 820\u00D7700"},
        {"front Mail\ndrag 400,500 to 400,3000 with ctrl+opt\n",
         {builtIn, studio},
         "  Mail \"Inbox\" 0,0 1512\u00D7944"},
        {"front Mail\ndrag 400,500 to 400,-3000 with ctrl+opt\n",
         {builtIn, studio},
         "  Mail \"Inbox\" 0,0 504\u00D7944"},
        {"front Mail\nmouse down 300,810\nmouse move 200,700\nmouse move -5000,500\nmouse up\n",
         {builtIn, studio},
         "  Mail \"Inbox\" 0,0 756\u00D7944"},
        {"front Mail\npress ctrl+opt+left\nwait 1\ndrag 300,920 to 9000,920\n",
         {builtIn, studio},
         "  Mail \"Inbox\" 2792,0 1280\u00D71415"},
        // Unsnapped to its old size away from the pointer, then dropped off
        // the snap areas by the skip key; where the unsnap lands depends on
        // when Mail takes it, so only its title bar is checked.
        {"front Mail\npress ctrl+opt+left\nwait 1\ndrag 300,920 to 9000,920 with shift\n",
         {builtIn, studio},
         nullptr,
         0,
         "-mosaq.snapAreas.skipKey shift"},
        {"front Mail\ndrag 400,819 to 400,1100\n", {builtIn, studio}, "  Mail \"Inbox\" 80,260 760\u00D7684"},
        {"front Mail\nmouse down 200,700 right with ctrl+opt\nmouse move 150,3000\nwait 0.1\nmouse up\n",
         {builtIn, studio},
         "  Mail \"Inbox\" 30,260 810\u00D7684"},
        {settings + "drag 700,821 to 700,1000\n",
         {builtIn, studio},
         "  Pellucor Mosaq \"Pellucor Mosaq Settings\" 346,122 820\u00D7822"},
        {"click menubar\nwait 0.5\ndisconnect \"Built-in Retina Display\"\nwait 1\nconnect \"Built-in Retina "
         "Display\"\nwait 1\n",
         {builtIn, studio},
         "  Mail \"Inbox\" 1592,731 760\u00D7560"},
        {"click menubar\nwait 0.5\ndisconnect \"Built-in Retina Display\"\nwait 1\nclick menubar\nwait 0.5\n",
         {studio},
         "  Mail \"Inbox\" 1592,731 760\u00D7560",
         1},
        // A pop-up menu of ours open on a display that goes closes (the
        // windows are listed before the keys), and the keys after it choose
        // nothing.
        {"welcome finish\nwait 1\nopen settings snapAreas/landscape-top\nwait 0.6\ndrag 700,815 to 2500,1300\n"
         "wait 0.5\nclick 2868,856\nwait 0.5\ndisconnect \"Studio Display\"\nwait 2\nwindows all\nkey down\nkey down\n"
         "key return\nwait 0.5\n",
         {builtIn},
         nullptr},
        {"welcome finish\nwait 1\nopen settings snapAreas/landscape-top\nwait 0.6\nclick 1068,371\nwait 0.5\n"
         "disconnect \"Built-in Retina Display\"\nwait 2\nwindows all\nkey down\nkey return\nwait 0.5\n",
         {studio},
         nullptr},
    };
    // Every edge and corner of our settings window, pulled outward, and its
    // title bar, across an unplug of its display (moved onto the Studio
    // Display first) and of the main display: the window stays where the
    // window server gathered it.
    struct Grip {
        const char* edge;
        int x, y, dx, dy;
    };
    const Grip onStudio[] = {
        {"top", 2500, 1306, 0, 1},          {"bottom", 2500, 610, 0, -1},       {"left", 2147, 900, -1, 0},
        {"right", 2965, 900, 1, 0},         {"top left", 2147, 1306, -1, 1},    {"top right", 2965, 1306, 1, 1},
        {"bottom left", 2147, 610, -1, -1}, {"bottom right", 2965, 610, 1, -1}, {"title bar", 2500, 1300, 1, -1}};
    const std::string movedToStudio =
        "welcome finish\nwait 1\n" + settings + "wait 0.6\ndrag 700,815 to 2500,1300\nwait 0.5\n";
    const std::string onBuiltIn = "welcome finish\nwait 1\n" + settings + "wait 0.6\n";
    for (const Grip& g : onStudio) {
        // The same grip on the built-in display, where the window opens.
        const Grip builtInGrip{g.edge, g.x - 1800, g.y - 485, g.dx, g.dy};
        for (const auto& [grip, start, display, left] :
             {std::tuple{g, movedToStudio, "Studio Display", builtIn},
              std::tuple{builtInGrip, onBuiltIn, "Built-in Retina Display", studio}}) {
            auto at = [&](int step) {
                return std::to_string(grip.x + grip.dx * 30 * step) + "," +
                       std::to_string(grip.y + grip.dy * 30 * step);
            };
            cases.push_back({start + "mouse down " + at(0) + "\nmouse move " + at(1) + "\ndisconnect \"" + display +
                                 "\"\nwait 0.3\nmouse move " + at(3) + "\nmouse up\n",
                             {left},
                             nullptr});
        }
    }
    const std::regex listed(R"(  (.*) \"(.*)\" (-?[0-9.]+),(-?[0-9.]+) ([0-9.]+))"
                            "\u00D7"
                            R"(([0-9.]+)(, .*)?)");
    for (const Case& c : cases) {
        // Each case in a home of its own: the welcome's progress and the
        // settings window's frame are kept there.
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.path().filename() != "run") std::filesystem::remove_all(entry.path());
        std::ofstream(folder + "/script.mosaq") << c.script + "wait 1\nwindows all\nquit\n";
        auto lines = runArguments(c.defaults + " script.mosaq");
        EXPECT_EQ(status, 0);
        if (c.moved) {
            EXPECT_EQ(count(lines, c.moved), 1u) << c.script;
        }
        std::size_t panels = 0;
        for (const auto& window : listedWindows(lines)) {
            std::smatch m;
            ASSERT_TRUE(std::regex_match(window, m, listed)) << window;
            if (m[7].matched) continue;  // hidden or minimised
            const Rect frame(std::stod(m[3]), std::stod(m[4]), std::stod(m[5]), std::stod(m[6]));
            // The panel has no title bar: it hangs from the menu bar of a display left.
            if (m[1] == "Pellucor Mosaq" && m[2] == "") {
                ++panels;
                EXPECT_TRUE(std::any_of(c.left.begin(), c.left.end(),
                                        [&](const Display& d) {
                                            return d.frame.containsInclusive({frame.midX(), frame.maxY()});
                                        }))
                    << window << "\n"
                    << c.script;
                continue;
            }
            // Ours stay wholly where the window server gathered them.
            if (m[1] == "Pellucor Mosaq") {
                EXPECT_TRUE(std::any_of(c.left.begin(), c.left.end(),
                                        [&](const Display& d) { return d.frame.contains(frame); }))
                    << window << "\n"
                    << c.script;
            }
            const Rect titleBar(frame.minX(), frame.maxY() - 28, frame.width(), 28);
            EXPECT_TRUE(std::any_of(c.left.begin(), c.left.end(),
                                    [&](const Display& d) {
                                        const Rect common = d.frame.intersection(titleBar);
                                        return !common.isNull() && common.width() > 0 &&
                                               frame.maxY() <= d.menuBarBottom;
                                    }))
                << window << "\n"
                << c.script;
        }
        EXPECT_EQ(panels, c.panels) << c.script;
        std::ifstream stored(folder + "/Library/Preferences/app.ostermere.mosaq.plist", std::ios::binary);
        const std::string preferences{std::istreambuf_iterator<char>(stored), {}};
        EXPECT_EQ(preferences.find("mosaq.snapAreas"), std::string::npos) << c.script;
    }
}

// A display connected again takes its old place where that is free, else
// goes right of the displays connected, at the size it comes back with
// (written as sizes print too).
TEST_F(MosaqProgramTest, AReturningDisplayTakesItsOldPlaceOnlyWhereItIsFree) {
    auto lines =
        run("connect A\ndisconnect A\nconnect C\nconnect A\nconnect D 1000\u00D71000\ndisconnect D\nconnect D\n"
            "disconnect \"Studio Display\"\nconnect \"Studio Display\" 3000x1440\nwait 0.3\nstate\nquit\n");
    EXPECT_EQ(status, 0);
    std::vector<std::string> displays;
    for (const auto& line : lines)
        if (line.rfind("    \"", 0) == 0) displays.push_back(line.substr(0, line.find(", visible")));
    EXPECT_EQ(displays, (std::vector<std::string>{"    \"Built-in Retina Display\" 0,0 1512\u00D7982",
                                                  "    \"C\" 4072,0 1920\u00D71080", "    \"A\" 5992,0 1920\u00D71080",
                                                  "    \"D\" 7912,0 1000\u00D71000",
                                                  "    \"Studio Display\" 8912,0 3000\u00D71440"}));
}

TEST_F(MosaqProgramTest, AQuitApplicationsWindowsLeaveTheList) {
    auto lines = run("quit-app Mail\nwait 0.5\nwindows\nquit\n");
    EXPECT_EQ(status, 0);
    const auto windows = listedWindows(lines);
    EXPECT_EQ(windows.size(), 6u);
    for (const auto& window : windows)
        EXPECT_EQ(window.find("Mail"), std::string::npos) << window;
}

// A new name another running application has, or a blank one, is refused;
// what shows the front application reads its new name at once.
TEST_F(MosaqProgramTest, ARenameTakesNoOtherApplicationsNameNorABlankOne) {
    auto lines =
        run("front Mail\nwait 0.3\nrename-app Mail Preview\nrename-app Mail PREVIEW\nrename-app Notes \" \t \"\n"
            "rename-app Mail MAIL\nrename-app Mail Post\nstate\nquit\n");
    EXPECT_EQ(status, 0);
    for (const char* line : {"mosaq: line 3: another running application is named 'Preview'",
                             "mosaq: line 4: another running application is named 'PREVIEW'",
                             "mosaq: line 5: an application's name is not only white space",
                             "  front app: Post (com.example.mail, pid 501)"})
        EXPECT_EQ(count(lines, line), 1u) << line;
    EXPECT_EQ(count(lines, "mosaq: line 6: another running application is named 'MAIL'"), 0u);
}

// Names that look alike are one application's: a rename to one that another
// application goes by is refused. What the engine shows goes by the new name.
TEST_F(MosaqProgramTest, ARenameTakesNoNameThatLooksLikeAnothersAndTheEngineShowsIt) {
    const std::string taken = "another running application is named '";
    const std::pair<std::string, std::string> renames[] = {
        {"rename-app Mail Post", ""},
        {"press ctrl+opt+space", ""},
        {"rename-app Post \u00c9CLAIR", ""},
        {"rename-app Notes \u00e9clair", taken + "\u00e9clair'"},
        {"rename-app Notes e\u0301clair", taken + "e\u0301clair'"},
        {"rename-app Notes \" Archive\"", taken + " Archive'"},
        {"rename-app Notes Archive\u200b", taken + "Archive\u200b'"},
        {"rename-app \" e\u0301clair\" Letters", ""},
    };
    // Mail's connection is made before the rename.
    std::string script = "welcome finish\nwait 1\nfront Mail\npress ctrl+opt+left\nwait 1\n";
    for (const auto& [line, error] : renames)
        script += line + "\n";
    auto lines = run(script + "wait 1\nquit\n");
    EXPECT_EQ(status, 0);
    for (std::size_t i = 0; i < std::size(renames); ++i)
        if (!renames[i].second.empty())
            EXPECT_EQ(count(lines, "mosaq: line " + std::to_string(i + 6) + ": " + renames[i].second), 1u)
                << renames[i].first;
    EXPECT_EQ(count(lines, "engine: size picker: open on Post 100, screen 1, grid 6 \u00D7 4"), 1u);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const auto& l) { return l.starts_with("mosaq: "); }), 4);
}

// A built-in display with less room than the windows need is refused with
// one line, and the run does not start.
TEST_F(MosaqProgramTest, ABuiltInDisplaySmallerThanTheWindowsIsRefused) {
    std::ofstream(folder + "/quit.mosaq") << "quit\n";
    for (const char* size : {"640x480", "320x320", "600x800"}) {
        EXPECT_EQ(runArguments(std::string("--built-in ") + size + " quit.mosaq"),
                  std::vector<std::string>{std::string("mosaq: --built-in: '") + size +
                                           "' is smaller than 800x600 points, the least the windows need"});
        EXPECT_NE(status, 0);
    }
    EXPECT_EQ(count(runArguments("--built-in 800x600 quit.mosaq"), "> quit"), 1u);
    EXPECT_EQ(status, 0);
}

// Another application's palette hides while that application is inactive:
// over our settings window it neither shows nor takes the click meant for
// the page's menu.
TEST_F(MosaqProgramTest, AnInactiveApplicationsPaletteTakesNoClickOfOurs) {
    std::ofstream(folder + "/palette.mosaq")
        << "open settings snapAreas/landscape-top\nwait 0.5\nclick 860,839\nwait 0.5\nwindows all\nstate\nquit\n";
    auto lines = runArguments("--built-in 1080x1920 palette.mosaq");
    EXPECT_EQ(status, 0);
    const auto windows = listedWindows(lines);
    ASSERT_FALSE(windows.empty());
    EXPECT_EQ(windows.front().rfind("  Pellucor Mosaq \"\" ", 0), 0u) << windows.front();  // the menu
    EXPECT_EQ(count(windows, "  Notes \"Colours\" 860,560 220\u00D7300, hidden"), 1u);
    EXPECT_EQ(count(lines, "  front app: Mail (com.example.mail, pid 501)"), 1u);
}

}  // namespace
}  // namespace pellucor
