#include "app/engine/size_picker/size_picker_view.h"

#include "app/engine/size_picker/size_picker_grid.h"

namespace pellucor {

using namespace platform::ui;

View SizePickerView::body() const {
    const Size size = observe(model->gridSize);
    return View(SizePickerGrid{model})
        .frame(size.width, size.height)
        .padding(14)
        .padding(EdgeInsets{30, 44, 64, 44})
        .fixedSize()
        .accessibilityElement(AccessibilityChildBehavior::contain)
        .accessibilityLabel("Size picker");
}

}  // namespace pellucor
