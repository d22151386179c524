/*
 * Builds the colours as function-local statics, so a colour comes into being at the first call of
 * its accessor and later calls return the same object. The macro below stamps out one accessor per
 * table line from a light and a dark value, which are joined into one colour that resolves by
 * appearance. The card drawing then reads its fill and stroke from those accessors.
 */
#include "app/components/mosaq_settings_palette.h"

namespace pellucor {

using namespace platform::ui;

namespace {

Color hex(unsigned rgb) { return Color::hex(rgb); }
Color white(double opacity) { return Color::white().opacity(opacity); }
Color black(double opacity) { return Color::black().opacity(opacity); }
// Takes both colours by value and moves them on, so temporaries from the helpers above can be
// passed straight in.
Color pair(Color light, Color dark) { return House::dynamic(std::move(light), std::move(dark)); }

// Function-local statics: concurrent first reads wait for one build.
#define SETTINGS_COLOUR(name, light, dark)                 \
    const Color& MosaqSettingsPalette::name() {            \
        static const Color colour = pair((light), (dark)); \
        return colour;                                     \
    }

}  // namespace

// The expansions stand outside the unnamed namespace because they define members of a class in
// pellucor, yet they can still use the helpers declared inside it.
SETTINGS_COLOUR(accent, hex(0x0A6CF0), hex(0x0A62D8))
SETTINGS_COLOUR(ink, hex(0x1D1D1F), hex(0xF5F5F7))
SETTINGS_COLOUR(inkSecondary, hex(0x636368), hex(0xA1A1A6))
SETTINGS_COLOUR(glyph, hex(0x48484D), hex(0xD1D1D6))
SETTINGS_COLOUR(glyphDisabled, hex(0xA8A8AD), hex(0x636366))
SETTINGS_COLOUR(pageBackground, hex(0xF4F4F7), hex(0x1E1E21))
SETTINGS_COLOUR(sidebarBackground, Color::white(), hex(0x2B2B2E))
SETTINGS_COLOUR(sidebarSelection, black(0.07), white(0.10))
SETTINGS_COLOUR(searchFill, black(0.06), white(0.08))
SETTINGS_COLOUR(rowHover, black(0.035), white(0.05))
SETTINGS_COLOUR(cardFill, Color::white(), white(0.06))
SETTINGS_COLOUR(cardStroke, black(0.08), white(0.08))
SETTINGS_COLOUR(divider, black(0.08), white(0.09))
SETTINGS_COLOUR(symbolTile, black(0.05), white(0.08))
SETTINGS_COLOUR(pillFill, Color::white(), white(0.10))
SETTINGS_COLOUR(pillStroke, black(0.16), white(0.14))
SETTINGS_COLOUR(navFill, white(0.80), white(0.08))
SETTINGS_COLOUR(navStroke, black(0.10), white(0.10))

#undef SETTINGS_COLOUR

View MosaqCard::apply(const View& content) const {
    // The border lies over the content; clicks go through it to the controls.
    Shape card = RoundedRectangle(radius);
    // Fill, stroke and shadow are applied in this order, so the shadow is cast by the finished
    // card.
    return content.background(fill(card, MosaqSettingsPalette::cardFill()))
        .overlay(strokeBorder(card, MosaqSettingsPalette::cardStroke(), 0.5).allowsHitTesting(false))
        .shadow(Color::black().opacity(0.03), 1, 0, 1);
}

View mosaqCard(const View& content, double radius) { return MosaqCard{radius}.apply(content); }

}  // namespace pellucor
