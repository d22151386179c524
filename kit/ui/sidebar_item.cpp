/*
 * Draws a selectable sidebar entry and a status card. The entry builds its label from the
 * selection and hover state and leaves the click, hover tracking and selected trait to
 * `selectableRowButton`. The card has no action: it lays a coloured dot over the caller's tile and
 * shows a title and status beside it.
 */
#include "kit/ui/sidebar_item.h"

#include "kit/ui/selectable_row.h"

#include "platform/ui/system_colors.h"

namespace pellucor {

using namespace platform::ui;

View ColourSidebarItem::body() const {
    // One shape serves the selected module, the hover fill and the clickable area, so what lights
    // up is also what responds.
    Shape entry = RoundedRectangle(14);
    View symbolDisc = Symbol(symbol)
                          .font(Font::system(13, Font::Weight::semibold))
                          .foregroundStyle(Color::white())
                          .frame(28, 28)
                          .background(fill(Circle(), color))
                          .overlay(TopEdgeHighlight{Circle(), Color::white().opacity(0.25)});
    // Selection is tested first, so a selected entry looks the same with or without the pointer
    // over it.
    View background = selected    ? View(HouseModule{entry, false, false, true})
                      : *hovering ? fill(entry, House::well())
                                  : EmptyView();
    View label = HStack(VerticalAlignment::center, 10,
                        {symbolDisc,
                         Text(title).font(Font::system(13.5, selected ? Font::Weight::semibold : Font::Weight::medium)),
                         Spacer(0)})
                     .padding(EdgeInsets{.leading = 6, .trailing = 10})
                     .frame(std::nullopt, 40)
                     .background(background)
                     .contentShape(entry);
    // The button writes hover into this item's own state, which the next `body` call reads for the
    // background.
    return selectableRowButton(label, choose, hovering, selected);
}

const Color& SidebarStatusModule::dotRing() {
    // Built on the first call and kept for the life of the process, so the returned reference
    // stays valid.
    static const Color ring = House::dynamic(Color::sRGB(0.957, 0.965, 0.984), Color::sRGB(0.169, 0.18, 0.227));
    return ring;
}

// The dot is 10 across with its 2-point ring drawn inside that size, leaving 6 of status colour.
// The offset puts 3 of its 10 points past the tile's right and bottom edges.
View SidebarStatusModule::body() const {
    // Aligned with the tile's corner, then pushed out past its edge.
    View dot = fill(Circle(), isOn ? SystemColors::green() : SystemColors::secondary())
                   .overlay(strokeBorder(Circle(), dotRing(), 2))
                   .frame(10, 10)
                   .offset(3, 3);
    // Takes the width left by the tile. Each text is held to one line, so a long status truncates
    // and the card keeps its height.
    View texts = VStack(HorizontalAlignment::leading, 1,
                        {Text(title).font(Font::system(13, Font::Weight::semibold)).lineLimit(1),
                         Text(status)
                             .font(Font::system(12))
                             .foregroundStyle(House::inkSecondary())
                             .contentTransition(ContentTransition::opacity())
                             .lineLimit(1)})
                     .frame(Frame().maxWidth(infinity).alignment(Alignment::leading()));
    // The dot is overlaid on the tile before the row is laid out, so it adds nothing to the
    // spacing. Combining the children makes the card a single accessibility element.
    return houseModule(HStack(VerticalAlignment::center, 9, {tile.overlay(dot, Alignment::bottomTrailing()), texts})
                           .padding(EdgeInsets{.top = 10, .leading = 10, .bottom = 10, .trailing = 8}),
                       21, false, true)
        .animation(PellucorMotion::standard(), isOn)
        .accessibilityElement(AccessibilityChildBehavior::combine);
}

}  // namespace pellucor
