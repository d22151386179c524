#pragma once

// The kit's on/off switch: a capsule track with a white knob that slides to
// the trailing end when on. Its title is only its accessibility label; the
// page places its own text beside it.

#include <string>

#include "kit/ui/house.h"
#include "platform/ui/view.h"

namespace pellucor {

struct HouseSwitch {
    std::string title;
    platform::ui::Binding<bool> isOn;
    double width = 40;
    double height = 24;

    platform::ui::View body() const;
};

// "On" or "Off", looked up for translation.
std::string onOffText(bool on);

}  // namespace pellucor
