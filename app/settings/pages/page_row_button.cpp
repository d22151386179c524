/*
 * Wraps a row's label in a plain button and derives its fill, animations and accessibility traits
 * from the selected flag and the hover state.
 */
#include "app/settings/pages/page_row_button.h"

#include "kit/ui/house.h"

namespace pellucor {

using namespace platform::ui;

View pageRowButton(View label, std::function<void()> choose, bool selected, const State<bool>& hovering,
                   const PageRowLook& look) {
    const Shape background = RoundedRectangle(look.cornerRadius);
    // Selection wins over hovering, so a selected row keeps its tint under the pointer.
    View fillView = selected    ? fill(background, look.tint.opacity(0.16))
                    : *hovering ? fill(background, House::well())
                                : EmptyView();
    // The hover handler captures its own copy of the state, because the reference parameter may be
    // gone by the time the pointer moves.
    return Button(label, std::move(choose))
        .buttonStyle(PlainButtonStyle())
        .background(fillView)
        .padding(Edges::vertical(), 2)
        .onHover([hovering](bool inside) { hovering.set(inside); })
        .animation(PellucorMotion::quick(), *hovering)
        .animation(PellucorMotion::standard(), selected)
        .accessibilityAddTraits(selected ? AccessibilityTrait::button | AccessibilityTrait::selected
                                         : AccessibilityTrait::button);
}

}  // namespace pellucor
