/*
 * Composes the small controls from kit views and passes values one way, in from the owner and out
 * through a callback. The slider keeps no state of its own: it shows the value it was built with
 * and reports rounded drags, and the owner has to supply a new value for the knob's source to
 * change. The key caps are drawn one by one but are presented to assistive technology as a single
 * line.
 */
#include "app/components/setting_module.h"

#include <cmath>

#include "app/components/mosaq_settings_palette.h"
#include "kit/ui/house.h"
#include "kit/ui/house_glass.h"
#include "kit/ui/house_slider.h"
#include "kit/ui/setting_row.h"

namespace pellucor {

using namespace platform::ui;

View SettingModule::body() const {
    View tile = Symbol(symbol)
                    .font(Font::system(15, Font::Weight::medium))
                    .frame(34, 34)
                    .background(fill(Circle(), House::tileFill()));
    View texts = settingTexts(title, detail);
    // Digits of equal width keep the text from shifting while the number changes, as it does under
    // a slider. Without a value an empty view takes the place.
    View shownValue = value ? Text(*value)
                                  .font(Font::system(13, Font::Weight::medium))
                                  .monospacedDigit()
                                  .foregroundStyle(House::inkSecondary())
                                  .contentTransition(ContentTransition::numericText())
                            : EmptyView();
    // The padding goes on before the card is applied, because the card adds none and would
    // otherwise hug the content.
    return mosaqCard(VStack(HorizontalAlignment::leading, 12,
                            {HStack(VerticalAlignment::center, 12, {tile, texts, shownValue}), control})
                         .padding(EdgeInsets{.top = 13, .leading = 12, .bottom = 13, .trailing = 14}),
                     12);
}

// For example 7.4 gives 7, 7.5 gives 8 and -2.5 gives -3.
double PointsSlider::wholePoints(double value) { return std::round(value); }

View PointsSlider::body() const {
    auto endSymbol = [](const std::string& name) {
        return Symbol(name)
            .font(Font::system(11, Font::Weight::semibold))
            .foregroundStyle(House::inkSecondary())
            .accessibilityHidden(true);
    };
    // Value and callback are copied into the binding's closures, which may run after this struct
    // is gone.
    double shown = value;
    auto report = set;
    // The knob shows the value where it lies; the owner hears only whole points.
    Binding<double> binding([shown] { return shown; },
                            [report](double dragged) {
                                // With no callback set, a drag is dropped instead of calling an
                                // empty function, which would throw.
                                if (report) report(wholePoints(dragged));
                            });
    return HStack(VerticalAlignment::center, 10,
                  {endSymbol(low), HouseSlider{title, binding, lower, upper, 22}, endSymbol(high)});
}

std::string spokenKeys(const std::vector<std::string>& keys) {
    // The separator depends on the text so far being empty, so the line has no leading space.
    std::string spoken;
    for (const std::string& key : keys)
        spoken += (spoken.empty() ? "" : " ") + key;
    return spoken;
}

View KeyCaps::body() const {
    std::vector<View> caps;
    // Radius and minimum size scale with the font: at size 11 a cap is at least 20.9 points each
    // way with corners of 5.5, and longer key names widen it.
    Shape cap = RoundedRectangle(0.5 * size);
    for (const std::string& key : keys)
        caps.push_back(Text(key)
                           .font(Font::system(size, Font::Weight::medium, Font::Design::rounded))
                           .foregroundStyle(House::ink())
                           .padding(Edges::horizontal(), 6)
                           .frame(Frame().minWidth(1.9 * size).minHeight(1.9 * size).alignment(Alignment::center()))
                           .background(HouseModule{cap, false, false, false}));
    // Positions identify the caps, so two equal keys are two caps.
    return HStack(VerticalAlignment::center, 3, std::move(caps))
        .accessibilityElement(AccessibilityChildBehavior::ignore)
        .accessibilityLabel(spokenKeys(keys));
}

}  // namespace pellucor
