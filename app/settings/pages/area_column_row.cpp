/*
 * Lays out one selectable row, with the pictogram on the left and two lines of text beside it, and
 * leaves the click, selection and hover drawing to pageRowButton.
 */
#include "app/settings/pages/area_column_row.h"

#include "app/settings/pages/area_pictogram.h"
#include "app/settings/pages/page_row_button.h"
#include "app/settings/pages/settings_page_colours.h"
#include "kit/ui/house.h"

namespace pellucor {

using namespace platform::ui;

View AreaColumnRow::body() const {
    // Both widths fit in the fixed frame 36 points wide below, so the texts start at the same
    // place for landscape and portrait.
    const double pictogramWidth = orientation == ScreenOrientation::landscape ? 34 : 20;
    // The second line takes its identity from the stored value of the choice, so a new choice
    // replaces that text and fades it in, where otherwise the same view would just change its
    // words.
    View label =
        HStack(
            VerticalAlignment::center, 12,
            {View(AreaPictogram{directional, choice, aspect, pictogramWidth}).frame(36, 34).opacity(enabled ? 1 : 0.5),
             VStack(HorizontalAlignment::leading, 1,
                    {Text(std::string(directional.title()))
                         .font(Font::system(13.5, Font::Weight::semibold))
                         .foregroundStyle(enabled ? House::ink() : House::inkSecondary())
                         .lineLimit(1),
                     Text(std::string(choice.title()))
                         .font(Font::system(12))
                         .foregroundStyle(House::inkSecondary())
                         .lineLimit(1)
                         .id(choice.storageValue())
                         .transition(Transition::opacity())})
                 .frame(Frame().maxWidth(INFINITY).alignment(Alignment::leading()))})
            .padding(EdgeInsets{.leading = 9, .trailing = 12})
            .frame(std::nullopt, 50)
            .contentShape(Shape::rectangle());
    return pageRowButton(label, choose, selected, hovering, {SettingsPageColours::blue(), 15});
}

}  // namespace pellucor
