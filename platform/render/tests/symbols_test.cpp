#include "platform/render/symbols.h"

#include <gtest/gtest.h>

namespace pellucor::platform::render {
namespace {

int inkIn(const Canvas& c, const Rect& r) {
    int n = 0;
    for (double x = r.minX(); x < r.maxX(); x += 0.5)
        for (double y = r.minY(); y < r.maxY(); y += 0.5)
            n += c.pixelAt({x, y}).a > 60;
    return n;
}

TEST(Symbols, NamesReadAsGlyphWithEnclosure) {
    for (const char* name : {"checkmark", "xmark.circle.fill", "plus", "square.grid.3x2.fill", "chevron.right",
                             "hand.raised.fill", "battery.75percent", "moonphase.first.quarter", "info.circle",
                             "arrow.up.and.down.and.arrow.left.and.right", "rectangle.split.2x2", "gearshape.fill",
                             "rectangle.lefthalf.inset.filled", "headphones", "timer", "airpodpro.left"})
        EXPECT_TRUE(Symbols::knows(name)) << name;
    EXPECT_FALSE(Symbols::knows("flux.capacitor"));
}

TEST(Symbols, FilledEnclosureCutsTheGlyphOut) {
    Canvas canvas({40, 40});
    Symbols::draw(canvas, "xmark.circle.fill", {0, 0, 40, 40}, {0, 0, 0, 1});
    EXPECT_EQ(canvas.pixelAt({20, 20}).a, 0);   // the cross's centre is a hole
    EXPECT_EQ(canvas.pixelAt({20, 6}).a, 255);  // the disc around it is solid
    EXPECT_EQ(canvas.pixelAt({1, 1}).a, 0);     // outside the disc
}

TEST(Symbols, UnknownNameDrawsAPlaceholderAndIsLoggedOnce) {
    Canvas canvas({20, 20});
    Symbols::draw(canvas, "flux.capacitor", {0, 0, 20, 20}, {0, 0, 0, 1});
    Symbols::draw(canvas, "flux.capacitor", {0, 0, 20, 20}, {0, 0, 0, 1});
    EXPECT_GT(inkIn(canvas, {0, 0, 20, 20}), 20);
    auto unknown = Symbols::unknownNames();
    EXPECT_EQ(std::count(unknown.begin(), unknown.end(), "flux.capacitor"), 1);
}

}  // namespace
}  // namespace pellucor::platform::render
