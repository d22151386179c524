// Template images of menu-bar glyphs: their sizes by height and by width,
// what they carry, and drawings that fail without a context.

#include <gtest/gtest.h>

#include <cairo.h>

#include <limits>

#include "kit/menubar/pellucor_mark.h"

namespace pellucor {
namespace {

// A glyph with real bounds whose drawing does nothing, enough for tests that look only at sizes
// and descriptions.
PellucorGlyph appGlyph() {
    return {"Pellucor Mosaq", Rect(0, 0, 19.2, 14.3), [](GlyphContext&) {}};
}

TEST(PellucorMark, ImageSizes) {
    struct Case {
        TemplateImage image;
        Size size;
    };
    // At height 18 the ink is 0.52 × 18 = 9.36 high, under the cap of 9.5. The width is then 19.2
    // × 9.36 / 14.3 = 12.57, rounded up to 13, plus 2, which gives 15.
    for (const Case& c :
         std::vector<Case>{{PellucorMark::image(18, appGlyph()), {15, 18}},
                           // 0.52 × 20 is over the cap: 9.5 / 14.3.
                           {PellucorMark::image(20, appGlyph()), {std::ceil(19.2 * 9.5 / 14.3) + 2, 20}},
                           {PellucorMark::image(18), {19, 18}},
                           {PellucorMark::imageOfWidth(25.6), {25.6, 15}}}) {
        EXPECT_EQ(c.image.size, c.size);
        EXPECT_TRUE(c.image.isTemplate);
    }
    EXPECT_EQ(PellucorMark::image(18).accessibilityDescription, "Pellucor");
    EXPECT_EQ(PellucorMark::image(18, appGlyph()).accessibilityDescription, "Pellucor Mosaq");
}

TEST(PellucorMark, SizesThatAreNotPositiveNumbersGiveAnEmptyImage) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    // NaN fails every comparison, so a plain test for "zero or less" would let it through;
    // infinity needs its own refusal as well.
    for (double bad : {0.0, -4.0, nan, inf}) {
        EXPECT_EQ(PellucorMark::image(bad).size, (Size{0, 0})) << bad;
        EXPECT_EQ(PellucorMark::imageOfWidth(bad).size, (Size{0, 0})) << bad;
        EXPECT_EQ(PellucorMark::image(bad).render(2), nullptr);
    }
    // Bounds of zero width would mean dividing by zero when scaling to a width, so the height has
    // to come out as 0.
    PellucorGlyph flat{"flat", Rect(0, 0, 0, 10), nullptr};
    EXPECT_EQ(PellucorMark::imageOfWidth(20, flat).size.height, 0);
}

TEST(PellucorMark, DrawsCentredInkAndFailsWithoutAContext) {
    TemplateImage image = PellucorMark::image(18);
    EXPECT_FALSE(image.draw(nullptr, Rect(0, 0, 19, 18)));
    auto canvas = image.render(2);
    ASSERT_NE(canvas, nullptr);
    // Cairo may hold back drawing, so the surface is flushed before its bytes are read directly.
    cairo_surface_flush(canvas->surface());
    const unsigned char* data = cairo_image_surface_get_data(canvas->surface());
    // Rows may be padded, so the stride, not the width times 4, leads from one row to the next.
    int stride = cairo_image_surface_get_stride(canvas->surface());
    int inked = 0, edge = 0;
    for (int y = 0; y < canvas->pixelHeight(); ++y)
        for (int x = 0; x < canvas->pixelWidth(); ++x) {
            bool on = data[y * stride + x * 4 + 3] > 0;  // alpha, little-endian ARGB
            inked += on;
            // Counts ink in the first and last pixel rows only; the left and right columns aren't
            // checked.
            edge += on && (y == 0 || y == canvas->pixelHeight() - 1);
        }
    EXPECT_GT(inked, 100);
    EXPECT_EQ(edge, 0);  // centred: the waves keep clear of the top and bottom
}

}  // namespace
}  // namespace pellucor
