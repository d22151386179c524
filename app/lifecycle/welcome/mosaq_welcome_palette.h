#pragma once

// The welcome flow's own colours: twenty entries, nearly all a light and a
// dark value that resolve to the appearance they are drawn in (or the one
// set on the welcome window). Each is built once, on first use from any
// thread, and shared for the process's life. Dimmed uses (the accent wash at
// half, the soft fill at 82 %, the shadow tint at 8 %) happen where used.

#include "kit/ui/house.h"
#include "platform/ui/view.h"

namespace pellucor {

struct MosaqWelcomePalette {
    MosaqWelcomePalette() = delete;

    // The opacity every welcome drop shadow gives `shadowTint`.
    static constexpr double shadowOpacity = 0.08;

    static const platform::ui::Color& ink();
    static const platform::ui::Color& inkQuiet();
    static const platform::ui::Color& inkBody();
    static const platform::ui::Color& accent();
    static const platform::ui::Color& accentText();
    static const platform::ui::Color& accentWash();
    static const platform::ui::Color& softFill();
    static const platform::ui::Color& separator();
    static const platform::ui::Color& cardFill();
    static const platform::ui::Color& cardBorder();
    static const platform::ui::Color& dotUpcoming();
    static const platform::ui::Color& dotDone();
    static const platform::ui::Color& whiteCardFill();
    static const platform::ui::Color& whiteCardBorder();
    static const platform::ui::Color& green();
    static const platform::ui::Color& greenText();
    static const platform::ui::Color& greenWash();
    static const platform::ui::Color& orange();
    static const platform::ui::Color& grey();
    // One plain colour, the same in both appearances.
    static const platform::ui::Color& shadowTint();
};

// The drop shadow of white cards and option cards.
platform::ui::View withWelcomeShadow(const platform::ui::View& view, double opacity = 1);

}  // namespace pellucor
