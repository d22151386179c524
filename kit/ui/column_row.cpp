/*
 * Builds the parts of a settings page as small views that are nested by their owner. A row takes a
 * well as content, and a well takes a symbol; each has its own `selected` flag, so the owner must
 * set them alike for the colours to match. The caption and the note read the spacing of the stack
 * around them from the environment and subtract it from their padding, so their visible gaps do
 * not depend on that stack.
 */
#include "kit/ui/column_row.h"

#include "kit/ui/selectable_row.h"

namespace pellucor {

using namespace platform::ui;

View ColumnRow::body() const {
    Shape highlight = RoundedRectangle(15);
    View texts = VStack(HorizontalAlignment::leading, 1,
                        {Text(title).font(Font::system(titleSize, Font::Weight::semibold)).lineLimit(1),
                         subtitle ? Text(*subtitle)
                                        .font(Font::system(12))
                                        .foregroundStyle(selected ? Color::white() : House::inkSecondary())
                                        .contentTransition(ContentTransition::opacity())
                                        .lineLimit(1)
                                  : EmptyView()})
                     .frame(Frame().maxWidth(infinity).alignment(Alignment::leading()));
    // Selection wins over hovering. A selected row turns to the accent fill, which is why its
    // title and subtitle switch to white.
    View background = selected    ? fill(highlight, House::accent()).shadow(House::accentShadow(), 4, 0, 3)
                      : *hovering ? fill(highlight, House::well())
                                  : EmptyView();
    View label = HStack(VerticalAlignment::center, gap, {well, texts})
                     .foregroundStyle(selected ? Color::white() : House::ink())
                     .padding(EdgeInsets{.leading = inset, .trailing = 12})
                     .frame(std::nullopt, height)
                     // Neighbouring rows' highlights never touch.
                     .background(background.padding(Edges::vertical(), 2))
                     .contentShape(RoundedRectangle(16));
    // The button helper receives the hover state that the background above reads, so the row
    // itself installs no hover handler.
    return selectableRowButton(label, choose, hovering, selected);
}

View RowWell::body() const {
    Shape tile = round ? Circle() : RoundedRectangle(size * 0.31);
    // The content is clipped as well as backed, so a picture that fills the well gets its corners
    // too. At size 28 the clip radius is 8.68, or 14 when round, which is half the side and so a
    // circle.
    return content.frame(size, size)
        .background(fill(tile, selected ? Color::white().opacity(0.92) : House::tileFill()))
        .clipShape(RoundedRectangle(size * (round ? 0.5 : 0.31)));
}

View WellSymbol::body() const {
    // An explicit tint wins even when selected. Without one, a selected symbol takes the accent
    // colour, to stand out on the nearly white well of a selected row.
    Color color = tint ? *tint : selected ? House::accent() : House::ink();
    return ImageView(Image::systemName(symbol).withRenderingMode(Image::RenderingMode::hierarchical))
        .font(Font::system(size, Font::Weight::semibold))
        .foregroundStyle(color);
}

View RowModule::body() const {
    return houseModule(VStack(HorizontalAlignment::center, 0, {content}).padding(5), 21, false, true);
}

View ModuleLabel::body() const {
    // The padding may be negative, which takes back part of the stack's own gap. With a spacing of
    // 10 and a `top` of 18, the padding is 8 above and -3 below, leaving 18 and 7 visible.
    double spacing = environment().get(moduleStackSpacing);
    // In a stack spaced by `spacing`, the visible gaps are `top` above and 7 below.
    return HStack(VerticalAlignment::firstTextBaseline, std::nullopt,
                  {Text(title).font(Font::system(12, Font::Weight::semibold)), Spacer(10),
                   note ? Text(*note).font(Font::system(12)) : EmptyView()})
        .foregroundStyle(House::inkSecondary())
        .lineLimit(1)
        .padding(EdgeInsets{.top = top - spacing, .leading = 10, .bottom = 7 - spacing, .trailing = 10});
}

View ColumnNote::body() const {
    // Only the gap above is corrected, to 12 points in total; below the note the stack's ordinary
    // spacing stands.
    double spacing = environment().get(moduleStackSpacing);
    return HStack(VerticalAlignment::firstTextBaseline, 9,
                  {Symbol("info.circle").font(Font::system(13)),
                   Text(text).font(Font::system(12)).lineSpacing(1.5).fixedSize(false, true)})
        .font(Font::system(12))
        .foregroundStyle(House::inkSecondary())
        .padding(EdgeInsets{.top = 12 - spacing, .leading = 10, .trailing = 10});
}

View InspectorPanel::body() const {
    Shape card = RoundedRectangle(24);
    // Cut to the rounded corners at the top and bottom, but along the middle
    // content may reach 24 points past the sides.
    View mask = ZStack(
        Alignment::center(),
        {fill(card, Color::black()),
         fill(Shape::rectangle(), Color::black()).padding(Edges::vertical(), 24).padding(Edges::horizontal(), -24)});
    static const Color shadow = House::dynamic(Color::hex(0x081848, 0.14), Color::black().opacity(0.30));
    // The rim lies over the content, so it must let clicks through to the controls beneath it.
    View rim = ZStack(Alignment::center(),
                      {TopEdgeHighlight{card, House::highlight()}, strokeBorder(card, House::glassRim(), 0.5),
                       strokeBorder(card.inset(-0.5), House::glassEdge(), 0.5)})
                   .allowsHitTesting(false);
    // The order matters: the mask cuts the content alone. Were it applied after the background and
    // the overlay, it would also cut the shadow and the line drawn just outside the card's edge.
    return content.frame(Frame().maxWidth(infinity).maxHeight(infinity).alignment(Alignment::top()))
        .mask(mask)
        .background(fill(card, House::glassFill()).shadow(shadow, 16, 0, 12))
        .overlay(rim);
}

}  // namespace pellucor
