#pragma once

// The kit's design tokens: adaptive colours that follow the light or dark
// appearance they are drawn in, the welcome window's colours and sizes, and
// the spring presets every window and panel animates with. Each token is
// built once, on first use from any thread, and kept for the process's life.

#include "platform/ui/animation.h"
#include "platform/ui/color.h"

namespace pellucor {

using platform::ui::Animation;
using platform::ui::Appearance;
using platform::ui::Color;
using platform::ui::RGBA;

struct House {
    House() = delete;

    // An adaptive colour, the light member first.
    static Color dynamic(Color light, Color dark);
    // The member an adaptive pair draws with in `appearance`.
    static RGBA resolveColor(const Appearance& appearance, const Color& dark, const Color& light);

    static const Color& accent();
    static const Color& ink();
    static const Color& inkSecondary();
    static const Color& glassFill();
    static const Color& glassTint();
    static const Color& glassRim();
    static const Color& glassEdge();
    static const Color& glassShadow();
    static const Color& highlight();
    static const Color& moduleFill();
    static const Color& moduleHover();
    static const Color& modulePressed();
    static const Color& moduleRim();
    static const Color& moduleShadow();
    static const Color& track();
    static const Color& tileFill();
    static const Color& accentShadow();
    static const Color& well();
    static const Color& hairline();
};

struct HouseWelcomePalette {
    HouseWelcomePalette() = delete;
    static const Color& dotIdle();
    static const Color& selectedFill();
    static const Color& green();
    static const Color& orange();
};

struct HouseWelcomeMetrics {
    HouseWelcomeMetrics() = delete;
    static constexpr double width = 432;
    static constexpr double cornerRadius = 26;
    static constexpr double headerHeight = 44;
    static constexpr double footerHeight = 72;
    // 1.5 times the width; offered, read by no view.
    static constexpr double tallHeight = 648;
};

struct PellucorMotion {
    PellucorMotion() = delete;
    static const Animation& quick();
    static const Animation& standard();
    static const Animation& settle();
    static const Animation& lively();
    static const Animation& slow();
};

}  // namespace pellucor
