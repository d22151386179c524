/*
 * Draws vector glyphs into images of a wanted height or width. image and imageOfWidth work out a
 * size and a scale and wrap them, with a copy of the glyph, in a TemplateImage whose drawing runs
 * anew for each render. That drawing goes through drawGlyph, which sets up the transforms and the
 * ink, and then through the glyph's own calls on a GlyphContext. The context collects a path until
 * it is stroked or filled.
 */
#include "kit/menubar/pellucor_mark.h"

#include <algorithm>
#include <cmath>

#include "platform/render/image_source.h"

namespace pellucor {

namespace render = platform::render;

void GlyphContext::scale(double sx, double sy) { canvas_.scaleAbout(sx, sy, {0, 0}); }

void GlyphContext::strokePath() {
    canvas_.stroke(path_, line_, render::Paint::solid(ink_));
    // Emptied so that the next stroke doesn't draw this path again; the two waves of the maker's
    // glyph differ in ink and width.
    path_ = {};
}

void GlyphContext::fillPath() {
    canvas_.fill(path_, render::Paint::solid(ink_));
    path_ = {};
}

std::unique_ptr<render::Canvas> TemplateImage::render(double scale) const {
    // The negated test also refuses NaN sizes, so no canvas is made for them.
    if (!(size.width > 0 && size.height > 0) || !draw) return nullptr;
    auto canvas = std::make_unique<render::Canvas>(size, scale);
    GlyphContext context(*canvas);
    if (!draw(&context, Rect(0, 0, size.width, size.height))) return nullptr;
    return canvas;
}

platform::StatusItemImage TemplateImage::statusItemImage() const {
    platform::StatusItemImage image;
    image.size = size;
    image.isTemplate = isTemplate;
    // Captures a copy of the whole image, since the status item may ask for pixels after this
    // object is gone.
    image.draw = [drawn = *this](double scale) -> std::optional<platform::ImagePixels> {
        auto canvas = drawn.render(scale);
        if (!canvas) return std::nullopt;
        platform::ui::Image pixels = render::imageFromSurface(canvas->surface());
        return platform::ImagePixels{int(pixels.intrinsicSize.width), int(pixels.intrinsicSize.height), *pixels.pixels};
    };
    return image;
}

void PellucorMark::ink(GlyphContext& context) { context.setInk({0, 0, 0, 1}); }
void PellucorMark::secondaryInk(GlyphContext& context) { context.setInk({0, 0, 0, 0.6}); }

// Puts the full ink back afterwards but leaves the line width at secondStrokeWidth, so a glyph
// that goes on with main strokes must set its width again.
void PellucorMark::rule(GlyphContext& context, double y) {
    secondaryInk(context);
    context.setLineWidth(secondStrokeWidth);
    context.moveTo({4.3, y});
    context.lineTo({26.4, y});
    context.strokePath();
    ink(context);
}

const PellucorGlyph& PellucorMark::glyph() {
    // The bounds must hold the strokes, not just their centre lines. The upper wave starts at x =
    // 4 with a half width of 1.6, reaching 2.4, and the box begins at 2.2; the lower one reaches
    // 23.5 + 1.3 = 24.8, and the box ends at 25.
    static const PellucorGlyph maker{"Pellucor", Rect(2.2, 10.7, 25.6, 14.3), [](GlyphContext& c) {
                                         auto wave = [&c](double high, double low) {
                                             c.moveTo({4, high});
                                             c.curveTo({7.6, high}, {7.6, low}, {11.3, low});
                                             c.curveTo({15, low}, {15, high}, {18.6, high});
                                             c.curveTo({22.2, high}, {22.3, low}, {26, low});
                                             c.strokePath();
                                         };
                                         c.setLineWidth(strokeWidth);
                                         ink(c);
                                         wave(17, 12.5);
                                         secondaryInk(c);
                                         c.setLineWidth(secondStrokeWidth);
                                         wave(23.5, 20.1);
                                     }};
    return maker;
}

bool PellucorMark::drawGlyph(GlyphContext* context, const Rect& rect, const PellucorGlyph& glyph, double s) {
    if (!context) return false;
    const Rect& b = glyph.bounds;
    // Read from the last call back: the box's corner moves to the origin, is scaled, then is
    // shifted to the centre. A glyph 14.3 high at s = 0.664 is 9.5 high, so in 22 points it starts
    // 6.25 down.
    context->translate((rect.width() - b.width() * s) / 2, (rect.height() - b.height() * s) / 2);
    context->scale(s, s);
    context->translate(-b.minX(), -b.minY());
    context->setRoundCaps();
    ink(*context);
    if (glyph.draw) glyph.draw(*context);
    return true;
}

namespace {

// A size that is not a positive number draws nothing rather than an image
// of an infinite or undefined size.
double positive(double value) { return std::isfinite(value) && value > 0 ? value : 0; }

TemplateImage imageAt(const PellucorGlyph& glyph, Size size, double s) {
    TemplateImage image;
    image.size = size;
    image.accessibilityDescription = glyph.name;
    // The glyph is captured by value because the caller's may be a temporary.
    image.draw = [glyph, s](GlyphContext* context, Rect rect) {
        return PellucorMark::drawGlyph(context, rect, glyph, s);
    };
    return image;
}

}  // namespace

TemplateImage PellucorMark::image(double height, const std::optional<PellucorGlyph>& glyph) {
    const PellucorGlyph& g = glyph ? *glyph : PellucorMark::glyph();
    const double h = positive(height);
    // The reference glyph takes 52% of the height, up to 9.5 points. At height 22, 11.44 is cut to
    // 9.5, so s is about 0.664 and the width below is ceil(17.007) + 2 = 20.
    const double s = std::min(0.52 * h, 9.5) / referenceHeight;
    const double width = h > 0 ? std::ceil(positive(g.bounds.width()) * s) + 2 : 0;
    return imageAt(g, {width, h}, s);
}

TemplateImage PellucorMark::imageOfWidth(double width, const std::optional<PellucorGlyph>& glyph) {
    const PellucorGlyph& g = glyph ? *glyph : PellucorMark::glyph();
    const double w = positive(width), glyphWidth = positive(g.bounds.width());
    // Unlike image, no margin is added: width 32 over 25.6 gives s = 1.25 and a height of
    // ceil(17.875) = 18. A glyph without a usable width gets scale 0, which leads to an empty
    // image.
    const double s = glyphWidth > 0 ? w / glyphWidth : 0;
    return imageAt(g, {w, std::ceil(positive(g.bounds.height()) * s)}, s);
}

}  // namespace pellucor
