/*
 * Draws a button's label on a rounded plate tinted black in light appearances and white in dark
 * ones, with one instance shared by every caller.
 */
#include "platform/ui/default_button_style.h"

namespace pellucor::platform::ui::detail {

View DefaultButtonStyle::makeBody(const ButtonStyleConfiguration& c) const {
    return c.label.padding(EdgeInsets{3, 8, 3, 8})
        .background(fill(RoundedRectangle(5), Color::dynamic(Color::black().opacity(c.isPressed ? 0.16 : 0.08),
                                                             Color::white().opacity(c.isPressed ? 0.22 : 0.14))));
}

const std::shared_ptr<const ButtonStyle>& DefaultButtonStyle::shared() {
    // Built on the first call; later calls return the same pointer.
    static const std::shared_ptr<const ButtonStyle> style = std::make_shared<const DefaultButtonStyle>();
    return style;
}

}  // namespace pellucor::platform::ui::detail
