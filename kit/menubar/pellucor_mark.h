#pragma once

// Menu-bar marks as vector glyphs rendered into template images, so the menu
// bar can tint them for either appearance. `PellucorGlyph` is one glyph (its
// name, the box its drawing occupies, its drawing); `PellucorMark` holds the
// maker's own glyph, its strokes and inks, and turns any glyph into an image
// of a given height or width. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/desktop/window_list.h"
#include "platform/geometry/geometry.h"
#include "platform/render/canvas.h"

namespace pellucor {

// What a glyph draws with: the few path and ink calls the marks use, in
// glyph coordinates with y growing downward.
class GlyphContext {
  public:
    explicit GlyphContext(platform::render::Canvas& canvas) : canvas_(canvas) {}

    void translate(double dx, double dy) { canvas_.translate(dx, dy); }
    void scale(double sx, double sy);
    void setLineWidth(double width) { line_.lineWidth = width; }
    void setRoundCaps() { line_.lineCap = platform::render::LineCap::round; }
    // Both the fill and the stroke colour.
    void setInk(platform::ui::RGBA ink) { ink_ = ink; }
    void moveTo(Point p) { path_.moveTo(p); }
    void lineTo(Point p) { path_.lineTo(p); }
    void curveTo(Point c1, Point c2, Point p) { path_.curveTo(c1, c2, p); }
    // A rectangle with circular corners of `radius`, added to the path.
    void addRoundedRect(const Rect& r, double radius) { path_.addRoundedRect(r, radius, false); }
    void strokePath();
    void fillPath();

  private:
    platform::render::Canvas& canvas_;
    platform::render::Path path_;
    platform::render::StrokeStyle line_;
    platform::ui::RGBA ink_{0, 0, 0, 1};
};

struct PellucorGlyph {
    std::string name;
    Rect bounds;
    std::function<void(GlyphContext&)> draw;
};

// An image drawn on demand, at whatever scale it is wanted, through its drawing.
struct TemplateImage {
    Size size;
    bool isTemplate = true;
    std::string accessibilityDescription;
    // Draws into the image's rectangle; false when there is no context to draw in.
    std::function<bool(GlyphContext*, Rect)> draw;

    // A representation at `scale` pixels a point; empty when the drawing failed.
    std::unique_ptr<platform::render::Canvas> render(double scale) const;
    // For a status item's button: drawn again at each scale the menu bar asks for.
    platform::StatusItemImage statusItemImage() const;
};

struct PellucorMark {
    PellucorMark() = delete;

    static constexpr double strokeWidth = 3.2;
    static constexpr double secondStrokeWidth = 2.6;
    // Every glyph is scaled against the maker's glyph's height.
    static constexpr double referenceHeight = 14.3;

    static const PellucorGlyph& glyph();

    static TemplateImage image(double height, const std::optional<PellucorGlyph>& glyph = std::nullopt);
    static TemplateImage imageOfWidth(double width, const std::optional<PellucorGlyph>& glyph = std::nullopt);

    static void ink(GlyphContext& context);
    static void secondaryInk(GlyphContext& context);
    static void rule(GlyphContext& context, double y);
    // Centres the glyph's bounds in `rect` at scale `s` and draws it; false without a context.
    static bool drawGlyph(GlyphContext* context, const Rect& rect, const PellucorGlyph& glyph, double s);
};

}  // namespace pellucor
