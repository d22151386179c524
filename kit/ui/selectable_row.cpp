/*
 * Wraps a finished label in a plain button that reports its choice to the caller and writes hover
 * into the state the row passed in.
 */
#include "kit/ui/selectable_row.h"

namespace pellucor {

using namespace platform::ui;

View selectableRowButton(const View& label, std::function<void()> choose, const State<bool>& hovering, bool selected) {
    // Copied for the callback, which outlives the reference parameter.
    auto hover = hovering;
    return Button(label, std::move(choose))
        .buttonStyle(PlainButtonStyle())
        .onHover([hover](bool inside) { hover.set(inside); })
        .animation(PellucorMotion::quick(), *hovering)
        .animation(PellucorMotion::standard(), selected)
        .accessibilityAddTraits(selected ? AccessibilityTrait::selected : AccessibilityTrait::none);
}

}  // namespace pellucor
