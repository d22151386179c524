/*
 * Builds the welcome flow's colours. One macro turns a name and a value into an accessor around a
 * function-local static, so an entry costs nothing until it is read, and the entries don't depend
 * on each other's order. The values come from the small helpers at the top, mostly as a light and
 * a dark colour joined by pair(). The shadow helper at the end reads the tint back through its
 * accessor.
 */
#include "app/lifecycle/welcome/mosaq_welcome_palette.h"

namespace pellucor {

using namespace platform::ui;

namespace {

Color hex(unsigned rgb) { return Color::hex(rgb); }
Color white(double opacity) { return Color::white().opacity(opacity); }
Color black(double opacity) { return Color::black().opacity(opacity); }
// Light comes first, then dark; swapping the arguments still compiles and inverts the entry.
Color pair(Color light, Color dark) { return House::dynamic(std::move(light), std::move(dark)); }

// Function-local statics: concurrent first reads wait for one build.
#define WELCOME_COLOUR(name, value)            \
    const Color& MosaqWelcomePalette::name() { \
        static const Color colour = (value);   \
        return colour;                         \
    }

}  // namespace

WELCOME_COLOUR(ink, pair(hex(0x1D1D1F), hex(0xF5F5F7)))
WELCOME_COLOUR(inkQuiet, pair(hex(0x48484D), hex(0xD1D1D6)))
WELCOME_COLOUR(inkBody, pair(hex(0x636368), hex(0xA1A1A6)))
WELCOME_COLOUR(accent, pair(hex(0x0A6CF0), hex(0x0A62D8)))
WELCOME_COLOUR(accentText, pair(hex(0x0A5FD0), hex(0x6CB2FF)))
WELCOME_COLOUR(accentWash, pair(hex(0x0A6CF0).opacity(0.12), hex(0x409CFF).opacity(0.20)))
WELCOME_COLOUR(softFill, pair(black(0.055), white(0.08)))
WELCOME_COLOUR(separator, pair(black(0.08), white(0.09)))
WELCOME_COLOUR(cardFill, pair(hex(0xFBFBFD), hex(0x1F1F22)))
WELCOME_COLOUR(cardBorder, pair(black(0.10), white(0.12)))
WELCOME_COLOUR(dotUpcoming, pair(black(0.16), white(0.20)))
WELCOME_COLOUR(dotDone, pair(black(0.40), white(0.45)))
WELCOME_COLOUR(whiteCardFill, pair(Color::white(), white(0.10)))
WELCOME_COLOUR(whiteCardBorder, pair(black(0.10), white(0.10)))
WELCOME_COLOUR(green, pair(hex(0x34C759), hex(0x30D158)))
WELCOME_COLOUR(greenText, pair(hex(0x1F7A37), hex(0x4CD964)))
WELCOME_COLOUR(greenWash, pair(hex(0x34C759).opacity(0.13), hex(0x30D158).opacity(0.18)))
WELCOME_COLOUR(orange, pair(hex(0xFF9500), hex(0xFF9F0A)))
WELCOME_COLOUR(grey, pair(hex(0xAEAEB2), hex(0x6E6E73)))
WELCOME_COLOUR(shadowTint, hex(0x1E1E46))

#undef WELCOME_COLOUR

View withWelcomeShadow(const View& view, double opacity) {
    // The two opacities multiply: the default 1 gives 0.08 × 1 = 0.08. Passing 0 still adds the
    // shadow, fully transparent, so the view's structure stays the same.
    return view.shadow(MosaqWelcomePalette::shadowTint().opacity(MosaqWelcomePalette::shadowOpacity * opacity), 10, 0,
                       6);
}

}  // namespace pellucor
