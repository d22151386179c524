/*
 * Turns a button's label into a capsule with an accent or raised background, and sizes the label
 * to a minimum width. `makeBody` passes the configuration and the style's settings to `PillBody`,
 * which holds the hover state and picks the background from hover and press. The label then goes
 * through `PillLabel` and `buttonLabelFit` before padding, height and background are added around
 * it.
 */
#include "kit/ui/pill_button_style.h"

#include <algorithm>
#include <cmath>

namespace pellucor {

using namespace platform::ui;

namespace {
// Leading 11 and trailing 13.
constexpr double horizontalPadding = 24;
}  // namespace

View buttonLabelFit(const View& content, std::optional<double> minWidth) {
    if (!minWidth) return content;
    // A minimum of -4 or one that is not a number becomes 0, so the frame is never given an
    // invalid width.
    double least = std::isnan(*minWidth) ? 0 : std::max(0.0, *minWidth);
    // The inner `fixedSize` keeps the text at its full length; the outer one keeps the frame
    // around it from being resized by the parent.
    return content.lineLimit(1).fixedSize().frame(Frame().minWidth(least).alignment(Alignment::center())).fixedSize();
}

View accentCapsule(bool pressed, bool hovered) {
    return fill(Capsule(), House::accent())
        .overlay(TopEdgeHighlight{Capsule(), Color::white().opacity(0.28)})
        .brightness(pressed   ? -0.08
                    : hovered ? 0.04
                              : 0)
        .shadow(House::accentShadow(), 5, 0, 4);
}

View PillButtonStyle::makeBody(const ButtonStyleConfiguration& configuration) const {
    // The style is shared and const, so the hover state lives in the body made for the button.
    return PillBody{configuration, prominent, minWidth};
}

View PillButtonStyle::PillLabel::makeBody(const LabelStyleConfiguration& configuration) const {
    return HStack(VerticalAlignment::center, 6,
                  {configuration.icon.font(Font::system(12, Font::Weight::semibold)), configuration.title});
}

View PillButtonStyle::PillBody::body() const {
    bool enabled = environment().isEnabled;
    bool pressed = configuration.isPressed;
    View background;
    if (prominent) {
        background = accentCapsule(pressed, *hovering);
    } else {
        background = HouseModule{Capsule(), *hovering, pressed, true};
    }
    std::optional<double> labelMinimum;
    // `minWidth` measures the whole button, so the padding comes off first. The standard 52 leaves
    // 28 for the label: a label 20 wide gives a button of 52, one 60 wide gives 84. With no
    // minimum the label stays unconstrained.
    if (minWidth) labelMinimum = *minWidth - horizontalPadding;
    // The callback combines the pointer with `enabled` as read in this pass, so a pointer entering
    // a disabled button does not light it up, while leaving clears hover in either case.
    auto hover = hovering;
    return buttonLabelFit(
               configuration.label.font(Font::system(13, prominent ? Font::Weight::semibold : Font::Weight::regular))
                   .labelStyle(std::make_shared<PillLabel>()),
               labelMinimum)
        .foregroundStyle(prominent ? Color::white() : House::ink())
        .padding(EdgeInsets{.leading = 11, .trailing = 13})
        .frame(std::nullopt, 30)
        .background(background)
        .contentShape(Capsule())
        .opacity(enabled ? 1 : 0.45)
        .onHover([hover, enabled](bool inside) { hover.set(inside && enabled); })
        .animation(PellucorMotion::quick(), *hovering);
}

// Applies the standard minimum width. To have no minimum, call the other overload with an empty
// optional.
std::shared_ptr<const PillButtonStyle> pillButtonStyle(bool prominent) {
    return std::make_shared<PillButtonStyle>(prominent);
}

std::shared_ptr<const PillButtonStyle> pillButtonStyle(bool prominent, std::optional<double> minWidth) {
    return std::make_shared<PillButtonStyle>(prominent, minWidth);
}

}  // namespace pellucor
