/*
 * Checks how displays are read from the simulated desktop and how the aspect of the first one is
 * worked out. The desktop is shared by the whole process, so tests that use it begin with
 * Desktop::reset() and then connect their own displays.
 */
#include "app/core/mosaq_display.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/desktop/desktop.h"

namespace pellucor {
namespace {

using platform::Desktop;
using platform::DisplayConfig;

TEST(MosaqDisplayTest, TheFirstDisplaysAspectWithinHalfAndThree) {
    auto withFirst = [](Rect frame) {
        MosaqDisplay first;
        first.frame = frame;
        MosaqDisplay second;
        // The second display has an aspect of 1/3, which would come out as 0.5, so results other
        // than that show it was not used.
        second.frame = Rect(0, 0, 1000, 3000);
        return firstDisplayAspect({first, second});
    };
    EXPECT_EQ(firstDisplayAspect({}), 1.6);
    EXPECT_DOUBLE_EQ(withFirst(Rect(0, 0, 1512, 982)), 1512.0 / 982);
    // 1000 / 3000 is about 0.33 and is raised to 0.5, and 5000 / 1000 is 5 and is lowered to 3. A
    // zero height or a size that is not finite gives 1.6, as an empty list does.
    EXPECT_EQ(withFirst(Rect(0, 0, 1000, 3000)), 0.5);
    EXPECT_EQ(withFirst(Rect(0, 0, 5000, 1000)), 3);
    EXPECT_EQ(withFirst(Rect(0, 0, 1000, 0)), 1.6);
    EXPECT_EQ(withFirst(Rect(0, 0, std::numeric_limits<double>::infinity(), 900)), 1.6);
    EXPECT_EQ(withFirst(Rect(0, 0, std::nan(""), 900)), 1.6);
}

TEST(MosaqDisplayTest, ListsIdentifiableScreensInPlatformOrder) {
    Desktop& world = Desktop::reset();
    world.connectDisplay(DisplayConfig(3, "Left", {-1920, 0, 1920, 1080}, {-1920, 0, 1920, 1050}));
    DisplayConfig unnumbered(4, "No number", {0, 1080, 800, 600}, {0, 1080, 800, 600});
    unnumbered.screenNumber = DisplayConfig::ScreenNumber::text;
    world.connectDisplay(unnumbered);
    DisplayConfig noUUID(5, "No UUID", {0, -600, 800, 600}, {0, -600, 800, 600});
    noUUID.hasUUID = false;
    world.connectDisplay(noUUID);
    world.connectDisplay(DisplayConfig(1, "Built-in", {0, 0, 1512, 982}, {0, 0, 1512, 950}, true));
    world.setMainDisplay(1);

    auto displays = MosaqDisplay::current();
    // Four are connected, but the one whose screen number is text and the one without a UUID are
    // left out. The others keep the order of connection, with the main display second.
    ASSERT_EQ(displays.size(), 2u);
    EXPECT_EQ(displays[0].name, "Left");
    EXPECT_FALSE(displays[0].isMain);
    EXPECT_EQ(displays[1].name, "Built-in");
    EXPECT_TRUE(displays[1].isMain);
    EXPECT_TRUE(displays[1].isBuiltIn);
    EXPECT_EQ(displays[1].uuid, *MosaqDisplay::uuidString(1));
    EXPECT_FALSE(MosaqDisplay::uuidString(5));

    // A main display that is not among the screens makes none main.
    world.setMainDisplay(99);
    for (const auto& d : MosaqDisplay::current())
        EXPECT_FALSE(d.isMain);
}

TEST(MosaqDisplayTest, ListsDifferWhenOnlyTheDockMoved) {
    Desktop& world = Desktop::reset();
    world.connectDisplay(DisplayConfig(1, "Built-in", {0, 0, 1512, 982}, {0, 0, 1512, 950}, true));
    auto before = MosaqDisplay::current();
    EXPECT_EQ(MosaqDisplay::current(), before);
    world.setVisibleFrame(1, {0, 60, 1512, 890});
    // The full frame is the same as before, so equality has to take in the visible frame too.
    EXPECT_NE(MosaqDisplay::current(), before);
}

TEST(MosaqDisplayTest, ScreenNumberMustBeANumber) {
    platform::Screen screen;
    EXPECT_FALSE(screenDisplayID(screen));
    screen.deviceDescription["NSScreenNumber"] = std::string("1");
    EXPECT_FALSE(screenDisplayID(screen));
    screen.deviceDescription["NSScreenNumber"] = std::int64_t(69733248);
    EXPECT_EQ(screenDisplayID(screen), 69733248u);
    screen.deviceDescription["NSScreenNumber"] = 2.0;
    // Whole and floating-point numbers are both accepted, while the text "1" is not.
    EXPECT_EQ(screenDisplayID(screen), 2u);
}

}  // namespace
}  // namespace pellucor
