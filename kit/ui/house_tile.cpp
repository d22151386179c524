/*
 * Builds a wide on/off button out of a symbol disc, a title and a status line, and composes the
 * text of that line. The on state comes from the caller's binding on each `body` call, while hover
 * is the tile's own state and feeds the module behind the label. A click writes the flipped value
 * through the binding.
 */
#include "kit/ui/house_tile.h"

#include "kit/ui/house_switch.h"
#include "platform/ui/localization.h"

namespace pellucor {

using namespace platform::ui;

// With no detail the translated word alone is the answer. Otherwise the pattern is copied byte by
// byte with each of its first two placeholders replaced in turn: true and "Quiet" give "On ·
// Quiet".
std::string HouseTile::statusLine(bool on, const std::optional<std::string>& detail) {
    if (!detail) return onOffText(on);
    // One translated pattern of two arguments; "On" and "Off" go in as they are.
    std::string pattern = localized("%@ · %@");
    std::string arguments[] = {on ? "On" : "Off", *detail};
    std::string line;
    std::size_t next = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        // `next < 2` keeps the index inside `arguments`, so a third placeholder in a translation
        // is copied as plain text. At the last byte `compare` sees one character and cannot match.
        if (pattern.compare(i, 2, "%@") == 0 && next < 2) {
            line += arguments[next++];
            // Steps over the "@"; the loop's own increment steps over the "%".
            ++i;
        } else {
            line += pattern[i];
        }
    }
    return line;
}

View HouseTile::body() const {
    bool on = isOn.get();
    Shape module = RoundedRectangle(21);
    View disc = Symbol(symbol)
                    .font(Font::system(15, Font::Weight::medium))
                    .foregroundStyle(on ? Color::white() : House::ink())
                    .frame(34, 34)
                    .background(fill(Circle(), on ? House::accent() : House::tileFill()));
    View texts = VStack(HorizontalAlignment::leading, 1,
                        {Text(title).font(Font::system(13, Font::Weight::semibold)).lineLimit(2),
                         Text(statusLine(on, detail))
                             .font(Font::system(12))
                             .foregroundStyle(House::inkSecondary())
                             .contentTransition(ContentTransition::opacity())
                             .lineLimit(2)})
                     .frame(Frame().maxWidth(infinity).alignment(Alignment::leading()));
    View label = HStack(VerticalAlignment::center, 12, {disc, texts})
                     .padding(12)
                     .frame(Frame().maxWidth(infinity).minHeight(64))
                     .background(HouseModule{module, *hovering, false, true})
                     .contentShape(module);
    // Both callbacks outlive this call, so they capture copies of the binding and the hover state
    // rather than the tile.
    auto binding = isOn;
    auto hover = hovering;
    return Button(label, [binding] { withAnimation(PellucorMotion::quick(), [&] { binding.set(!binding.get()); }); })
        .buttonStyle(PlainButtonStyle())
        .onHover([hover](bool inside) { hover.set(inside); })
        .animation(PellucorMotion::quick(), on)
        .animation(PellucorMotion::quick(), *hovering)
        .accessibilityElement(AccessibilityChildBehavior::ignore)
        .accessibilityLabel(title)
        .accessibilityValue(onOffText(on))
        .accessibilityAddTraits(AccessibilityTrait::toggle);
}

}  // namespace pellucor
