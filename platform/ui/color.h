#pragma once

// Colours of the view layer: sRGB values with an opacity, the platform's white,
// black and clear, and adaptive pairs that pick their member from the
// appearance they are drawn in.

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace pellucor::platform::ui {

// A drawing appearance, named as the platform names them ("aqua",
// "darkAqua", "vibrantDark", "accessibilityHighContrastDarkAqua", ...).
struct Appearance {
    std::string name = "aqua";

    static Appearance aqua() { return {"aqua"}; }
    static Appearance darkAqua() { return {"darkAqua"}; }

    // The best match among `names`, in the platform's sense: a dark appearance
    // matches "darkAqua", a light one "aqua"; an unknown one matches nothing.
    std::optional<std::string> bestMatch(const std::vector<std::string>& names) const;
    bool isDark() const;
    friend bool operator==(const Appearance&, const Appearance&) = default;
};

enum class ColorScheme { light, dark };

// A colour ready to draw: sRGB components and opacity, each 0...1.
struct RGBA {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;
    friend bool operator==(const RGBA&, const RGBA&) = default;
};

class Color {
  public:
    Color() : Color(RGBA{0, 0, 0, 0}) {}
    explicit Color(RGBA rgba);

    static Color sRGB(double red, double green, double blue, double opacity = 1);
    // 0xRRGGBB.
    static Color hex(unsigned rgb, double opacity = 1);
    static Color white();
    static Color black();
    static Color clear();
    // Takes `dark` when the drawing appearance's best match among dark aqua and
    // aqua is dark aqua, `light` otherwise.
    static Color dynamic(Color light, Color dark);

    // Multiplies the opacity (of both members of an adaptive colour).
    Color opacity(double factor) const;

    RGBA resolve(const Appearance& appearance) const;
    RGBA resolve(ColorScheme scheme) const;
    bool isDynamic() const;

    // Same description (same members, same values).
    friend bool operator==(const Color& a, const Color& b);

    struct Data;

  private:
    explicit Color(std::shared_ptr<const Data> data) : data_(std::move(data)) {}
    std::shared_ptr<const Data> data_;
};

struct Color::Data {
    RGBA rgba;
    std::shared_ptr<const Data> light;
    std::shared_ptr<const Data> dark;
    double opacity = 1;  // applied on top of an adaptive pair's member
};

// A point in a view's unit square, (0, 0) at the top leading corner.
struct UnitPoint {
    double x = 0;
    double y = 0;
    static constexpr UnitPoint topLeading() { return {0, 0}; }
    static constexpr UnitPoint top() { return {0.5, 0}; }
    static constexpr UnitPoint topTrailing() { return {1, 0}; }
    static constexpr UnitPoint leading() { return {0, 0.5}; }
    static constexpr UnitPoint center() { return {0.5, 0.5}; }
    static constexpr UnitPoint trailing() { return {1, 0.5}; }
    static constexpr UnitPoint bottomLeading() { return {0, 1}; }
    static constexpr UnitPoint bottom() { return {0.5, 1}; }
    static constexpr UnitPoint bottomTrailing() { return {1, 1}; }
    friend bool operator==(const UnitPoint&, const UnitPoint&) = default;
};

struct GradientStop {
    Color color;
    double location = 0;
};

struct LinearGradient {
    std::vector<GradientStop> stops;
    UnitPoint startPoint = UnitPoint::top();
    UnitPoint endPoint = UnitPoint::bottom();

    // Evenly spaced stops.
    static LinearGradient evenly(std::vector<Color> colors, UnitPoint start, UnitPoint end);
};

// What a shape or a text is painted with.
class ShapeStyle {
  public:
    ShapeStyle() = default;
    ShapeStyle(Color color) : value_(std::move(color)) {}
    ShapeStyle(LinearGradient gradient) : value_(std::move(gradient)) {}

    const Color* color() const { return std::get_if<Color>(&value_); }
    const LinearGradient* gradient() const { return std::get_if<LinearGradient>(&value_); }
    // A plain colour resolves as itself; a gradient as its first stop.
    RGBA resolve(const Appearance& appearance) const;

  private:
    std::variant<Color, LinearGradient> value_;
};

}  // namespace pellucor::platform::ui
