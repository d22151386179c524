/*
 * Defines the colours and springs that the kit's views read through static accessors. Most colours
 * are a light and dark pair joined by `dynamic`, while a few, such as the accent, are the same in
 * both appearances. `resolveColor` picks between two members directly for a caller that already
 * holds an appearance.
 */
#include "kit/ui/house.h"

namespace pellucor {

namespace {

Color white(double opacity) { return Color::white().opacity(opacity); }
Color black(double opacity) { return Color::black().opacity(opacity); }
Color hex(unsigned rgb, double opacity = 1) { return Color::hex(rgb, opacity); }

// Function-local statics: the language's once-only initialisation makes
// concurrent first reads wait for one build and share its value.
#define HOUSE_TOKEN(owner, name, value)   \
    const Color& owner::name() {          \
        static const Color token = value; \
        return token;                     \
    }

}  // namespace

Color House::dynamic(Color light, Color dark) { return Color::dynamic(std::move(light), std::move(dark)); }

// Anything but a match on "darkAqua", including no match at all, takes the light member. The order
// of the parameters is the reverse of `dynamic`: dark comes first here, so swapped arguments would
// compile and invert the colours.
RGBA House::resolveColor(const Appearance& appearance, const Color& dark, const Color& light) {
    auto match = appearance.bestMatch({"darkAqua", "aqua"});
    return (match && *match == "darkAqua" ? dark : light).resolve(appearance);
}

// Each value is built inside its accessor on the first call, so one token may use another, as
// `selectedFill` uses `accent()`, whatever their order here. Two tokens must not use each other,
// since re-entering a static's initialisation is undefined. Commas in a value have to stay inside
// parentheses, because the macro takes exactly three arguments.
HOUSE_TOKEN(House, accent, hex(0x0A6FE8))
HOUSE_TOKEN(House, ink, dynamic(hex(0x1D1D1F), hex(0xF5F5F7)))
HOUSE_TOKEN(House, inkSecondary, dynamic(hex(0x45454C), hex(0xC4C4CC)))
HOUSE_TOKEN(House, glassFill, dynamic(hex(0xF6F7FB, 0.70), hex(0x1E202A, 0.66)))
HOUSE_TOKEN(House, glassTint, dynamic(Color::clear(), hex(0x161A2C, 0.55)))
HOUSE_TOKEN(House, glassRim, dynamic(white(0.92), white(0.16)))
HOUSE_TOKEN(House, glassEdge, dynamic(hex(0x0A1E50, 0.08), black(0.40)))
HOUSE_TOKEN(House, glassShadow, dynamic(hex(0x081848, 0.34), black(0.55)))
HOUSE_TOKEN(House, highlight, dynamic(white(0.95), white(0.14)))
HOUSE_TOKEN(House, moduleFill, dynamic(white(0.72), white(0.08)))
HOUSE_TOKEN(House, moduleHover, dynamic(white(0.86), white(0.13)))
HOUSE_TOKEN(House, modulePressed, dynamic(white(0.94), white(0.17)))
HOUSE_TOKEN(House, moduleRim, dynamic(white(0.95), white(0.12)))
HOUSE_TOKEN(House, moduleShadow, dynamic(hex(0x0E2460, 0.12), black(0.30)))
HOUSE_TOKEN(House, track, dynamic(black(0.12), white(0.16)))
HOUSE_TOKEN(House, tileFill, dynamic(black(0.07), white(0.12)))
HOUSE_TOKEN(House, accentShadow, dynamic(hex(0x0A6FE8, 0.30), black(0.40)))
HOUSE_TOKEN(House, well, dynamic(black(0.06), white(0.08)))
HOUSE_TOKEN(House, hairline, dynamic(black(0.10), white(0.12)))

HOUSE_TOKEN(HouseWelcomePalette, dotIdle, House::dynamic(black(0.20), white(0.28)))
HOUSE_TOKEN(HouseWelcomePalette, selectedFill, House::dynamic(House::accent().opacity(0.07), hex(0x0A84FF, 0.16)))
HOUSE_TOKEN(HouseWelcomePalette, green, hex(0x34C759))
HOUSE_TOKEN(HouseWelcomePalette, orange, hex(0xFF9500))

#undef HOUSE_TOKEN

const Animation& PellucorMotion::quick() {
    // The presets are ordered by their first argument, from 0.2 here to 0.42 in `slow`.
    static const Animation preset = Animation::spring(0.2, 1.0, 0);
    return preset;
}
const Animation& PellucorMotion::standard() {
    static const Animation preset = Animation::spring(0.24, 1.0, 0);
    return preset;
}
const Animation& PellucorMotion::settle() {
    static const Animation preset = Animation::spring(0.3, 1.0, 0);
    return preset;
}
const Animation& PellucorMotion::lively() {
    // The one preset whose second argument is below 1; the others differ from each other only in
    // the first.
    static const Animation preset = Animation::spring(0.34, 0.92, 0);
    return preset;
}
const Animation& PellucorMotion::slow() {
    static const Animation preset = Animation::spring(0.42, 1.0, 0);
    return preset;
}

}  // namespace pellucor
