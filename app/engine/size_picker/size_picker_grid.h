#pragma once

// The size picker's grid: rounded cells standing for the screen's usable
// area, a dashed outline where the window is now and an accent plate over the
// selection. Presses and drags go to the model's callbacks as cells, hovering
// into `hovered`; the selection itself is the controller's to change.

#include <memory>

#include "app/engine/size_picker/size_picker_model.h"
#include "platform/ui/state.h"
#include "platform/ui/view.h"

namespace pellucor {

struct SizePickerGrid {
    std::shared_ptr<SizePickerModel> model;
    // Whether the current press has been reported through `onPress`.
    platform::ui::State<bool> pressed{false};

    // "Grid of 6 columns and 4 rows".
    static std::string accessibilityLabel(const PickerGrid& grid);

    platform::ui::View body() const;
};

}  // namespace pellucor
