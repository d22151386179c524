/*
 * Builds setting rows from a symbol disc, texts and a control, and the capsule label of a popup
 * menu. `SwitchRow` is a `SettingRow` whose control is a switch on the same binding that colours
 * the disc. The rows store no state; hover is passed on to the caller's callback, and the popup
 * label is told its hover by its caller.
 */
#include "kit/ui/setting_row.h"

namespace pellucor {

using namespace platform::ui;

View settingTexts(const std::string& title, const std::optional<std::string>& explanation) {
    // The explanation may grow in height but not past the offered width, so it wraps instead of
    // truncating. The unbounded frame takes the spare width and so pushes a row's control to the
    // far end.
    return VStack(HorizontalAlignment::leading, 1,
                  {Text(title).font(Font::system(13, Font::Weight::semibold)),
                   explanation ? Text(*explanation)
                                     .font(Font::system(12))
                                     .foregroundStyle(House::inkSecondary())
                                     .fixedSize(false, true)
                                     .contentTransition(ContentTransition::opacity())
                               : EmptyView()})
        .frame(Frame().maxWidth(infinity).alignment(Alignment::leading()));
}

View SettingRow::body() const {
    // A tint set in the environment replaces the accent, and shows only while `symbolOn` is true;
    // an off disc keeps the neutral fill.
    std::optional<Color> tint = environment().get(settingTint);
    View tile = symbol ? Symbol(*symbol)
                             .font(Font::system(15, Font::Weight::medium))
                             .foregroundStyle(symbolOn ? Color::white() : House::ink())
                             .contentTransition(ContentTransition::symbolReplace())
                             .frame(34, 34)
                             .background(fill(Circle(), symbolOn ? tint.value_or(House::accent()) : House::tileFill()))
                       : EmptyView();
    // Without a symbol the row's leading padding below is 16 instead of 12, as the text then
    // stands at the edge itself.
    View texts = settingTexts(title, subtitle);
    auto report = onHoverChange;
    // The row keeps no hover of its own: its module never reacts to the pointer.
    return houseModule(
               HStack(VerticalAlignment::center, 12, {tile, texts, control})
                   .padding(EdgeInsets{.top = 13, .leading = symbol ? 12.0 : 16.0, .bottom = 13, .trailing = 14}),
               21, false, true)
        .onHover([report](bool inside) {
            // The callback is optional, and calling an empty `std::function` would throw.
            if (report) report(inside);
        })
        .animation(PellucorMotion::quick(), symbolOn);
}

View SwitchRow::body() const {
    // The fields are filled by position, so this list must follow their order in `SettingRow`. The
    // title goes in twice: as the row's text and as the switch's accessibility label.
    return SettingRow{symbol, isOn.get(), title, subtitle, onHoverChange, HouseSwitch{title, isOn, 40, 24}};
}

namespace popup {

// `PopupPill` passes the title of the first option equal to the selection, or an empty string when
// none matches; the chevrons still show then.
View pillLabel(const std::string& title, bool hovering) {
    return HStack(VerticalAlignment::center, 7,
                  {Text(title).font(Font::system(13)).contentTransition(ContentTransition::opacity()),
                   Symbol("chevron.up.chevron.down")
                       .font(Font::system(9, Font::Weight::bold))
                       .foregroundStyle(House::inkSecondary())})
        .foregroundStyle(House::ink())
        .padding(EdgeInsets{.leading = 14, .trailing = 12})
        .frame(std::nullopt, 30)
        .background(HouseModule{Capsule(), hovering, false, false})
        .contentShape(Capsule());
}

}  // namespace popup

}  // namespace pellucor
