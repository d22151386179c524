#pragma once

// The newer systems' own glass as a renderer node, and the platform's glass
// view that shows it. The node takes the size it is offered; the renderer
// draws a clear, bright refraction of what lies behind in a rounded
// rectangle, with the tint on top.

#include <optional>

#include "platform/ui/platform_view.h"
#include "platform/ui/view.h"

namespace pellucor::platform::ui {

struct GlassEffect {
    enum class Style { regular = 0, clear = 1 };
    Style style = Style::regular;
    double cornerRadius = 0;
    std::optional<Color> tint;

    View body() const { return ColorView(Color::clear()); }
    // Drawn by the renderer from the value itself: an equal one draws the same.
    friend bool operator==(const GlassEffect&, const GlassEffect&) = default;
};

// The platform's glass view: every setter call is counted, so callers can
// show that an update with nothing changed leaves it alone.
class GlassEffectView : public PlatformView {
  public:
    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double radius) {
        ++setterCalls_;
        cornerRadius_ = radius;
    }
    GlassEffect::Style style() const { return style_; }
    void setStyle(GlassEffect::Style style) {
        ++setterCalls_;
        style_ = style;
    }
    const std::optional<Color>& tintColor() const { return tint_; }
    void setTintColor(std::optional<Color> tint) {
        ++setterCalls_;
        tint_ = std::move(tint);
    }
    int setterCalls() const { return setterCalls_; }

    View content() const override { return GlassEffect{style_, cornerRadius_, tint_}; }

  private:
    double cornerRadius_ = 0;
    GlassEffect::Style style_ = GlassEffect::Style::regular;
    std::optional<Color> tint_;
    int setterCalls_ = 0;
};

}  // namespace pellucor::platform::ui
