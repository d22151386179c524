#pragma once

// The one way between the screens' bottom-left space and the top-left space
// of the accessibility interface and the window server: a flip about the top
// of the primary display. Applying it there and back gives the start; the
// null rectangle stays null.

#include <concepts>
#include <iosfwd>
#include <optional>
#include <vector>

#include "layout/top_left_rect.h"
#include "platform/geometry/geometry.h"

namespace pellucor {

class SpaceFlip {
  public:
    constexpr SpaceFlip() = default;
    // About a primary display `mainHeight` high (its top in the bottom-left space).
    constexpr explicit SpaceFlip(double mainHeight) : mainHeight_(mainHeight) {}
    // About the top of the first frame, or of the first screen's frame (of
    // any list of things with a frame); none without any.
    static std::optional<SpaceFlip> primary(const std::vector<Rect>& frames);
    template <class Screen>
    requires requires(const Screen& screen) {
        { screen.frame } -> std::convertible_to<const Rect&>;
    }
    static std::optional<SpaceFlip> primary(const std::vector<Screen>& screens) {
        if (screens.empty()) return std::nullopt;
        return above(screens.front().frame);
    }

    double mainHeight() const { return mainHeight_; }

    Rect bottomLeft(const TopLeftRect& rect) const;
    Point bottomLeft(const TopLeftPoint& point) const;
    TopLeftRect topLeft(const Rect& rect) const;
    TopLeftPoint topLeft(const Point& point) const;

    friend constexpr bool operator==(const SpaceFlip&, const SpaceFlip&) = default;

  private:
    static SpaceFlip above(const Rect& primaryFrame) { return SpaceFlip(primaryFrame.maxY()); }
    static Rect flipped(const Rect& rect, double mainHeight);

    double mainHeight_ = 0;
};

std::ostream& operator<<(std::ostream& os, const SpaceFlip& flip);

}  // namespace pellucor
