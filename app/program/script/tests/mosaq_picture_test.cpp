#include "program_home_test_base.h"

#include <gtest/gtest.h>

#include <cairo.h>
#include <stdlib.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace {

// A run of the program in a home of its own, and the colours of the
// pictures it saves there.
class MosaqPicture : public pellucor::ProgramHomeTest {
  protected:
    // Runs `script` in the folder, the launch arguments (as the shell reads
    // them) before it; its output goes to out.txt. True when it exits well.
    bool run(const std::string& script, const std::string& arguments = "") {
        std::ofstream(folder + "/script.mosaq") << script;
        const std::string command = "cd '" + folder + "' && HOME='" + folder + "' XDG_RUNTIME_DIR='" + folder +
                                    "/run' '" PELLUCOR_MOSAQ "' " + arguments + " script.mosaq > out.txt 2>&1";
        return std::system(command.c_str()) == 0;
    }
    // Red, green and blue at a point of a picture saved at 1x (top-left origin).
    std::array<int, 3> channels(const std::string& name, int x, int y) const {
        cairo_surface_t* picture = cairo_image_surface_create_from_png((folder + "/" + name).c_str());
        EXPECT_EQ(cairo_surface_status(picture), CAIRO_STATUS_SUCCESS);
        const unsigned char* data = cairo_image_surface_get_data(picture);
        const uint32_t v = reinterpret_cast<const uint32_t*>(data + y * cairo_image_surface_get_stride(picture))[x];
        cairo_surface_destroy(picture);
        return std::array<int, 3>{int((v >> 16) & 0xff), int((v >> 8) & 0xff), int(v & 0xff)};
    }
};

// `mosaq` saves a picture of its screen: the default world has two
// applications' windows open, drawn over the desktop picture with their titles.
TEST_F(MosaqPicture, SavesTheScreenWithTheApplicationsWindows) {
    ASSERT_TRUE(run("windows\npicture screen.png 2x\nquit\n"));

    cairo_surface_t* picture = cairo_image_surface_create_from_png((folder + "/screen.png").c_str());
    ASSERT_EQ(cairo_surface_status(picture), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(picture), 1512 * 2);
    EXPECT_EQ(cairo_image_surface_get_height(picture), 982 * 2);
    auto pixel = [&](int x, int y) {  // points, top-left origin
        const unsigned char* data = cairo_image_surface_get_data(picture);
        return reinterpret_cast<const uint32_t*>(data + y * 2 * cairo_image_surface_get_stride(picture))[x * 2];
    };
    auto blue = [](uint32_t v) { return int(v & 0xff); };
    auto red = [](uint32_t v) { return int((v >> 16) & 0xff); };
    auto green = [](uint32_t v) { return int((v >> 8) & 0xff); };
    // The desktop picture: the dawn artwork, its last hill dark blue at the bottom.
    EXPECT_GT(blue(pixel(20, 960)), red(pixel(20, 960)) + 20);
    EXPECT_LT(green(pixel(20, 960)), 60);
    EXPECT_GT(red(pixel(400, 400)), 240);   // inside the mail window
    EXPECT_GT(red(pixel(1000, 700)), 240);  // inside the notes window

    // Every window the listing puts on the main display (1512 by 982, y up)
    // is drawn there: the middle of each is a window's light body.
    std::ifstream out(folder + "/out.txt");
    std::stringstream text;
    text << out.rdbuf();
    const std::string listing = text.str();
    const std::regex line("  (.+) \"(.*)\" (-?[0-9.]+),(-?[0-9.]+) ([0-9.]+)\u00D7([0-9.]+)(, hidden)?");
    int onMain = 0;
    for (std::sregex_iterator it(listing.begin(), listing.end(), line), end; it != end; ++it) {
        double x = std::stod((*it)[3]), y = std::stod((*it)[4]), w = std::stod((*it)[5]), h = std::stod((*it)[6]);
        // A palette hidden while its application is inactive is not drawn.
        if (x + w > 1512 || (*it)[7].matched) continue;
        ++onMain;
        SCOPED_TRACE((*it)[1].str() + " " + (*it)[2].str());
        EXPECT_GT(red(pixel(int(x + w / 2), int(982 - (y + h / 2)))), 240);
    }
    EXPECT_GE(onMain, 3);
    EXPECT_NE(listing.find("Terminal"), std::string::npos);
    cairo_surface_destroy(picture);
}

// A title-bar drag into the top-left corner: the picture taken while the
// preview fades in shows the glass pane over the desktop where the window
// would go.
TEST_F(MosaqPicture, ShowsTheSnapPreviewMidFade) {
    ASSERT_TRUE(
        run("picture bare.png\nmouse down 300,810\nmouse move 200,900\nmouse move 2,980\nwait 0.1\n"
            "picture preview.png\nmouse up\nquit\n"));
    // Above Mail's window before the drag and right of it during: desktop,
    // then the pane's light glass over it.
    const auto bare = channels("bare.png", 600, 80);
    const auto glass = channels("preview.png", 600, 80);
    EXPECT_GT(glass[0] + glass[1] + glass[2], bare[0] + bare[1] + bare[2] + 60);
    // Far from the pane the desktop is as it was.
    EXPECT_EQ(channels("preview.png", 1400, 900), channels("bare.png", 1400, 900));
    // Mail's title bar, held under the menu bar while the pointer reaches
    // the edge, is drawn darker than its body under the same glass.
    const auto titleBar = channels("preview.png", 400, 50), body = channels("preview.png", 400, 100);
    EXPECT_LT(titleBar[0] + titleBar[1] + titleBar[2] + 30, body[0] + body[1] + body[2]);
}

// A settings frame saved on the Studio Display, restored once it is gone:
// held on the built-in display with its title bar whole under the menu bar,
// so a drag on the title bar moves it.
TEST_F(MosaqPicture, ARestoredSettingsFrameKeepsItsTitleBarOnTheScreen) {
    ASSERT_TRUE(
        run("welcome finish\nwait 1\ndisconnect \"Studio Display\"\nwait 1\nopen settings list/general\n"
            "wait 0.6\npicture restored.png 1x\ndrag 1000,930 to 800,700\nwait 0.5\npicture dragged.png 1x\n"
            "quit\n",
            "'-NSWindow Frame Pellucor Mosaq Settings' '1400 900 820 700'"));
    auto isCloseButton = [](std::array<int, 3> c) { return c[0] > 200 && c[1] < 130 && c[2] < 130; };
    // Its close button just under the menu bar at the right edge (692, 38
    // from the top-left), then 200 pt left and 230 pt down with the drag.
    EXPECT_TRUE(isCloseButton(channels("restored.png", 692 + 20, 38 + 14)));
    EXPECT_TRUE(isCloseButton(channels("dragged.png", 492 + 20, 268 + 14)));
    EXPECT_FALSE(isCloseButton(channels("dragged.png", 692 + 20, 38 + 14)));
}

// On a 1024 × 640 built-in display the welcome's hello step fits the
// window's room: its picture gives way, so the step dots at the top and
// Continue at the bottom stay whole.
TEST_F(MosaqPicture, TheWelcomesFirstStepFitsALowDisplay) {
    ASSERT_TRUE(run("revoke\nwait 1.5\nwelcome\npicture hello.png 1x\nquit\n", "--built-in 1024x640"));
    std::ifstream out(folder + "/out.txt");
    std::stringstream text;
    text << out.rdbuf();
    EXPECT_NE(text.str().find("  window 232,36 560\u00D7554, regular"), std::string::npos) << text.str();
    auto dark = [](std::array<int, 3> c) { return c[0] < 90 && c[1] < 90 && c[2] < 90; };
    auto accent = [](std::array<int, 3> c) { return c[2] > 200 && c[0] < 60; };
    // The first step's dot, 22 pt under the window's top (50 from the screen's).
    EXPECT_TRUE(dark(channels("hello.png", 488, 72)));
    // Continue, with the window's own bottom below it.
    EXPECT_TRUE(accent(channels("hello.png", 703, 550)));
    EXPECT_TRUE(accent(channels("hello.png", 703, 574)));
    EXPECT_FALSE(accent(channels("hello.png", 703, 590)));
}

// The top edge's area menu is taller than the room on either display: it
// fills the room and scrolls, and Up from no highlight brings its last
// entry, Centre, into view at the bottom, lit, before Return picks it.
TEST_F(MosaqPicture, TheAreaMenuScrollsToItsEndOnEitherDisplay) {
    struct Case {
        const char* arguments;
        const char* click;  // the "Does" row's menu, bottom-left origin
        int height;         // of the display
    };
    for (const Case& c : {Case{"", "1076,370", 982}, Case{"--built-in 1024x640", "830,144", 640}}) {
        SCOPED_TRACE(c.height);
        // A home as fresh as the first: no settings frame or area saved by the case before.
        std::filesystem::remove_all(folder + "/Library");
        ASSERT_TRUE(run(std::string("welcome finish\nwait 1\nopen settings snapAreas/landscape-top\nwait 0.6\nclick ") +
                            c.click + "\nkey up\npicture end.png 1x\nkey return\nwait 0.6\nquit\n",
                        c.arguments));
        const int x = std::stoi(c.click) + 20;
        // The last row, 5 points above the screen's bottom, in the highlight's blue.
        const auto lit = channels("end.png", x, c.height - 5 - 11);
        EXPECT_TRUE(lit[2] > 180 && lit[0] < 40);
        std::ifstream out(folder + "/out.txt");
        std::stringstream text;
        text << out.rdbuf();
        EXPECT_NE(text.str().find("preferences: snapAreas"), std::string::npos);
    }
}

}  // namespace
