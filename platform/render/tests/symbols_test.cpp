/*
 * Looks up symbols by name and draws them in black on small canvases, then judges the result by
 * its pixels. Shapes are compared by counting inked samples or by reading alpha at points chosen
 * to lie well inside or outside a shape. The record of unknown names belongs to Symbols rather
 * than to a canvas, so the last test reads it back after drawing.
 */
#include "platform/render/symbols.h"

#include <gtest/gtest.h>

#include <string>

namespace pellucor::platform::render {
namespace {

// Samples the rectangle at half-unit steps, so {0, 0, 20, 20} gives 40 by 40 = 1600 samples. Alpha
// of 60 or less counts as empty, which keeps faint antialiased edges out of the sum.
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
                             "rectangle.lefthalf.inset.filled", "headphones", "timer", "airpodpro", "option"})
        EXPECT_TRUE(Symbols::knows(name)) << name;
    EXPECT_FALSE(Symbols::knows("flux.capacitor"));
}

TEST(Symbols, ALongerNameIsNotDrawnAsItsFirstWords) {
    // Each names another shape than its first words do.
    for (const char* name : {"arrow.right.sideways", "hand.point.left", "rectangle.on.rectangle.angled"})
        EXPECT_FALSE(Symbols::knows(name)) << name;
    Canvas longer({20, 20}), shorter({20, 20});
    Symbols::draw(longer, "arrow.right.to.line", {0, 0, 20, 20}, {0, 0, 0, 1});
    Symbols::draw(shorter, "arrow.right", {0, 0, 20, 20}, {0, 0, 0, 1});
    // The strip covers the last 4 units of the width, 8 by 40 = 320 samples. The margin of 10
    // keeps a stray edge pixel from passing for the line.
    EXPECT_GT(inkIn(longer, {16, 0, 4, 20}), inkIn(shorter, {16, 0, 4, 20}) + 10);  // the line it points to
}

TEST(Symbols, FillFormsFillTheirBodies) {
    struct Case {
        const char* name;
        Point inside;  // within the body, clear of its outline
    } cases[] = {{"hand.raised", {14, 29}},
                 {"lock.shield", {10, 16}},
                 {"gearshape", {20, 10}},
                 {"square.stack.3d.up", {20, 26}}};
    for (const Case& c : cases) {
        Canvas outline({40, 40}), filled({40, 40});
        Symbols::draw(outline, c.name, {0, 0, 40, 40}, {0, 0, 0, 1});
        // The same point is read in both drawings, so the pair of checks fails if the suffix is
        // ignored or if the plain form is already filled.
        Symbols::draw(filled, std::string(c.name) + ".fill", {0, 0, 40, 40}, {0, 0, 0, 1});
        EXPECT_EQ(outline.pixelAt(c.inside).a, 0) << c.name;
        EXPECT_EQ(filled.pixelAt(c.inside).a, 255) << c.name;
    }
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
    // The placeholder must leave visible ink, more than 20 of the 1600 samples, but its shape is
    // left open.
    EXPECT_GT(inkIn(canvas, {0, 0, 20, 20}), 20);
    auto unknown = Symbols::unknownNames();
    EXPECT_EQ(std::count(unknown.begin(), unknown.end(), "flux.capacitor"), 1);

    // Drawing a known name must not add it to the record.
    Symbols::draw(canvas, "option", {0, 0, 20, 20}, {0, 0, 0, 1});
    unknown = Symbols::unknownNames();
    EXPECT_EQ(std::count(unknown.begin(), unknown.end(), "option"), 0);
}

}  // namespace
}  // namespace pellucor::platform::render
