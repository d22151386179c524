/*
 * Builds one row from values its owner passes in: pictogram, title, optional warning and keys. The
 * static place method decides which part of the screen the pictogram marks, and pageRowButton adds
 * the selection, hover and click behaviour around the finished label. The row looks nothing up
 * itself, so the owner must pass fresh shortcut and conflict values when they change.
 */
#include "app/settings/pages/shortcut_column_row.h"

#include "app/components/action_pictogram.h"
#include "app/components/action_symbols.h"
#include "app/settings/pages/page_row_button.h"
#include "app/settings/pages/settings_page_colours.h"
#include "app/settings/pages/shortcut_texts.h"
#include "kit/ui/house.h"

namespace pellucor {

using namespace platform::ui;

Rect ShortcutColumnRow::place(const ShortcutTarget& target, double aspect, TodoStrip::Side side) {
    if (auto action = target.action()) return pictogramRect(*action, aspect);
    if (target.todoCommand()) return Rect(side == TodoStrip::Side::right ? 0.75 : 0, 0, 0.25, 1);
    return Rect(0, 0, 1, 1);
}

View ShortcutColumnRow::body() const {
    const std::string title(target.title());
    std::vector<View> texts{Text(title).font(Font::system(13.5, Font::Weight::semibold)).lineLimit(1)};
    // The holder's name is read only when the keys are taken; without a name the warning blames
    // another application.
    if (taken)
        texts.push_back(Text(ownHolder ? *ownHolder + " is using these keys too" : "Another app is using these keys")
                            .font(Font::system(12))
                            .foregroundStyle(SettingsPageColours::amber())
                            .lineLimit(1));
    // The keys have a fixed size while the title is limited to one line, so a long title gives way
    // and the keys stay whole. The rectangular content shape makes the gaps between the parts
    // clickable too.
    View label = HStack(VerticalAlignment::center, 12,
                        {View(PlacePictogram{place(target, aspect, side), pictogramSymbol(target), aspect, 34, false})
                             .frame(36, 30),
                         VStack(HorizontalAlignment::leading, 1, std::move(texts))
                             .frame(Frame().maxWidth(INFINITY).alignment(Alignment::leading())),
                         Text(shortcut ? ShortcutTexts::keys(*shortcut) : "—")
                             .font(Font::system(12.5, Font::Weight::medium, Font::Design::rounded))
                             .foregroundStyle(House::inkSecondary())
                             .opacity(shortcut ? 1 : 0.6)
                             .fixedSize()})
                     .padding(EdgeInsets{.leading = 9, .trailing = 12})
                     .frame(std::nullopt, 44)
                     .contentShape(Shape::rectangle());
    // The spoken label names the title and keys, or says "no shortcut" where the row only shows a
    // dash.
    return pageRowButton(label, choose, selected, hovering, {SettingsPageColours::teal(), 14})
        .accessibilityLabel(title + ", " + (shortcut ? ShortcutTexts::spoken(*shortcut) : "no shortcut"));
}

}  // namespace pellucor
