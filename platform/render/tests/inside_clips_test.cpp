/*
 * Checks the bookkeeping of transparent pixel boxes, and then the canvas itself, where a clip may
 * come with a rectangle known to lie inside it. One test draws the same scene with and without
 * that rectangle and compares the two canvases; the others read single pixels after clears, clips
 * and kept layers. A kept layer is recorded between beginLayerOutsideClip and endLayerKept and
 * painted later with paintKept, which reports whether it painted.
 */
#include "platform/render/inside_clips.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/render/canvas.h"
#include "platform/render/picture_difference.h"
#include "platform/render/pixel_box.h"
#include "platform/render/text_engine.h"

namespace pellucor::platform::render {
namespace {

TEST(TransparentPixels, ForgetsWhatIsDrawnOverAndFindsTheBiggestPartLeft) {
    struct Case {
        std::string name;
        std::vector<PixelBox> drawn;
        PixelBox asked;
        bool contained;
        PixelBox largest;
    };
    // Boxes are given as left, top, right, bottom. For the hole in the middle, the asked box runs
    // from 30 to 70 and the hole from 40 to 60, which leaves four strips of 40 by 10 that tie in
    // area; the expected one is the strip at the top.
    const std::vector<Case> cases = {
        {"nothing drawn", {}, {10, 10, 50, 50}, true, {10, 10, 50, 50}},
        {"a corner drawn", {{0, 0, 20, 20}}, {0, 0, 100, 100}, false, {0, 20, 100, 100}},
        {"a hole in the middle", {{40, 40, 60, 60}}, {30, 30, 70, 70}, false, {30, 30, 70, 40}},
        {"beside the hole", {{40, 40, 60, 60}}, {0, 0, 100, 40}, true, {0, 0, 100, 40}},
        {"all drawn", {{-5, -5, 105, 105}}, {0, 0, 10, 10}, false, {}},
        {"drawn twice over", {{0, 0, 100, 50}, {0, 40, 50, 100}}, {50, 50, 100, 100}, true, {50, 50, 100, 100}},
    };
    for (const Case& c : cases) {
        TransparentPixels pixels;
        pixels.reset({{0, 0, 100, 100}});
        for (const PixelBox& box : c.drawn)
            pixels.remove(box);
        EXPECT_EQ(pixels.contain(c.asked), c.contained) << c.name;
        EXPECT_EQ(pixels.largestWithin(c.asked), c.largest) << c.name;
    }
}

TEST(TransparentPixels, KeepsOnlyTheBiggestPiecesPastItsBound) {
    TransparentPixels pixels;
    pixels.reset({{0, 0, 1000, 1000}});
    // A grid of small holes breaks the box into many pieces.
    for (int i = 0; i < 20; ++i)
        pixels.remove({i * 50, i * 50, i * 50 + 2, i * 50 + 2});
    // Twenty holes on the diagonal leave more pieces than the bound of 16, so some transparent
    // area is given up. That is allowed, while a kept box that covers a hole is not.
    EXPECT_LE(pixels.boxes().size(), 16u);
    // What is kept is still known transparent: nothing drawn is in it.
    for (const PixelBox& box : pixels.boxes())
        for (int i = 0; i < 20; ++i)
            EXPECT_TRUE(box.intersection({i * 50, i * 50, i * 50 + 2, i * 50 + 2}).empty());
}

// A panel-like drawing under a rounded clip: inside, across its rim, kept
// layers, text, layers with opacity and images.
struct Scene {
    Size size{120, 160};
    Rect panel{4, 4, 112, 150.3};
    double radius = 18;

    Path outline() const { return Path().addRoundedRect(panel, radius); }
    // Spans the panel's whole width, so it has to start below the rounded corners: 1.3 times 18 is
    // 23.4 points in from the top and from the bottom, more than the radius.
    Rect inside() const {
        return Rect(panel.minX(), panel.minY() + radius * 1.3, panel.width(), panel.height() - 2.6 * radius);
    }

    // The kept layer goes in and out: when it is null or cannot be painted it is drawn and stored
    // here, and the next call paints the stored one. Save and restore bracket the clip, so a
    // second call starts without it.
    void draw(Canvas& canvas, bool knownInside, std::shared_ptr<KeptLayer>& kept) const {
        canvas.clear({0, 0, 0, 0});
        canvas.save();
        canvas.clip(outline(), false, knownInside ? inside() : Rect::null());
        // A kept backdrop painted again on the second pass.
        if (!kept || !canvas.paintKept(*kept)) {
            canvas.beginLayerOutsideClip(panel.insetBy(-1, -1));
            canvas.fill(Path().addRect(panel),
                        Paint::linear({{{0.2, 0.4, 0.8, 1}, 0}, {{0.9, 0.6, 0.2, 1}, 1}}, {0, 0}, {1, 1}));
            kept = canvas.endLayerKept();
        }
        canvas.fill(outline(), Paint::solid({1, 1, 1, 0.6}));
        canvas.fill(Path().addRoundedRect({20, 60, 40, 30}, 6), Paint::solid({0.1, 0.5, 0.9, 1}));
        canvas.fill(Path().addEllipse({-10, -10, 50, 50}), Paint::solid({0.9, 0.1, 0.1, 0.8}));
        canvas.stroke(outline(), StrokeStyle{1}, Paint::solid({0, 0, 0, 0.4}));
        canvas.beginLayer();
        canvas.fill(Path().addRect({60, 0, 80, 100}), Paint::solid({0.2, 0.8, 0.2, 1}));
        canvas.endLayer(0.5);
        TextEngine::shared().drawLine(canvas, "Inside the panel", {"", 13}, {0, 0, 0, 1}, {12, 110});
        TextEngine::shared().drawLine(canvas, "Across the rim", {"", 13}, {0, 0, 0, 1}, {60, 10});
        canvas.restore();
    }
};

TEST(InsideClips, DrawingWithAKnownInsideMatchesTheClipAppliedToEverything) {
    Scene scene;
    for (double scale : {1.0, 2.0}) {
        // Declared inside the scale loop, so the first pass at each scale records new layers, and
        // none is carried to a canvas of another scale or to the other canvas.
        std::shared_ptr<KeptLayer> keptA, keptB;
        Canvas masked(scene.size, scale), known(scene.size, scale);
        // Twice: the second pass paints the kept backdrop onto cleared pixels.
        for (int pass = 0; pass < 2; ++pass) {
            scene.draw(masked, false, keptA);
            scene.draw(known, true, keptB);
            auto difference = differenceBetween(masked, known);
            ASSERT_TRUE(difference);
            EXPECT_LE(difference->largestDifference, 1) << "scale " << scale << " pass " << pass;
        }
    }
}

TEST(InsideClips, AKeptLayerIsCompositedOverWhatWasDrawnSinceTheClear) {
    Canvas canvas({100, 100}, 2);
    canvas.beginLayerOutsideClip({0, 0, 100, 100});
    canvas.fill(Path().addRect({0, 0, 100, 100}), Paint::solid({0, 0, 1, 0.5}));
    auto kept = canvas.endLayerKept();
    canvas.clear({0, 0, 0, 0});
    canvas.fill(Path().addRect({0, 0, 50, 100}), Paint::solid({1, 0, 0, 1}));
    ASSERT_TRUE(canvas.paintKept(*kept));
    // Over the red half the blue is composited, not copied.
    Pixel over = canvas.pixelAt({25, 50}), alone = canvas.pixelAt({75, 50});
    // Half-opaque blue over opaque red gives alpha 255 and red near 128; a plain copy would leave
    // alpha near 128 and no red.
    EXPECT_EQ(over.a, 255);
    EXPECT_NEAR(over.r, 128, 2);
    EXPECT_NEAR(alone.a, 128, 2);
    EXPECT_EQ(alone.r, 0);
}

TEST(InsideClips, AClearLeftForLaterIsDoneBeforeAnythingMeetsItsPixels) {
    // A kept layer that holds a blue square in the canvas's middle.
    Canvas canvas({100, 100}, 2);
    canvas.beginLayerOutsideClip({30, 30, 40, 40});
    canvas.fill(Path().addRect({30, 30, 40, 40}), Paint::solid({0, 0, 1, 1}));
    auto kept = canvas.endLayerKept();
    // Captures the clip by value because the returned function outlives this call; the kept layer
    // is captured by reference and lives until the test ends.
    auto keptUnder = [&](Path clip) {
        return [&kept, clip](Canvas& c) {
            c.save();
            c.clip(clip);
            ASSERT_TRUE(c.paintKept(*kept));
            c.restore();
        };
    };
    struct Case {
        const char* after;
        std::function<void(Canvas&)> draw;
        Point blue, cleared;  // a pixel the step leaves blue, one it leaves transparent
    };
    // The clip that starts at x 40 leaves (35, 50) transparent although the kept layer covers it,
    // and (31, 31) lies about 27 points from the centre of a circle of radius 20. A blue point of
    // -1 means that no blue pixel is looked up.
    const Case cases[] = {
        {"nothing drawn: read", [](Canvas&) {}, {-1, -1}, {50, 50}},
        {"a fill over part of it",
         [](Canvas& c) {
             c.fill(Path().addRect({0, 0, 20, 20}), Paint::solid({0, 0, 1, 1}));
         },
         {10, 10},
         {50, 50}},
        {"the kept layer copied onto it", [&](Canvas& c) { ASSERT_TRUE(c.paintKept(*kept)); }, {50, 50}, {10, 10}},
        {"the kept layer under a clip smaller than the clear",
         keptUnder(Path().addRect({40, 0, 60, 100})),
         {50, 50},
         {35, 50}},
        {"the kept layer under a round clip", keptUnder(Path().addEllipse({30, 30, 40, 40})), {50, 50}, {31, 31}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.after);
        // Red everywhere, then a clear of whole pixels over most of it.
        canvas.clear({1, 0, 0, 1});
        canvas.save();
        canvas.clip(Path().addRect({0, 0, 100, 90}));
        canvas.clear({0, 0, 0, 0});
        c.draw(canvas);
        canvas.restore();
        if (c.blue.x >= 0) {
            EXPECT_EQ(canvas.pixelAt(c.blue), (Pixel{0, 0, 255, 255}));
        }
        EXPECT_EQ(canvas.pixelAt(c.cleared).a, 0);
        // The clip ended at y 90, so the clear must not have reached this red pixel.
        EXPECT_EQ(canvas.pixelAt({95, 95}), (Pixel{255, 0, 0, 255}));
    }
}

TEST(InsideClips, ClipsEndWithTheirSaveLevelAndLayersDrawnFreeOfThem) {
    Canvas canvas({100, 100}, 2);
    canvas.save();
    // The known rectangle covers y 40 to 60, clear of the corners, which end at 30 and 70. The
    // pixel at (12, 12) is about 25 points from the corner's centre at (30, 30), beyond the radius
    // of 20, so it stays transparent.
    canvas.clip(Path().addRoundedRect({10, 10, 80, 80}, 20), false, Rect(10, 40, 80, 20));
    // Free of the clip: the layer's content reaches the canvas's corner, and
    // is clipped again as it is painted.
    canvas.beginLayerOutsideClip({0, 0, 100, 100});
    canvas.fill(Path().addRect({0, 0, 100, 100}), Paint::solid({0, 0, 0, 1}));
    canvas.endLayer();
    EXPECT_EQ(canvas.pixelAt({12, 12}).a, 0);
    EXPECT_EQ(canvas.pixelAt({50, 50}).a, 255);
    canvas.restore();
    canvas.fill(Path().addRect({0, 0, 10, 10}), Paint::solid({0, 0, 0, 1}));
    EXPECT_EQ(canvas.pixelAt({2, 2}).a, 255);
}

}  // namespace
}  // namespace pellucor::platform::render
