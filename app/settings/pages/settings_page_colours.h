#pragma once

// The settings window's fixed colours that the pages name: opaque sRGB, the
// same in both appearances, each made once.

#include "platform/ui/color.h"

namespace pellucor {

struct SettingsPageColours {
    SettingsPageColours() = delete;
    static const platform::ui::Color& blue();
    static const platform::ui::Color& teal();
    static const platform::ui::Color& amber();
    static const platform::ui::Color& rose();
    static const platform::ui::Color& violet();
    static const platform::ui::Color& slate();
    static const platform::ui::Color& purple();
};

}  // namespace pellucor
