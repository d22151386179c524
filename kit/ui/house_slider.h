#pragma once

// The kit's range slider: a knob dragged along a track, with an accent fill
// up to the knob. The value lives with the caller; the knob is placed from
// it on every layout. The title is only its accessibility label.

#include <string>

#include "kit/ui/house.h"
#include "platform/ui/view.h"

namespace pellucor {

// The slider's maths, for a control `width` wide with a knob of `knob`.
struct SliderGeometry {
    double width = 0;
    double knob = 0;
    double lower = 0;
    double upper = 1;

    // Never zero, so an empty range still places the knob.
    double span() const;
    double clamped(double value) const;
    // The knob's centre, between knob / 2 and width - knob / 2.
    double knobCentre(double value) const;
    // The accent fill, never narrower than its own height.
    double fillWidth(double value) const;
    // The value for a pointer at `x` in the control, inside the range.
    double valueAt(double x) const;
    double increment(double value) const;
    double decrement(double value) const;
};

// The whole number an assistive technology reads for `value`.
std::string sliderAccessibilityValue(double value);

struct HouseSlider {
    std::string title;
    platform::ui::Binding<double> value;
    double lower = 0;
    double upper = 1;
    double knob = 20;

    platform::ui::View body() const;
};

}  // namespace pellucor
