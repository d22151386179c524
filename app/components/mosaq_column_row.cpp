/*
 * Draws one row of a settings list as three siblings: a button made of the square and texts, the
 * caller's control, and a chevron. The button alone calls `choose`, because the control sits
 * outside it. Hovering is held in the row's state: the hover callback sets it, and the body reads
 * it to fill the background and to animate the change.
 */
#include "app/components/mosaq_column_row.h"

#include "app/components/mosaq_settings_palette.h"

namespace pellucor {

using namespace platform::ui;

View MosaqColourSquare::body() const {
    // Off replaces the row's colour with a faint grey-out of the secondary ink, while the symbol
    // stays white. The corner scales with the size, about 7 points at the default 26.
    return fill(RoundedRectangle(0.27 * size), isOn ? color : MosaqSettingsPalette::inkSecondary().opacity(0.45))
        .frame(size, size)
        .overlay(Symbol(symbol).font(Font::system(0.5 * size, Font::Weight::semibold)).foregroundStyle(Color::white()))
        .accessibilityHidden(true);
}

View MosaqColumnRow::body() const {
    // The texts take all the width left over, which pushes the control and chevron to the trailing
    // edge and makes the space beside a short title part of the button.
    View texts = VStack(HorizontalAlignment::leading, 2,
                        {Text(title)
                             .font(Font::system(13))
                             .foregroundStyle(isOn ? MosaqSettingsPalette::ink() : MosaqSettingsPalette::inkSecondary())
                             .lineLimit(1),
                         subtitle ? Text(*subtitle)
                                        .font(Font::system(11.5))
                                        .foregroundStyle(MosaqSettingsPalette::inkSecondary())
                                        .contentTransition(ContentTransition::opacity())
                                        .lineLimit(1)
                                  : EmptyView()})
                     .frame(Frame().maxWidth(infinity).alignment(Alignment::leading()));
    // The rectangular content shape lets the gaps between square and texts take clicks too.
    View label = HStack(VerticalAlignment::center, 12,
                        {MosaqColourSquare{.symbol = symbol, .color = color, .isOn = isOn}, texts})
                     .contentShape(Shape::rectangle());
    // Selection is told only through the trait; no colour or font here depends on it.
    View button = Button(label, choose)
                      .buttonStyle(PlainButtonStyle())
                      .accessibilityAddTraits(selected ? AccessibilityTrait::button | AccessibilityTrait::selected
                                                       : AccessibilityTrait::button);
    // Decoration only: it lies outside the button and is hidden from assistive technology.
    View chevron = Symbol("chevron.right")
                       .font(Font::system(11, Font::Weight::semibold))
                       .foregroundStyle(MosaqSettingsPalette::inkSecondary().opacity(0.7))
                       .accessibilityHidden(true);
    // The fill is inset by 2 points above and below, so a row at the minimum height of 48 shows a
    // fill 44 tall.
    View hover = fill(RoundedRectangle(8), *hovering ? MosaqSettingsPalette::rowHover() : Color::clear())
                     .padding(Edges::vertical(), 2);
    // The callback captures its own copy of the state, not this row, which may be gone by the time
    // the pointer moves.
    auto hoverState = hovering;
    return HStack(VerticalAlignment::center, 10, {button, trailing, chevron})
        .padding(Edges::horizontal(), 10)
        .frame(Frame().minHeight(48).alignment(Alignment::center()))
        .background(hover)
        .onHover([hoverState](bool inside) { hoverState.set(inside); })
        .animation(PellucorMotion::quick(), *hovering);
}

}  // namespace pellucor
