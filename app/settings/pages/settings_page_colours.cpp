/*
 * Each accessor builds its colour on the first call in a function-local static and returns that
 * same object from then on. Callers may therefore keep the reference, and no colour depends on the
 * initialisation order of other files.
 */
#include "app/settings/pages/settings_page_colours.h"

namespace pellucor {

using platform::ui::Color;

const Color& SettingsPageColours::blue() {
    static const Color colour = Color::hex(0x2F7DE1);
    return colour;
}

// Tints the selected ShortcutColumnRow and the controls of ShortcutInspector, so changing it
// alters both.
const Color& SettingsPageColours::teal() {
    static const Color colour = Color::hex(0x12A594);
    return colour;
}

// ShortcutColumnRow uses this for its warning about taken keys.
const Color& SettingsPageColours::amber() {
    static const Color colour = Color::hex(0xF59F0A);
    return colour;
}

const Color& SettingsPageColours::rose() {
    static const Color colour = Color::hex(0xE0567A);
    return colour;
}

const Color& SettingsPageColours::violet() {
    static const Color colour = Color::hex(0xA855F7);
    return colour;
}

const Color& SettingsPageColours::slate() {
    static const Color colour = Color::hex(0x646D7A);
    return colour;
}

const Color& SettingsPageColours::purple() {
    static const Color colour = Color::hex(0x6E56CF);
    return colour;
}

}  // namespace pellucor
