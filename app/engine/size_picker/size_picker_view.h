#pragma once

// The whole content of the size picker's window: a floating glass card
// naming the target window and what is picked, the grid, and the keys. It
// only reads the model.

#include <memory>

#include "app/engine/size_picker/size_picker_model.h"
#include "platform/ui/view.h"

namespace pellucor {

struct SizePickerView {
    std::shared_ptr<SizePickerModel> model;

    platform::ui::View body() const;
};

}  // namespace pellucor
