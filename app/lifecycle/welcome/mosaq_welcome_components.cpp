/*
 * Holds the building blocks the welcome pages are put together from: cards, texts, a button style,
 * progress dots, selectable choices, a status pill and feature rows. They keep no state of their
 * own; a page passes in the current values and builds them again when those change, and a click
 * goes back through a callback. Colours come from one palette, and parts whose look changes carry
 * an animation tied to the value behind the change.
 */
#include "app/lifecycle/welcome/mosaq_welcome_components.h"

#include "app/lifecycle/welcome/mosaq_welcome_palette.h"
#include "kit/ui/house.h"

namespace pellucor {

using namespace platform::ui;
using Palette = MosaqWelcomePalette;

namespace {}

// The border is drawn over the fill but takes no clicks, so it cannot block what lies beneath it.
View MosaqWelcomeCard::body() const {
    Shape card = RoundedRectangle(cornerRadius);
    return ZStack(Alignment::center(), {fill(card, Palette::cardFill()),
                                        strokeBorder(card, Palette::cardBorder(), 0.5).allowsHitTesting(false)});
}

// Fixed vertically so a long title wraps and takes the height it needs instead of being cut. The
// tracking is -2% of the 24 point size, so a new size would need a new value.
View MosaqWelcomeTitle::body() const {
    return Text(text)
        .font(Font::system(24, Font::Weight::bold))
        .tracking(-0.48)
        .lineSpacing(1)
        .fixedSize(Axis::vertical);
}

// The top padding sits outside the width limit, so the gap of 8 above comes with the text and
// callers do not add it.
View MosaqWelcomeText::body() const {
    return Text(text)
        .font(Font::system(13.5))
        .foregroundStyle(Palette::inkBody())
        .lineSpacing(3.5)
        .fixedSize(Axis::vertical)
        .frame(Frame().maxWidth(maxWidth))
        .padding(Edges::top(), 8);
}

// Hands over to a separate view because the look depends on the environment's enabled flag, which
// that view reads in its own body.
View MosaqWelcomeButtonStyle::makeBody(const ButtonStyleConfiguration& configuration) const {
    return ButtonBody{configuration, kind};
}

View MosaqWelcomeButtonStyle::ButtonBody::body() const {
    // An empty capsule means that no background is drawn, as for the ghost kind.
    struct Look {
        Color foreground;
        std::optional<Color> capsule;
    };
    auto look = [this]() -> Look {
        switch (kind) {
            case Kind::primary:
                return {Color::white(), Palette::accent()};
            case Kind::plain:
                return {Palette::ink(), Palette::softFill()};
            case Kind::ghost:
                return {Palette::inkQuiet(), std::nullopt};
        }
        // Reached only by a value outside the enumerators; it gives every path a result.
        return {Palette::ink(), std::nullopt};
    }();
    bool enabled = environment().isEnabled;
    // Pressed is tested first, so a press shows even over the disabled look. The opacity is
    // applied last and fades label and capsule together.
    double opacity = configuration.isPressed ? pressedOpacity : enabled ? 1.0 : disabledOpacity;
    View background = look.capsule ? fill(Capsule(), *look.capsule) : ColorView(Color::clear());
    return configuration.label.font(Font::system(13, Font::Weight::medium))
        .lineLimit(1)
        .fixedSize()
        .foregroundStyle(look.foreground)
        .padding(Edges::horizontal(), 16)
        .frame(std::nullopt, height)
        .background(background)
        // A ghost button takes clicks across the capsule it does not draw.
        .contentShape(Capsule())
        .opacity(opacity);
}

std::shared_ptr<const MosaqWelcomeButtonStyle> mosaqWelcomeButtonStyle(MosaqWelcomeButtonStyle::Kind kind) {
    return std::make_shared<MosaqWelcomeButtonStyle>(kind);
}

// The index counts from zero. With index 2 of 5, dots 0 and 1 are drawn as done, dot 2 is the 18
// wide pill, and 3 and 4 are upcoming. The row stays 4 × 6 + 18 + 4 × 6 = 66 wide whichever step
// is current, so it does not shift as the steps advance.
View MosaqWelcomeDots::body() const {
    std::vector<View> dots;
    for (int step = 0; step < count; ++step) {
        if (step == index) {
            dots.push_back(fill(Capsule(), Palette::ink()).frame(18, 6));
        } else {
            dots.push_back(fill(Capsule(), step < index ? Palette::dotDone() : Palette::dotUpcoming()).frame(6, 6));
        }
    }
    // The dots are hidden from accessibility and replaced by one label, "Step 3 of 5" for index 2.
    // The index is widened before 1 is added, so the sum cannot overflow an int.
    return HStack(VerticalAlignment::center, 6, std::move(dots))
        .animation(PellucorMotion::standard(), index)
        .accessibilityElement(AccessibilityChildBehavior::ignore)
        .accessibilityLabel("Step " + std::to_string(static_cast<long long>(index) + 1) + " of " +
                            std::to_string(count));
}

// The shadow belongs to the background fill, so the content casts none. The content is not clipped
// here; a caller whose content has square corners has to clip it, as the Accessibility page does.
View MosaqWelcomeWhiteCard::body() const {
    Shape card = RoundedRectangle(radius);
    return VStack(HorizontalAlignment::center, 0, {content})
        .frame(Frame().maxWidth(maxWidth))
        .background(withWelcomeShadow(fill(card, Palette::whiteCardFill())))
        .overlay(strokeBorder(card, Palette::whiteCardBorder(), 0.5).allowsHitTesting(false))
        .multilineTextAlignment(TextAlignment::leading);
}

// The text column takes all the spare width, which pushes the selection circle to the trailing
// edge. The detail may wrap, so the card's height follows its text.
View MosaqWelcomeChoice::body() const {
    Shape card = RoundedRectangle(14);
    View label =
        HStack(VerticalAlignment::top, 12,
               {
                   ImageView(Image::systemName(symbol))
                       .font(Font::system(13, Font::Weight::semibold))
                       .foregroundStyle(selected ? Color::white() : Palette::inkQuiet())
                       .frame(30, 30)
                       .background(fill(RoundedRectangle(8), selected ? Palette::accent() : Palette::softFill()))
                       .accessibilityHidden(),
                   VStack(HorizontalAlignment::leading, 2,
                          {
                              Text(title).font(Font::system(13, Font::Weight::medium)),
                              Text(detail)
                                  .font(Font::system(11.5))
                                  .foregroundStyle(Palette::inkBody())
                                  .lineSpacing(1.5)
                                  .fixedSize(Axis::vertical),
                          })
                       .frame(Frame().maxWidth(infinity).alignment(Alignment::leading())),
                   ImageView(Image::systemName(selected ? "checkmark.circle.fill" : "circle"))
                       .font(Font::system(17))
                       .foregroundStyle(selected ? Palette::accent() : Palette::grey())
                       .padding(Edges::top(), 6),
               })
            .foregroundStyle(Palette::ink())
            .padding(EdgeInsets{.top = 11, .leading = 12, .bottom = 11, .trailing = 12})
            .frame(Frame().maxWidth(420));
    // The selected card passes 0 to the shadow helper and the others pass 1.
    View background = withWelcomeShadow(
        fill(card, selected ? Palette::accentWash().opacity(0.5) : Palette::whiteCardFill()), selected ? 0 : 1);
    // The border is stroked inside the shape, so going from 0.5 to 1.5 on selection does not
    // change the card's size.
    View border =
        selected ? strokeBorder(card, Palette::accent(), 1.5) : strokeBorder(card, Palette::whiteCardBorder(), 0.5);
    // The children are ignored for accessibility below, so the selected state has to be given as a
    // trait; the circle symbol alone would not be announced.
    AccessibilityTrait traits =
        selected ? AccessibilityTrait::button | AccessibilityTrait::selected : AccessibilityTrait::button;
    // The content shape makes the whole rounded card clickable, and the overlaid border lets
    // clicks through. The button calls choose and does not mark itself, so the mark moves when the
    // owner passes a new selected value.
    return Button(label.background(background)
                      .overlay(border.allowsHitTesting(false))
                      .contentShape(card)
                      .multilineTextAlignment(TextAlignment::leading),
                  choose)
        .buttonStyle(PlainButtonStyle())
        .animation(PellucorMotion::quick(), selected)
        .accessibilityElement(AccessibilityChildBehavior::ignore)
        .accessibilityLabel(title + ": " + detail)
        .accessibilityAddTraits(traits);
}

// The tick is added only for ok, so the other state has no gap where it would be. The text stays
// on one line to fit the fixed height of 30, so callers need to keep it short.
View MosaqWelcomeStatus::body() const {
    std::vector<View> row;
    if (ok) row.push_back(ImageView(Image::systemName("checkmark")).font(Font::system(12, Font::Weight::bold)));
    row.push_back(Text(text).font(Font::system(12.5, ok ? Font::Weight::medium : Font::Weight::regular)).lineLimit(1));
    return HStack(VerticalAlignment::center, 7, std::move(row))
        .foregroundStyle(ok ? Palette::greenText() : Palette::inkQuiet())
        .padding(Edges::horizontal(), 14)
        .frame(std::nullopt, 30)
        .background(fill(Capsule(), ok ? Palette::greenWash() : Palette::softFill().opacity(0.82)));
}

View MosaqWelcomeFeatureRow::body() const {
    View row =
        HStack(VerticalAlignment::center, 11,
               {
                   ImageView(Image::systemName(symbol))
                       .font(Font::system(13, Font::Weight::semibold))
                       .foregroundStyle(Color::white())
                       .frame(30, 30)
                       .background(fill(RoundedRectangle(8), color))
                       .accessibilityHidden(),
                   VStack(HorizontalAlignment::leading, 1,
                          {
                              Text(title).font(Font::system(13, Font::Weight::medium)).lineLimit(1),
                              Text(detail).font(Font::system(11.5)).foregroundStyle(Palette::inkBody()).lineLimit(1),
                          })
                       .frame(Frame().maxWidth(infinity).alignment(Alignment::leading())),
               })
            .padding(Edges::horizontal(), 12)
            .frame(std::nullopt, 54);
    // The separator is an overlay and adds no height, so each row stays 54 high and three of them
    // make 162. It starts at the inset instead of running the full width.
    if (!first) {
        View separator = fill(Shape::rectangle(), Palette::separator())
                             .frame(std::nullopt, 0.5)
                             .padding(Edges::leading(), separatorInset);
        row = row.overlay(separator, Alignment::top());
    }
    // Combines title and detail into one accessibility element, so they are read together; the
    // symbol was hidden above.
    return row.accessibilityElement(AccessibilityChildBehavior::combine);
}

}  // namespace pellucor
