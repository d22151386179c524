/*
 * Checks drawing on a Canvas by the pixels it leaves behind. The early tests probe single points
 * whose colour follows from the geometry. The tests of kept bitmaps draw one variation after
 * another on the same canvas and compare each with a reference made another way: SmallShape
 * replays its path through raw Cairo calls, and Label has the text engine draw into a box on a
 * fresh canvas. The order of those steps is part of the test, since each could wrongly meet what
 * an earlier one left. The last tests cover the limit on marks and the measuring of text.
 */
#include "platform/render/canvas.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <functional>
#include <limits>
#include <memory>
#include <optional>

#include "platform/render/kept_shape_bitmaps.h"
#include "platform/render/picture_difference.h"
#include "platform/render/text_engine.h"

namespace pellucor::platform::render {
namespace {

constexpr RGBA red{1, 0, 0, 1};
constexpr RGBA blue{0, 0, 1, 1};

// Coordinates are in points at both scales: the square ends at x = 20, so 20.5 must be empty
// whether a point is one pixel or two.
TEST(Canvas, FillsAtEveryScale) {
    for (double scale : {1.0, 2.0}) {
        Canvas canvas({40, 30}, scale);
        EXPECT_EQ(canvas.pixelWidth(), int(40 * scale));
        canvas.fill(Path().addRect({10, 10, 10, 10}), Paint::solid(red));
        EXPECT_EQ(canvas.pixelAt({15, 15}), (Pixel{255, 0, 0, 255})) << scale;
        EXPECT_EQ(canvas.pixelAt({5, 5}).a, 0) << scale;
        EXPECT_EQ(canvas.pixelAt({20.5, 15}).a, 0) << scale;
    }
}

TEST(Canvas, RoundedCornersLeaveTheCornerEmpty) {
    Canvas canvas({100, 100});
    canvas.fill(Path().addRoundedRect({0, 0, 100, 100}, 20), Paint::solid(red));
    EXPECT_EQ(canvas.pixelAt({1, 1}).a, 0);
    EXPECT_EQ(canvas.pixelAt({50, 1}).a, 255);
    EXPECT_EQ(canvas.pixelAt({1, 50}).a, 255);
    // A continuous corner starts its curve further along the edge than a circular one.
    Canvas circular({100, 100});
    circular.fill(Path().addRoundedRect({0, 0, 100, 100}, 20, false), Paint::solid(red));
    // The circular corner ends at x = 20, so 21 is on the straight edge and full. The continuous
    // one reaches about 1.28 times the radius, 25.6, so the same point is still on its curve and
    // only partly covered.
    EXPECT_EQ(circular.pixelAt({21, 0.5}).a, 255);
    EXPECT_LT(canvas.pixelAt({21, 0.5}).a, 255);
}

TEST(Canvas, LinearGradientRunsBetweenUnitPoints) {
    Canvas canvas({100, 10});
    // Unit points are fractions of the path's bounds, so this runs from x = 0 to x = 100. Near x =
    // 50 both colours are about half of 255, and the margin of 6 takes up the pixel's own width
    // and rounding.
    canvas.fill(Path().addRect({0, 0, 100, 10}), Paint::linear({{red, 0}, {blue, 1}}, {0, 0.5}, {1, 0.5}));
    Pixel left = canvas.pixelAt({1, 5}), right = canvas.pixelAt({98, 5});
    EXPECT_GT(left.r, 240);
    EXPECT_GT(right.b, 240);
    Pixel mid = canvas.pixelAt({50, 5});
    EXPECT_NEAR(mid.r, 128, 6);
    EXPECT_NEAR(mid.b, 128, 6);
}

TEST(Canvas, StrokeInsideStaysInsideAndDashesLeaveGaps) {
    Canvas canvas({50, 50});
    // A centred stroke of 4 would cover 8 to 12. Kept inside it covers 10 to 14, so 11 is inked
    // while 9 and the hollow at 25 stay empty.
    canvas.strokeInside(Path().addRect({10, 10, 30, 30}), {.lineWidth = 4}, Paint::solid(blue));
    EXPECT_EQ(canvas.pixelAt({11, 25}).b, 255);
    EXPECT_EQ(canvas.pixelAt({9, 25}).a, 0);
    EXPECT_EQ(canvas.pixelAt({25, 25}).a, 0);

    Canvas dashed({100, 10});
    dashed.stroke(Path().moveTo({0, 5}).lineTo({100, 5}), {.lineWidth = 2, .dash = {10, 10}}, Paint::solid(blue));
    EXPECT_EQ(dashed.pixelAt({5, 5}).a, 255);
    EXPECT_EQ(dashed.pixelAt({15, 5}).a, 0);
}

TEST(Canvas, ShadowFallsOutsideTheShape) {
    Canvas canvas({100, 100});
    Path shape = Path().addRect({30, 30, 40, 40});
    // The offset moves the shadow's box from 30...70 down to 38...78, so y = 74 is below the
    // square yet 4 points inside the shadow. The fill has to come after the shadow for the centre
    // to be pure red.
    canvas.shadow(shape, {0, 0, 0, 0.8}, 6, {0, 8});
    canvas.fill(shape, Paint::solid(red));
    EXPECT_GT(canvas.pixelAt({50, 74}).a, 40);  // below the shape, inside the offset shadow
    EXPECT_EQ(canvas.pixelAt({50, 10}).a, 0);   // far above: nothing
    EXPECT_EQ(canvas.pixelAt({50, 50}), (Pixel{255, 0, 0, 255}));
}

TEST(Canvas, ClipsAndDestinationOutLayers) {
    Canvas canvas({60, 60});
    canvas.save();
    canvas.clip(Path().addRect({0, 0, 30, 60}));
    canvas.fill(Path().addRect({0, 0, 60, 60}), Paint::solid(red));
    canvas.restore();
    EXPECT_EQ(canvas.pixelAt({45, 30}).a, 0);

    canvas.beginLayer();
    canvas.fill(Path().addRect({10, 10, 10, 10}), Paint::solid(blue));
    // Only the layer's alpha counts under destinationOut, so the blue square erases what lies
    // beneath and leaves none of its own colour.
    canvas.endLayer(1, BlendMode::destinationOut);
    EXPECT_EQ(canvas.pixelAt({15, 15}).a, 0);  // a hole cut through the red
    EXPECT_EQ(canvas.pixelAt({25, 25}).a, 255);
}

TEST(Canvas, BlurSpreadsAnEdge) {
    Canvas canvas({40, 10});
    canvas.fill(Path().addRect({0, 0, 20, 10}), Paint::solid({1, 1, 1, 1}));
    canvas.blur({0, 0, 40, 10}, 8);
    // The edge is at x = 20. Only the order of the three values is checked, so the test does not
    // depend on the exact falloff.
    int inside = canvas.pixelAt({10, 5}).a, edge = canvas.pixelAt({20, 5}).a, outside = canvas.pixelAt({24, 5}).a;
    EXPECT_GT(inside, edge);
    EXPECT_GT(edge, outside);
    EXPECT_GT(outside, 0);
}

TEST(Canvas, SamePixelsAnswersByGenerationAndComparesWhatItCannotTell) {
    const Rect region{0, 0, 20, 10};
    Canvas canvas({20, 10}, 2);
    canvas.fill(Path().addRect(region), Paint::solid(blue));
    std::vector<std::uint32_t> copy;
    // An empty copy cannot match. The miss also refreshes the copy with the current pixels, so the
    // same question asked again answers true; the pairs of false and true below rest on this.
    EXPECT_FALSE(canvas.samePixelsAs(region, copy));
    EXPECT_TRUE(canvas.samePixelsAs(region, copy));
    // Drawn again alike: compared, still the same.
    canvas.fill(Path().addRect(region), Paint::solid(blue));
    EXPECT_TRUE(canvas.samePixelsAs(region, copy));
    const struct {
        const char* change;
        std::function<void(Canvas&)> draw;
    } changes[] = {
        {"a fill",
         [](Canvas& c) {
             c.fill(Path().addRect({2, 2, 3, 3}), Paint::solid(red));
         }},
        {"text",
         [](Canvas& c) {
             TextEngine::shared().drawLine(c, "Hi", FontSpec{}, red, {1, 8});
         }},
        {"a blur",
         [](Canvas& c) {
             c.blur({0, 0, 20, 10}, 3);
         }},
        {"another canvas drawn on it",
         [](Canvas& c) {
             Canvas dot({2, 2}, 2);
             dot.clear({1, 1, 1, 1});
             c.drawCanvas(dot, {12, 4});
         }},
    };
    // The changes pile up on one canvas in this order. The red square and the text come before the
    // blur and give it edges to soften; on plain blue it might change nothing.
    for (const auto& change : changes) {
        SCOPED_TRACE(change.change);
        change.draw(canvas);
        EXPECT_FALSE(canvas.samePixelsAs(region, copy));
        EXPECT_TRUE(canvas.samePixelsAs(region, copy));
    }
    // Another canvas at the same generation with other pixels does not match the copy.
    Canvas other({20, 10}, 2);
    // Each visible fill raises the generation, so repeated fills bring this canvas level with the
    // first. Equal numbers over different pixels are the case where comparing generations alone
    // would wrongly report a match.
    while (other.generation() < canvas.generation())
        other.fill(Path().addRect(region), Paint::solid(red));
    ASSERT_EQ(other.generation(), canvas.generation());
    EXPECT_FALSE(other.samePixelsAs(region, copy));
    // Pixels written straight onto the surface are found by comparing them.
    EXPECT_TRUE(other.samePixelsAs(region, copy));
    cairo_surface_t* surface = other.surface();
    // Cairo wants a flush before its memory is touched and a mark after, or it may go on with
    // stale contents. At four bytes a pixel, the byte changed is the first of the fourth pixel in
    // the top row.
    cairo_surface_flush(surface);
    cairo_image_surface_get_data(surface)[4 * 3] ^= 0xff;
    cairo_surface_mark_dirty(surface);
    EXPECT_FALSE(other.samePixelsAs(region, copy));
}

TEST(Canvas, TransparentPaintDrawsNothingAndLeavesTheGenerationAlone) {
    Canvas canvas({40, 30}, 2);
    canvas.fill(Path().addRect({0, 0, 40, 30}), Paint::solid(red));
    const std::uint64_t drawn = canvas.generation();
    const Path square = Path().addRect({5, 5, 20, 20});
    canvas.fill(square, Paint::solid({0, 0, 1, 0}));
    // A gradient counts as transparent when every stop has zero alpha, whatever the colours of the
    // stops.
    canvas.stroke(square, {.lineWidth = 3}, Paint::linear({{{0, 0, 1, 0}, 0}, {{1, 1, 1, 0}, 1}}, {0, 0}, {1, 1}));
    EXPECT_EQ(canvas.generation(), drawn);
    EXPECT_EQ(canvas.pixelAt({10, 10}), (Pixel{255, 0, 0, 255}));
    // One visible stop is enough to draw.
    canvas.fill(square, Paint::linear({{{0, 0, 1, 0}, 0}, {{0, 0, 1, 1}, 1}}, {0, 0}, {1, 0}));
    EXPECT_GT(canvas.generation(), drawn);
    // The square spans x = 5 to 25, so 24 is 95% of the way to the opaque stop and mostly blue.
    EXPECT_GT(canvas.pixelAt({24, 10}).b, 200);
    // Under an operator that replaces what lies beneath, transparent paint clears.
    cairo_set_operator(canvas.context(), CAIRO_OPERATOR_SOURCE);
    // Skipping transparent paint is right under OVER but not under SOURCE, so the choice to skip
    // has to follow the context's operator.
    canvas.fill(square, Paint::solid({0, 0, 1, 0}));
    cairo_set_operator(canvas.context(), CAIRO_OPERATOR_OVER);
    EXPECT_EQ(canvas.pixelAt({10, 10}).a, 0);
    EXPECT_EQ(canvas.pixelAt({30, 10}).a, 255);
}

TEST(Path, BoundsHoldEveryPointAndControlPoint) {
    EXPECT_TRUE(Path().bounds().isNull());
    EXPECT_TRUE(Path().close().bounds().isNull());
    EXPECT_EQ(Path().moveTo({3, 4}).bounds(), Rect(3, 4, 0, 0));
    const Path curve = Path().moveTo({10, 10}).curveTo({-5, 20}, {30, -2}, {12, 8}).close().lineTo({11, 40});
    // Control points count even where the curve never reaches them: x runs from -5 to 30 and y
    // from -2 to the 40 of the line added after close, giving 35 by 42.
    EXPECT_EQ(curve.bounds(), Rect(-5, -2, 35, 42));
    const double inf = std::numeric_limits<double>::infinity();
    // A point with one infinite coordinate is left out whole: neither the 1 of the first nor the 4
    // of the last widens the box, and only (2, 3) remains.
    EXPECT_EQ(Path().moveTo({inf, 1}).lineTo({2, 3}).lineTo({4, -inf}).bounds(), Rect(2, 3, 0, 0));
}

// A small shape as Cairo draws it directly, for reference.
struct SmallShape {
    // Cases below fill these fields by position, so their order matters. At scale 2 the left edge
    // falls at pixel 20.5, which gives the shape partly covered pixels from the start.
    Rect rect{10.25, 6, 30, 18};
    double radius = 6;
    Paint paint = Paint::solid({0.9, 0.2, 0.1, 0.8});
    std::optional<StrokeStyle> stroke;
    double scale = 1;  // a transform of the drawing's own, about the origin

    Path path() const { return Path().addRoundedRect(rect, radius); }
    void draw(Canvas& canvas) const {
        canvas.save();
        canvas.scaleAbout(scale, scale, {0, 0});
        if (stroke) {
            canvas.stroke(path(), *stroke, paint);
        } else {
            canvas.fill(path(), paint);
        }
        canvas.restore();
    }
    // Replays the path's operations on the raw context of a new canvas, going around Canvas's own
    // fill and stroke, so that no bitmap kept from an earlier drawing can reach the reference. The
    // scale of 2 is the one the compared canvases use.
    std::unique_ptr<Canvas> drawnByCairo(Size size) const {
        auto canvas = std::make_unique<Canvas>(size, 2);
        cairo_t* cr = canvas->context();
        cairo_scale(cr, scale, scale);
        const Path outline = path();
        cairo_new_path(cr);
        for (const auto& op : outline.ops()) {
            if (op.kind == Path::Op::Kind::move) cairo_move_to(cr, op.p[0].x, op.p[0].y);
            if (op.kind == Path::Op::Kind::line) cairo_line_to(cr, op.p[0].x, op.p[0].y);
            if (op.kind == Path::Op::Kind::curve)
                cairo_curve_to(cr, op.p[0].x, op.p[0].y, op.p[1].x, op.p[1].y, op.p[2].x, op.p[2].y);
            if (op.kind == Path::Op::Kind::close) cairo_close_path(cr);
        }
        if (paint.stops.empty()) {
            cairo_set_source_rgba(cr, paint.color.red, paint.color.green, paint.color.blue, paint.color.alpha);
        } else {
            // Gradient points are fractions of the path's bounds, which a stroke's line width does
            // not widen. For a box 18 high starting at y = 6, a unit y of 0.5 lies at 15.
            Rect b = outline.bounds();
            cairo_pattern_t* g = cairo_pattern_create_linear(
                b.minX() + paint.startUnit.x * b.width(), b.minY() + paint.startUnit.y * b.height(),
                b.minX() + paint.endUnit.x * b.width(), b.minY() + paint.endUnit.y * b.height());
            for (const auto& stop : paint.stops)
                cairo_pattern_add_color_stop_rgba(g, stop.location, stop.color.red, stop.color.green, stop.color.blue,
                                                  stop.color.alpha);
            cairo_set_source(cr, g);
            // The context holds its own reference to the pattern, so this one can be released at
            // once.
            cairo_pattern_destroy(g);
        }
        if (stroke) {
            cairo_set_line_width(cr, stroke->lineWidth);
            cairo_stroke(cr);
        } else {
            cairo_fill(cr);
        }
        return canvas;
    }
};

TEST(Canvas, KeptBitmapsOfSmallShapesDrawWhatCairoDrawsAndFollowEveryChange) {
    // Each shape is drawn after the one before it on the same canvas, so a
    // bitmap kept for the first and wrongly met again shows.
    auto with = [](std::function<void(SmallShape&)> change) {
        // Every step starts from the default shape, so it carries its own change and none from the
        // steps before.
        SmallShape s;
        change(s);
        return s;
    };
    // At scale 2 a shift of (7, 3.5) is 14 by 7 whole pixels, which a copied bitmap can follow,
    // while 7.125 is 14.25 pixels and changes the coverage along the edges.
    const struct {
        const char* change;
        SmallShape shape;
    } steps[] = {
        {"a fill", SmallShape{}},
        {"moved by whole pixels", with([](SmallShape& s) { s.rect = s.rect.offsetBy(7, 3.5); })},
        {"moved by a quarter pixel", with([](SmallShape& s) { s.rect = s.rect.offsetBy(7.125, 3.5); })},
        {"another colour", with([](SmallShape& s) {
             s.paint = Paint::solid({0.1, 0.4, 0.9, 0.6});
         })},
        {"another size", with([](SmallShape& s) { s.rect.size.width = 34; })},
        {"another corner", with([](SmallShape& s) { s.radius = 3; })},
        {"a gradient", with([](SmallShape& s) {
             s.paint = Paint::linear({{{1, 1, 1, 0.9}, 0}, {{0, 0, 0, 0.3}, 1}}, {0.5, 0}, {0.5, 1});
         })},
        {"other stops", with([](SmallShape& s) {
             s.paint = Paint::linear({{{1, 1, 1, 0.9}, 0}, {{0, 0, 0, 0.3}, 0.5}}, {0.5, 0}, {0.5, 1});
         })},
        {"a stroke", with([](SmallShape& s) { s.stroke = StrokeStyle{1}; })},
        {"a wider stroke", with([](SmallShape& s) { s.stroke = StrokeStyle{2.5}; })},
        {"scaled", with([](SmallShape& s) { s.scale = 1.5; })},
        {"scaled larger than is kept", with([](SmallShape& s) { s.scale = 4; })},
    };
    const Size size{200, 120};
    Canvas canvas(size, 2);
    for (const auto& step : steps) {
        SCOPED_TRACE(step.change);
        canvas.clear({0, 0, 0, 0});
        step.shape.draw(canvas);
        auto difference = differenceBetween(canvas, *step.shape.drawnByCairo(size));
        ASSERT_TRUE(difference);
        EXPECT_LE(difference->largestDifference, 2);
        // Something was drawn: the shape's top edge.
        const SmallShape& shape = step.shape;
        // Two blank canvases would agree as well, hence this probe. It sits 0.25 points below the
        // top edge, half a pixel, where both a fill and a stroke centred on the edge leave ink.
        EXPECT_GT(canvas.pixelAt({shape.rect.midX() * shape.scale, shape.rect.minY() * shape.scale + 0.25}).a, 0);
    }
}

TEST(Canvas, ABigStrokeAroundItsHollowDrawsWhatCairoDraws) {
    // Bands around the empty middle, clipped to whole pixels, give each pixel
    // the coverage of one whole stroke.
    const struct {
        const char* stroke;
        SmallShape shape;
    } cases[] = {
        {"a hairline", SmallShape{{10.25, 6.5, 280, 180}, 26, Paint::solid({0.2, 0.2, 0.3, 0.5}), StrokeStyle{0.5}}},
        {"a gradient", SmallShape{{10, 6, 280, 180},
                                  26,
                                  Paint::linear({{{1, 1, 1, 0.9}, 0}, {{1, 1, 1, 0}, 0.2}}, {0.5, 0}, {0.5, 1}),
                                  StrokeStyle{1}}},
        {"scaled", SmallShape{{10, 6, 180, 120}, 12, Paint::solid({0.9, 0.1, 0.1, 1}), StrokeStyle{3}, 1.5}},
    };
    const Size size{300, 200};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stroke);
        Canvas canvas(size, 2);
        const Rect& r = c.shape.rect;
        // The hollow must hold no ink, so it keeps half the line width and a spare point away from
        // the sides, and stays clear of the corner curves above and below. For the hairline, side
        // is 0.25 + 1 = 1.25 and top is 26 * 1.28195 + 1.25, about 34.6, which leaves a box of
        // about 277.5 by 110.8.
        double side = c.shape.stroke->lineWidth / 2 + 1, top = c.shape.radius * 1.28195 + side;
        canvas.save();
        canvas.scaleAbout(c.shape.scale, c.shape.scale, {0, 0});
        canvas.stroke(c.shape.path(), *c.shape.stroke, c.shape.paint,
                      Rect(r.minX() + side, r.minY() + top, r.width() - 2 * side, r.height() - 2 * top));
        canvas.restore();
        auto difference = differenceBetween(canvas, *c.shape.drawnByCairo(size));
        ASSERT_TRUE(difference);
        EXPECT_LE(difference->largestDifference, 1);
    }
}

TEST(Canvas, KeptBigStrokesDrawWhatCairoDrawsAndFollowEveryChange) {
    // As for small shapes: each drawn after the one before on one canvas.
    const SmallShape outline{{10.25, 6, 280, 180}, 26, Paint::solid({0.2, 0.2, 0.3, 0.5}), StrokeStyle{1}};
    auto with = [&](std::function<void(SmallShape&)> change) {
        // Copies the outline, so that each step again differs from the first by one change.
        SmallShape s = outline;
        change(s);
        return s;
    };
    const struct {
        const char* change;
        SmallShape shape;
    } steps[] = {
        {"an outline", outline},
        {"moved by whole pixels", with([](SmallShape& s) { s.rect = s.rect.offsetBy(4, 3.5); })},
        {"moved by a quarter pixel", with([](SmallShape& s) { s.rect = s.rect.offsetBy(4.125, 3.5); })},
        {"another colour", with([](SmallShape& s) {
             s.paint = Paint::solid({0.9, 0.1, 0.1, 1});
         })},
        {"a gradient", with([](SmallShape& s) {
             s.paint = Paint::linear({{{1, 1, 1, 0.9}, 0}, {{1, 1, 1, 0}, 0.2}}, {0.5, 0}, {0.5, 1});
         })},
        {"another size", with([](SmallShape& s) { s.rect.size.height = 150; })},
        {"another corner", with([](SmallShape& s) { s.radius = 8; })},
        {"a wider line", with([](SmallShape& s) { s.stroke = StrokeStyle{6}; })},
        {"scaled", with([](SmallShape& s) { s.scale = 0.75; })},
    };
    const Size size{300, 200};
    Canvas canvas(size, 2);
    for (const auto& step : steps) {
        SCOPED_TRACE(step.change);
        canvas.clear({0, 0, 0, 0});
        step.shape.draw(canvas);
        auto difference = differenceBetween(canvas, *step.shape.drawnByCairo(size));
        ASSERT_TRUE(difference);
        EXPECT_LE(difference->largestDifference, 1);
        const SmallShape& shape = step.shape;
        EXPECT_GT(canvas.pixelAt({shape.rect.midX() * shape.scale, shape.rect.minY() * shape.scale + 0.25}).a, 0);
    }
    // Under a clip that leaves out most of its pieces, as a partial redraw's does.
    canvas.clear({0, 0, 0, 0});
    canvas.save();
    canvas.clip(Path().addRect({250, 120, 60, 90}));
    outline.draw(canvas);
    canvas.restore();
    auto clipped = outline.drawnByCairo(size);
    cairo_t* cr = clipped->context();
    // The reference is drawn whole and then wiped outside the clip. Counted in pixels, hence the
    // identity matrix, the clip begins at (500, 240): the top 240 rows go, then the left 500
    // columns of the 160 rows below. As the clip's edges lie on whole pixels, wiping gives the
    // same picture as clipping.
    cairo_identity_matrix(cr);
    cairo_rectangle(cr, 0, 0, 600, 240);
    cairo_rectangle(cr, 0, 240, 500, 160);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_fill(cr);
    auto difference = differenceBetween(canvas, *clipped);
    ASSERT_TRUE(difference);
    EXPECT_LE(difference->largestDifference, 1);
    // The outline's right edge is at 10.25 + 280 = 290.25, inside the clip, so ink must show here.
    EXPECT_GT(canvas.pixelAt({290.25, 130}).a, 0);
    // What is kept of an outline is its ink, not the area it spans.
    Canvas fresh(size, 2);
    outline.draw(fresh);
    EXPECT_GT(fresh.keptBitmapPixels(), 0u);
    // The outline spans 560 by 360 pixels, or 201,600, while a quarter of the 600 by 400 canvas is
    // 60,000, so a single bitmap of the whole box would fail.
    EXPECT_LT(fresh.keptBitmapPixels(), std::size_t(fresh.pixelWidth()) * fresh.pixelHeight() / 4);
}

TEST(Canvas, KeptBigStrokesStayWithinTheirBudget) {
    const Size size{600, 600};
    Canvas canvas(size, 2);
    std::size_t most = 0;
    for (int i = 0; i < 40; ++i) {
        SmallShape s{{10, 10, 300.0 + 5 * i, 400}, 20, Paint::solid({0.1, 0.3, 0.8, 0.7}), StrokeStyle{2}};
        s.draw(canvas);
        // The peak is tracked after each draw, since a total taken at the end could be low again
        // after a drop. Widths from 300 to 495 make every outline a new one.
        most = std::max(most, canvas.keptBitmapPixels());
    }
    EXPECT_GT(most, 0u);
    EXPECT_LE(most, KeptShapeBitmaps::maximumBigShapePixels);
    // A stroke with more ink than the whole budget is drawn directly, rightly.
    const SmallShape heavy{{100, 100, 400, 400}, 40, Paint::solid({0.8, 0.2, 0.1, 0.9}), StrokeStyle{150}};
    // The line covers 25 to 575 around a hollow from 175 to 425, up to 960,000 pixels at scale 2
    // before the corners are rounded off. The second draw would meet anything the first had kept.
    for (int time = 0; time < 2; ++time) {
        canvas.clear({0, 0, 0, 0});
        heavy.draw(canvas);
        auto difference = differenceBetween(canvas, *heavy.drawnByCairo(size));
        ASSERT_TRUE(difference);
        EXPECT_LE(difference->largestDifference, 1);
        EXPECT_LE(canvas.keptBitmapPixels(), KeptShapeBitmaps::maximumBigShapePixels);
    }
}

// A line drawn through its kept coverage against the same line laid out and
// drawn straight onto a fresh canvas.
struct Label {
    std::string text = "Snap areas";
    FontSpec font{.size = 13};
    RGBA color{0.1, 0.1, 0.15, 0.85};
    Point baseline{12, 20};
    double scale = 1;
    double rotation = 0;

    // Both ways share one transform and one baseline, so only the route through the engine
    // differs. draw() takes a box, so its top is the baseline less the measured first baseline,
    // and the width of 1000 leaves the short labels on one line.
    void draw(Canvas& canvas, bool kept) const {
        canvas.save();
        canvas.scaleAbout(scale, scale, {0, 0});
        canvas.rotateAbout(rotation, baseline);
        if (kept) {
            TextEngine::shared().drawLine(canvas, text, font, color, baseline);
        } else {
            double top = baseline.y - TextEngine::shared().measure(text, font).firstBaseline;
            TextEngine::shared().draw(canvas, text, font, color, {baseline.x, top, 1000, 100});
        }
        canvas.restore();
    }
};

TEST(TextEngine, KeptLinesDrawWhatPangoDrawsAndFollowEveryChange) {
    // Drawn one after the other on the same canvas, so that coverage kept
    // for one line and wrongly met again by the next shows.
    auto with = [](std::function<void(Label&)> change) {
        Label l;
        change(l);
        return l;
    };
    const struct {
        const char* change;
        Label label;
    } steps[] = {
        {"a line", Label{}},
        {"moved by whole pixels", with([](Label& l) {
             l.baseline = {19, 31};
         })},
        {"moved by a quarter pixel", with([](Label& l) {
             // At scale 2 the baseline goes from pixel (24, 40) to (24.5, 40.25), a shift that
             // copying by whole pixels cannot make.
             l.baseline = {12.25, 20.125};
         })},
        {"another colour", with([](Label& l) {
             l.color = {0.9, 0.2, 0.1, 1};
         })},
        {"another text", with([](Label& l) { l.text = "Snap arenas"; })},
        {"bold", with([](Label& l) { l.font.weight = 700; })},
        {"bigger", with([](Label& l) { l.font.size = 17; })},
        {"tracked", with([](Label& l) { l.font.tracking = 0.5; })},
        {"scaled", with([](Label& l) { l.scale = 1.5; })},
        {"rotated", with([](Label& l) { l.rotation = 0.3; })},
    };
    const Size size{200, 70};
    Canvas canvas(size, 2);
    for (const auto& step : steps) {
        SCOPED_TRACE(step.change);
        canvas.clear({0, 0, 0, 0});
        step.label.draw(canvas, true);
        Canvas straight(size, 2);
        step.label.draw(straight, false);
        auto difference = differenceBetween(canvas, straight);
        ASSERT_TRUE(difference);
        EXPECT_LE(difference->largestDifference, 2);
        int inked = 0;
        // Half-point steps visit each pixel once at scale 2. The count keeps two blank canvases
        // from passing as equal.
        for (double x = 0; x < size.width; x += 0.5)
            for (double y = 0; y < size.height; y += 0.5)
                inked += canvas.pixelAt({x, y}).a > 128;
        EXPECT_GT(inked, 50);
    }
}

TEST(TextEngine, AKeptLineWithoutInkPaintsNothing) {
    Canvas canvas({200, 40}, 2);
    Label blank;
    blank.text = "   ";
    // The second draw meets whatever the first kept, so both the keeping and the reuse of an empty
    // line are covered.
    for (int time = 0; time < 2; ++time)
        blank.draw(canvas, true);
    EXPECT_EQ(canvas.keptBitmapPixels(), 0u);
    for (double x = 0; x < 200; x += 0.5)
        ASSERT_EQ(canvas.pixelAt({x, 16}).a, 0);
}

TEST(TextEngine, KeptLinesStayWithinTheirBudget) {
    Canvas canvas({300, 40}, 2);
    std::size_t most = 0;
    Label label;
    for (int i = 0; i < 1500; ++i) {
        label.text = "Window layout " + std::to_string(i);
        label.draw(canvas, true);
        most = std::max(most, canvas.keptBitmapPixels());
    }
    EXPECT_GT(most, 0u);
    // The limit is 2,097,152 pixels, and 1500 different texts keep asking for new room under it.
    EXPECT_LE(most, std::size_t(2) << 20);
    // Still drawn rightly after the kept lines were dropped.
    canvas.clear({0, 0, 0, 0});
    label.draw(canvas, true);
    Canvas straight({300, 40}, 2);
    label.draw(straight, false);
    auto difference = differenceBetween(canvas, straight);
    ASSERT_TRUE(difference);
    EXPECT_LE(difference->largestDifference, 2);
}

// Repeats whole strings because the marks passed in take several bytes each in UTF-8, which
// std::string's count and char constructor cannot repeat.
std::string repeated(const std::string& unit, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += unit;
    return out;
}

// A letter shows its first 32 marks: a stack past them costs the square of
// its length to shape.
TEST(TextEngine, ALetterShowsItsFirstMarksOnly) {
    const std::string acute = "\u0301", below = "\u0316";
    // Different marks on one letter count together: 20 above and 20 below come out as 20 and 12. A
    // zero-width joiner counts too. The count starts again at each new letter, and also at the
    // NUL, which is shown as U+2400 and carries 32 marks of its own.
    const struct {
        std::string text, shown;
    } cases[] = {
        {"a" + repeated(acute, 32), "a" + repeated(acute, 32)},
        {"a" + repeated(acute, 20480), "a" + repeated(acute, 32)},
        {repeated("a" + repeated(acute, 40), 2), repeated("a" + repeated(acute, 32), 2)},
        {"a" + repeated(acute, 20) + repeated(below, 20), "a" + repeated(acute, 20) + repeated(below, 12)},
        {"a" + repeated("\u200D", 100), "a" + repeated("\u200D", 32)},
        {"a" + repeated(acute, 40) + std::string(1, '\0') + repeated(acute, 40),
         "a" + repeated(acute, 32) + "\u2400" + repeated(acute, 32)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.size());
        const TextMetrics metrics = TextEngine::shared().measure(c.text, {.size = 13}, {.maxWidth = 400});
        EXPECT_EQ(metrics.lineTexts, std::vector<std::string>{c.shown});
        // Dropped marks must not add height either: the text measures as tall as the one it is
        // shown as.
        EXPECT_EQ(metrics.size.height, TextEngine::shared().measure(c.shown, {.size = 13}).size.height);
    }
}

// Marks stacked above or below a letter draw inside their line's box, over
// neither the line before nor what lies outside the text.
TEST(TextEngine, MarksDrawInsideTheirLine) {
    auto& text = TextEngine::shared();
    const FontSpec font{.size = 13};
    // Thirty marks stay under the limit of 32, so none is dropped and every one has to fit into
    // the line.
    const std::string stack = "a" + repeated("\u0301", 30) + "b" + repeated("\u0316", 30);
    const TextMetrics line = text.measure(stack, font);
    const Size size{100, 200};
    // Inked pixels of the rows from `top` down to `bottom`.
    auto inked = [&](const Canvas& canvas, double top, double bottom) {
        int count = 0;
        for (double x = 0; x < size.width; x += 0.5)
            for (double y = top; y < bottom; y += 0.5)
                count += canvas.pixelAt({x, y}).a > 0;
        return count;
    };
    // The rows the line's box covers in part count as its own.
    const double top = 80, bottom = std::ceil(top + line.size.height);
    {
        SCOPED_TRACE("one line");
        Canvas canvas(size, 2);
        text.drawLine(canvas, stack, font, {0, 0, 0, 1}, {10, top + line.firstBaseline});
        EXPECT_EQ(inked(canvas, 0, top), 0);
        EXPECT_GT(inked(canvas, top, bottom), 20);
        EXPECT_EQ(inked(canvas, bottom, size.height), 0);
    }
    {
        SCOPED_TRACE("the second of two lines");
        const std::string twoLines = "\n" + stack;
        const double height = text.measure(twoLines, font, {.maxWidth = 80}).size.height;
        Canvas canvas(size, 1);
        // The box is raised by the first line's share of the height, so that the second line lands
        // on the same rows as the single line above. If one line took 40 and both took 56, the box
        // would start at 64 and the second line at 80.
        text.draw(canvas, twoLines, font, {0, 0, 0, 1}, {10, top + line.size.height - height, 80, height});
        EXPECT_EQ(inked(canvas, 0, top), 0);
        EXPECT_GT(inked(canvas, top, bottom), 20);
        EXPECT_EQ(inked(canvas, bottom, size.height), 0);
    }
}

TEST(TextEngine, MeasuresWhatItDraws) {
    auto& text = TextEngine::shared();
    FontSpec font{.size = 13};
    TextMetrics one = text.measure("Snap areas", font);
    EXPECT_GT(one.size.width, 40);
    EXPECT_GT(one.size.height, 13);
    EXPECT_GT(one.firstBaseline, 8);
    EXPECT_EQ(one.lines, 1);
    TextMetrics bold = text.measure("Snap areas", {.size = 13, .weight = 700});
    EXPECT_GT(bold.size.width, one.size.width);

    TextMetrics wrapped = text.measure("Move windows with the keyboard and the mouse", font, {.maxWidth = 80});
    EXPECT_GT(wrapped.lines, 1);
    EXPECT_LE(wrapped.size.width, 80);
    // The same text needs several lines at this width, so a limit of one has to cut it, and
    // truncated must say so.
    TextMetrics limited =
        text.measure("Move windows with the keyboard and the mouse", font, {.maxWidth = 80, .lineLimit = 1});
    EXPECT_EQ(limited.lines, 1);
    EXPECT_TRUE(limited.truncated);

    Canvas canvas({200, 40});
    text.draw(canvas, "Maximise", {.size = 20, .weight = 700}, {0, 0, 0, 1}, {10, 5, 180, 30});
    int inked = 0;
    for (double x = 10; x < 190; x += 1)
        for (double y = 5; y < 35; y += 1)
            inked += canvas.pixelAt({x, y}).a > 128;
    EXPECT_GT(inked, 50);
    // The box starts at x = 10, so ink at 5 would mean that the text ran out of it.
    EXPECT_EQ(canvas.pixelAt({5, 20}).a, 0);
}

}  // namespace
}  // namespace pellucor::platform::render
