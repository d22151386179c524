/*
 * Draws a coloured tile and two larger pieces that place it beside text. The row and the page head
 * each build a tile at their own size, and the tile scales its corners and symbol to match. The
 * row takes its selection and its action from its owner and keeps only the hover state itself,
 * which its hover handler writes and its background reads.
 */
#include "kit/ui/colour_tile.h"

namespace pellucor {

using namespace platform::ui;

const Color& ColourTile::offFill() {
    static const Color grey = House::dynamic(Color::sRGB(0.78, 0.78, 0.78), Color::sRGB(0.32, 0.32, 0.32));
    return grey;
}

View ColourTile::body() const {
    // Corner and symbol follow the tile's size: at 30 points the radius is 9 and the symbol 14.4,
    // at 44 points 13.2 and about 21.
    Shape tile = RoundedRectangle(0.3 * size);
    return Symbol(symbol)
        .font(Font::system(0.48 * size, Font::Weight::semibold))
        .foregroundStyle(Color::white())
        .frame(size, size)
        .background(fill(tile, isOn ? color : offFill()))
        .overlay(TopEdgeHighlight{tile, Color::white().opacity(0.25)})
        .accessibilityHidden(true);
}

View ColourColumnRow::body() const {
    Shape highlight = RoundedRectangle(15);
    // The texts take all the width left over, which pushes the trailing control to the row's end
    // and lets the empty space beside a short title belong to the button.
    View texts = VStack(HorizontalAlignment::leading, 1,
                        {Text(title)
                             .font(Font::system(13.5, Font::Weight::semibold))
                             .foregroundStyle(isOn ? House::ink() : House::inkSecondary())
                             .lineLimit(1),
                         subtitle ? Text(*subtitle)
                                        .font(Font::system(12))
                                        .foregroundStyle(House::inkSecondary())
                                        .contentTransition(ContentTransition::opacity())
                                        .lineLimit(1)
                                  : EmptyView()})
                     .frame(Frame().maxWidth(infinity).alignment(Alignment::leading()));
    View label = HStack(VerticalAlignment::center, 12, {ColourTile{symbol, color, 30, isOn}, texts})
                     .contentShape(Shape::rectangle());
    // Selection is tested first, so a selected row keeps its tint under the pointer.
    View background = selected    ? fill(highlight, color.opacity(0.16))
                      : *hovering ? fill(highlight, House::well())
                                  : EmptyView();
    // The handler runs after `body` has returned, so it captures its own copy of the state instead
    // of reaching through `this`.
    auto hover = hovering;
    // The trailing control stands beside the button, not inside its label, so using it is separate
    // from choosing the row. The background is inset by 2 above and below, making a highlight 46
    // points high in the 50-point row.
    return HStack(VerticalAlignment::center, 10,
                  {Button(label, choose)
                       .buttonStyle(PlainButtonStyle())
                       .accessibilityAddTraits(selected ? AccessibilityTrait::selected : AccessibilityTrait::none),
                   trailing})
        .padding(EdgeInsets{.leading = 7, .trailing = 10})
        .frame(std::nullopt, 50)
        .background(background.padding(Edges::vertical(), 2))
        .onHover([hover](bool inside) { hover.set(inside); })
        .animation(PellucorMotion::quick(), *hovering)
        .animation(PellucorMotion::standard(), selected);
}

View PageHead::body() const {
    // The detail may wrap: it keeps the width it is offered but takes its full height, so a long
    // text makes the card taller instead of being cut.
    View texts = VStack(HorizontalAlignment::leading, 2,
                        {Text(title).font(Font::system(15, Font::Weight::semibold)),
                         Text(detail)
                             .font(Font::system(12))
                             .foregroundStyle(House::inkSecondary())
                             .fixedSize(false, true)
                             .contentTransition(ContentTransition::opacity())})
                     .frame(Frame().maxWidth(infinity).alignment(Alignment::leading()));
    return houseModule(
        HStack(VerticalAlignment::center, 14, {ColourTile{symbol, color, 44, true}, texts, control}).padding(14), 21,
        false, true);
}

}  // namespace pellucor
