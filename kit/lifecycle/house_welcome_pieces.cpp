/*
 * Each piece turns its fields into a view tree, with step, selection and texts handed in by the
 * caller and hover kept in a state handle. The footer passes its count and index on to the dots,
 * and the choice card passes its selection to the check mark, so neither pair can disagree. Plain
 * buttons, feature rows and choice cards stand on the same glass module. Changes animate because
 * each animation is tied to the value that drives it: index, hover, enabled or selection.
 */
#include "kit/lifecycle/house_welcome_pieces.h"

#include <cmath>
#include <limits>

#include "kit/ui/pill_button_style.h"

namespace pellucor {

using namespace platform::ui;

namespace {
// As a maximum width this lets a text column grow to all the room its row offers, keeping the text
// at the leading edge.
constexpr double unbounded = std::numeric_limits<double>::infinity();
}

View HouseWelcomeSurface::body() const {
    Shape shape = RoundedRectangle(HouseWelcomeMetrics::cornerRadius);
    // The tint lies beneath the glass fill. Highlight and rim are drawn over the content, so they
    // must refuse hits or they would take the clicks meant for it.
    return content.foregroundStyle(House::ink())
        .background(ZStack(Alignment::center(), {fill(shape, House::glassTint()), fill(shape, House::glassFill())}))
        .overlay(ZStack(Alignment::center(),
                        {TopEdgeHighlight{shape, House::highlight()}, strokeBorder(shape, House::glassRim(), 0.5)})
                     .allowsHitTesting(false));
}

View welcomeSurface(const View& view) { return HouseWelcomeSurface{view}; }

View welcomeBody(const View& text) {
    // Fixing only the vertical size lets the text claim the height its wrapped lines need instead
    // of being cut to the height offered.
    return text.font(Font::system(13)).lineSpacing(3).foregroundStyle(House::inkSecondary()).fixedSize(Axis::vertical);
}

View HouseStepTitle::body() const {
    return Text(text)
        .font(Font::system(22, Font::Weight::bold))
        .tracking(-0.3)
        .fixedSize(Axis::vertical)
        .padding(Edges::top(), 4);
}

View HouseStepDots::body() const {
    std::vector<View> dots;
    for (int step = 0; step < count; ++step) {
        // Steps count from 0. Three steps at index 1 give widths 6, 18 and 6, which with two gaps
        // of 5 make 40; the row keeps that width whichever step is current.
        bool current = step == index;
        dots.push_back(
            fill(Capsule(), current ? House::accent() : HouseWelcomePalette::dotIdle()).frame(current ? 18 : 6, 6));
    }
    // The dots mean nothing singly to a screen reader, so they are ignored as children and one
    // label speaks for them, counting from 1: index 1 of 3 reads "Step 2 of 3".
    return HStack(VerticalAlignment::center, 5, std::move(dots))
        .animation(PellucorMotion::standard(), index)
        .accessibilityElement(AccessibilityChildBehavior::ignore)
        .accessibilityLabel("Step " + std::to_string(index + 1) + " of " + std::to_string(count));
}

View HouseStepFooter::body() const {
    // The spacer stands between dots and buttons, so the two groups sit at opposite ends of the
    // fixed-height bar.
    return HStack(VerticalAlignment::center, 10, {HouseStepDots{count, index}, Spacer(16), buttons})
        .padding(Edges::horizontal(), 24)
        .frame(std::nullopt, HouseWelcomeMetrics::footerHeight);
}

std::shared_ptr<const HouseWelcomeButtonStyle> HouseWelcomeButtonStyle::withDefaultWidth(bool prominent) {
    return std::make_shared<HouseWelcomeButtonStyle>(prominent, defaultMinWidth);
}

// The style is const and shared, so hover cannot live in it; the returned body is a view with its
// own hover state that also reads whether the button is enabled.
View HouseWelcomeButtonStyle::makeBody(const ButtonStyleConfiguration& configuration) const {
    return WelcomeButtonBody{configuration, prominent, minWidth};
}

View HouseWelcomeButtonStyle::WelcomeButtonBody::body() const {
    bool enabled = environment().isEnabled;
    bool pressed = configuration.isPressed;
    // A button disabled under the pointer drops its hover too.
    bool hovered = *hovering && enabled;
    double padding = prominent ? 22 : 18;
    View background;
    if (prominent) {
        background = accentCapsule(pressed, hovered);
    } else {
        background = HouseModule{Capsule(), hovered, pressed, true};
    }
    std::optional<double> labelMinimum;
    // The minimum is meant for the whole button, but the padding is added outside the label, so it
    // is taken off here: of 64, a prominent label keeps 20 and a plain one 28. Without a minimum
    // the label's own width decides.
    if (minWidth) labelMinimum = *minWidth - 2 * padding;
    // The pointer handler runs after this call has returned, when this view value may have been
    // rebuilt, so it captures a copy of the state handle and not `this`.
    auto hover = hovering;
    return buttonLabelFit(
               configuration.label.font(Font::system(13, prominent ? Font::Weight::semibold : Font::Weight::medium)),
               labelMinimum)
        .foregroundStyle(prominent ? Color::white() : House::ink())
        .padding(Edges::horizontal(), padding)
        .frame(std::nullopt, 32)
        .background(background)
        .contentShape(Capsule())
        .opacity(enabled ? 1 : 0.45)
        .onHover([hover, enabled](bool inside) { hover.set(inside && enabled); })
        .animation(PellucorMotion::quick(), hovered)
        .animation(PellucorMotion::quick(), enabled);
}

View HouseFeatureSymbol::body() const {
    // Sets no colour of its own; the feature row paints its tile white.
    return ImageView(Image::systemName(name)).font(Font::system(13, Font::Weight::semibold));
}

View HouseFeatureRow::body() const {
    // One shape serves both the coloured fill and its highlight, so their corners coincide. Title
    // and detail keep to one line each because the row's height is fixed at 50, and they are read
    // out as one element with the tile left out.
    Shape tileShape = RoundedRectangle(7);
    return HStack(
               VerticalAlignment::center, 11,
               {
                   tile.foregroundStyle(Color::white())
                       .frame(28, 28)
                       .background(
                           fill(tileShape, color).overlay(TopEdgeHighlight{tileShape, Color::white().opacity(0.30)}))
                       .accessibilityHidden(),
                   VStack(HorizontalAlignment::leading, 1,
                          {
                              Text(title).font(Font::system(13, Font::Weight::semibold)).lineLimit(1),
                              Text(detail).font(Font::system(12)).foregroundStyle(House::inkSecondary()).lineLimit(1),
                          })
                       .frame(Frame().maxWidth(unbounded).alignment(Alignment::leading())),
               })
        .padding(Edges::horizontal(), 11)
        .frame(std::nullopt, 50)
        .background(HouseModule{RoundedRectangle(16), false, false, true})
        .accessibilityElement(AccessibilityChildBehavior::combine);
}

View HouseCheckMark::body() const {
    Shape circle = Circle();
    // Selected shows an accent disc with a tick, otherwise a thin ring. The transition belongs to
    // the tick alone, which fades while scaling from half size.
    View mark = selected ? View(ZStack(Alignment::center(),
                                       {
                                           fill(circle, House::accent()),
                                           TopEdgeHighlight{circle, Color::white().opacity(0.30)},
                                           ImageView(Image::systemName("checkmark"))
                                               .font(Font::system(9.5, Font::Weight::heavy))
                                               .foregroundStyle(Color::white())
                                               .transition(Transition::opacity().combined(Transition::scale(0.5))),
                                       }))
                         : strokeBorder(
                               circle, House::dynamic(Color::black().opacity(0.25), Color::white().opacity(0.32)), 1.2);
    // The outer stack holds either mark in the same 20 by 20 frame, so selecting a card does not
    // shift its text. It is hidden from accessibility because the card itself carries the selected
    // trait.
    return ZStack(Alignment::center(), {mark})
        .frame(20, 20)
        .animation(PellucorMotion::quick(), selected)
        .accessibilityHidden();
}

// Builds the label first, then its background, and wraps both in a button that calls `choose`. The
// card never changes `selected` itself; the caller must rebuild it with the new value.
View HouseChoiceCard::body() const {
    Shape shape = RoundedRectangle(16);
    View label = HStack(VerticalAlignment::top, 12,
                        {
                            ImageView(Image::systemName(symbol))
                                .font(Font::system(14, Font::Weight::semibold))
                                .foregroundStyle(selected ? Color::white() : House::ink())
                                .frame(32, 32)
                                .background(fill(Circle(), selected ? House::accent() : House::tileFill()))
                                .accessibilityHidden(),
                            VStack(HorizontalAlignment::leading, 2,
                                   {
                                       Text(title).font(Font::system(13, Font::Weight::semibold)),
                                       Text(detail)
                                           .font(Font::system(12))
                                           .foregroundStyle(House::inkSecondary())
                                           .fixedSize(Axis::vertical),
                                       accessory,
                                   })
                                .frame(Frame().maxWidth(unbounded).alignment(Alignment::leading())),
                            View(HouseCheckMark{selected}).padding(Edges::top(), 6),
                        })
                     .padding(EdgeInsets{.top = 11, .leading = 11, .bottom = 11, .trailing = 12});
    // A selected card shows no hover. Its tint goes over the module and the accent border over the
    // tint, so the border stays clear.
    View background = HouseModule{shape, *hovering && !selected, false, true};
    if (selected)
        background = background.overlay(fill(shape, HouseWelcomePalette::selectedFill()))
                         .overlay(strokeBorder(shape, House::accent(), 1.5));
    auto hover = hovering;
    AccessibilityTrait traits =
        selected ? AccessibilityTrait::button | AccessibilityTrait::selected : AccessibilityTrait::button;
    // The content shape makes the whole rounded card clickable, gaps between the texts included.
    // For accessibility the children give way to one label, such as "Title: detail".
    return Button(label.background(background).contentShape(shape), choose)
        .buttonStyle(PlainButtonStyle())
        .onHover([hover](bool inside) { hover.set(inside); })
        .animation(PellucorMotion::quick(), *hovering)
        .animation(PellucorMotion::quick(), selected)
        .accessibilityElement(AccessibilityChildBehavior::ignore)
        .accessibilityLabel(title + ": " + detail)
        .accessibilityAddTraits(traits);
}

}  // namespace pellucor
