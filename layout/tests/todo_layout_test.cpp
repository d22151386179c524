#include "layout/todo_layout.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace pellucor {
namespace {

using Side = TodoStrip::Side;

TEST(TodoStripTest, PointsTakeFractionsOrPointsAndNeverMoreThanHalf) {
    struct Case {
        double width;
        double visible;
        double points;
    };
    // Up to and including 1 the width is a share of the visible width, above that it is points: 1
    // gives the whole 1512, capped to 756, while 1.0001 rounds to a single point.
    const Case cases[] = {
        {0.25, 1512, 378},   {1, 1512, 756},   {1.0001, 1512, 1}, {0, 1512, 0},     {-5, 1512, 0}, {2000, 1512, 756},
        {0.3333, 1000, 333}, {400, 1440, 400}, {1.5, 1440, 2},    {0.5, 1001, 500},  // 500.5 rounds up, the cap floors
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TodoStrip({Side::right, c.width}).points(c.visible), c.points) << c.width << " on " << c.visible;
    }
    // NaN fails every ordered comparison, so range checks alone could let it through.
    EXPECT_EQ(TodoStrip({Side::left, std::nan("")}).points(1440), 0);
}

TEST(TodoStripTest, StandardAndTexts) {
    EXPECT_EQ(TodoStrip::standard, (TodoStrip{Side::right, 400}));
    EXPECT_EQ(TodoStrip::widthRange.lowerBound, 240);
    EXPECT_EQ(TodoStrip::widthRange.upperBound, 900);
    EXPECT_EQ(Side(Side::left).title(), "Left");
    EXPECT_EQ(Side(Side::right).title(), "Right");
    EXPECT_EQ(Side::fromRawValue("right"), Side::right);
    EXPECT_EQ(Side::fromRawValue("Right"), std::nullopt);
}

TEST(TodoStripTest, JsonRoundTripAndRequiredKeys) {
    const TodoStrip strip{Side::left, 0.3};
    const nlohmann::json j = strip;
    EXPECT_EQ(j, nlohmann::json::parse(R"({"side":"left","width":0.3})"));
    EXPECT_EQ(j.get<TodoStrip>(), strip);

    for (const char* bad : {R"({"side":"left"})", R"({"width":400})", R"({"side":"middle","width":400})",
                            R"({"side":"left","width":"400"})", R"([])"}) {
        EXPECT_THROW(nlohmann::json::parse(bad).get<TodoStrip>(), nlohmann::json::exception) << bad;
    }
}

// The visible frame is 944 high against 982 for the full frame, so a result built on the wrong one
// shows in its height.
SnapScreen todoScreen(Side side, double width) {
    return SnapScreen{"main",       Rect(0, 0, 1512, 982), Rect(0, 0, 1512, 944),
                      std::nullopt, std::nullopt,          TodoStrip{side, width}};
}

TEST(TodoLayoutTest, TodoRectKeepsAGapOutsideAndHalfAGapInside) {
    // The strip starts at 1512 - 400 = 1112. Half a gap inside and a whole one outside give x =
    // 1117 and a width of 400 - 5 - 10 = 385.
    EXPECT_EQ(TodoLayout::todoRect(todoScreen(Side::right, 400), 10), Rect(1117, 10, 385, 924));
    EXPECT_EQ(TodoLayout::todoRect(todoScreen(Side::left, 400), 10), Rect(10, 10, 385, 924));
    EXPECT_EQ(TodoLayout::todoRect(todoScreen(Side::right, 400), 0), Rect(1112, 0, 400, 944));
}

TEST(TodoLayoutTest, TodoRectSitsInsideTheOtherStripsButIgnoresItsOwn) {
    SnapScreen screen = todoScreen(Side::right, 400);
    screen.stage = StageStrip{StageStrip::Side::right, 100};
    screen.vesk = VeskStrip{VeskStrip::Edge::bottom, 60};
    // The stage moves the right end to 1412, so the strip starts at 1012; the bar lifts the bottom
    // to 60 and leaves 944 - 60 = 884.
    EXPECT_EQ(TodoLayout::todoRect(screen, 0), Rect(1012, 60, 400, 884));
}

TEST(TodoLayoutTest, TodoRectIsNoneWithoutRoom) {
    SnapScreen screen = todoScreen(Side::right, 0);
    EXPECT_EQ(TodoLayout::todoRect(screen, 10), std::nullopt);
    screen.todo.reset();
    EXPECT_EQ(TodoLayout::todoRect(screen, 10), std::nullopt);
    // Narrower than two gaps: no rectangle rather than one with an infinite origin.
    screen = todoScreen(Side::right, 15);
    EXPECT_EQ(TodoLayout::todoRect(screen, 10), std::nullopt);
}

TEST(TodoLayoutTest, ShiftedOff) {
    struct Case {
        Side side;
        Rect window;
        Rect area;
        std::optional<Rect> result;
    };
    // The limit is half a gap from the strip: 1112 - 5 = 1107 on the right, 400 + 5 = 405 on the
    // left. A window ending at 1200 moves by 93, from x 800 to 707. One too wide to fit is cut
    // instead, and one already touching the limit gives nullopt, meaning no move is needed.
    const Case cases[] = {
        {Side::right, Rect(800, 0, 400, 500), Rect(0, 0, 1112, 944), Rect(707, 0, 400, 500)},
        {Side::right, Rect(0, 20, 1200, 500), Rect(0, 0, 1112, 944), Rect(0, 20, 1107, 500)},
        {Side::right, Rect(100, 0, 1007, 500), Rect(0, 0, 1112, 944), std::nullopt},
        {Side::left, Rect(300, 0, 300, 500), Rect(400, 0, 1112, 944), Rect(405, 0, 300, 500)},
        {Side::left, Rect(405, 0, 300, 500), Rect(400, 0, 1112, 944), std::nullopt},
        // Wider than the area: kept at the limit and cut so its right edge stays.
        {Side::left, Rect(0, 0, 1500, 500), Rect(400, 0, 1112, 944), Rect(405, 0, 1107, 500)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TodoLayout::shiftedOff(c.side, c.window, c.area, 10), c.result) << c.window;
    }
}

}  // namespace
}  // namespace pellucor
