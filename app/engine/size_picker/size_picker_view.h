#pragma once

// The whole content of the size picker's window: a floating glass card with a
// header naming the target window and what is picked, the grid, and a footer
// naming the gestures and keys, inside a clear margin that leaves room for
// its shadow. It only reads the model and the colour scheme.

#include <memory>

#include "app/engine/size_picker/size_picker_model.h"
#include "platform/ui/color.h"
#include "platform/ui/view.h"

namespace pellucor {

struct SizePickerView {
    static constexpr double cornerRadius = 26;
    // Room around the card for its shadow, included in the window.
    static constexpr platform::ui::EdgeInsets margin{30, 44, 64, 44};
    static constexpr double hiddenScale = 0.97;
    static constexpr const char* untitledLine = "Pick a size and place";

    std::shared_ptr<SizePickerModel> model;

    // How strongly the card's shadow shows in each scheme.
    static double shadowStrength(platform::ui::ColorScheme scheme);

    platform::ui::View body() const;
};

}  // namespace pellucor
