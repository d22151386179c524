/*
 * Converts a value to a knob position and a pointer position back to a value, and draws the slider
 * from the result. The view makes a `SliderGeometry` from the measured width for drawing and
 * dragging, and another for accessibility steps. Changes go out through the binding, and the knob
 * is placed from the value read back, so the view stores no position of its own.
 */
#include "kit/ui/house_slider.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace pellucor {

using namespace platform::ui;

namespace {
constexpr double trackHeight = 6;
}

// The floor keeps `knobCentre` from dividing by zero when the range is empty.
double SliderGeometry::span() const { return std::max(0.0001, upper - lower); }

// Unlike `std::clamp`, this stays defined when `lower` exceeds `upper`, and then gives `upper`.
double SliderGeometry::clamped(double value) const { return std::min(upper, std::max(lower, value)); }

// The centre travels the width less one knob, so the knob never overhangs the ends. With width
// 220, knob 20 and range 0 to 100, a value of 25 lies at 200 * 0.25 + 10 = 60.
double SliderGeometry::knobCentre(double value) const {
    return (width - knob) * (clamped(value) - lower) / span() + knob / 2;
}

double SliderGeometry::fillWidth(double value) const { return std::max(trackHeight, knobCentre(value)); }

// The inverse of `knobCentre`: in the same example x = 60 gives 50 / 200, so 25. The floor of 1
// avoids a division by zero when the track is no wider than the knob.
double SliderGeometry::valueAt(double x) const {
    double fraction = std::clamp((x - knob / 2) / std::max(1.0, width - knob), 0.0, 1.0);
    // The span's floor would carry an empty range past its upper bound.
    return clamped(lower + span() * fraction);
}

// Steps by a twentieth of the true range, not of `span()`, so an empty range does not move. From 0
// to 100 the step is 5, and 98 stops at 100.
double SliderGeometry::increment(double value) const { return std::min(upper, value + (upper - lower) / 20); }

double SliderGeometry::decrement(double value) const { return std::max(lower, value - (upper - lower) / 20); }

std::string sliderAccessibilityValue(double value) {
    char text[64];
    // Whole numbers that fit; anything else is read as it is.
    if (std::isfinite(value) && std::fabs(value) < 9.2e18) {
        // The bound above lies just under the largest `long long`, so the rounded value always
        // fits; infinities and NaN take the other branch.
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(std::llround(value)));
    } else {
        std::snprintf(text, sizeof text, "%g", value);
    }
    return text;
}

View HouseSlider::body() const {
    auto binding = value;
    double lowerBound = lower, upperBound = upper, knobSide = knob;
    double current = value.get();
    bool enabled = environment().isEnabled;
    return GeometryReader([=](Size size) {
               SliderGeometry geometry{size.width, knobSide, lowerBound, upperBound};
               double x = geometry.knobCentre(current);
               return ZStack(Alignment::leading(),
                             {fill(Capsule(), House::track()).frame(std::nullopt, trackHeight),
                              fill(Capsule(), House::accent()).frame(geometry.fillWidth(current), trackHeight),
                              fill(Circle(), Color::white())
                                  .shadow(Color::black().opacity(0.3), 2, 0, 1)
                                  .overlay(strokeBorder(Circle(), Color::black().opacity(0.08), 0.5))
                                  .frame(knobSide, knobSide)
                                  .offset(x - knobSide / 2, 0)})
                   .frame(size.width, knobSide, Alignment::leading())
                   .contentShape(Shape::rectangle())
                   .gesture(DragGesture(0, CoordinateSpace::local).onChanged([=](const DragValue& drag) {
                       if (!enabled) return;
                       binding.set(geometry.valueAt(drag.location.x));
                   }));
           })
        .frame(std::nullopt, knob)
        .accessibilityElement(AccessibilityChildBehavior::ignore)
        .accessibilityLabel(title)
        .accessibilityValue(sliderAccessibilityValue(current))
        .accessibilityAdjustableAction([=](AccessibilityAdjustment direction) {
            // The width can be zero because the steps use only the bounds.
            SliderGeometry geometry{0, knobSide, lowerBound, upperBound};
            double now = binding.get();
            binding.set(direction == AccessibilityAdjustment::increment ? geometry.increment(now)
                                                                        : geometry.decrement(now));
        });
}

}  // namespace pellucor
