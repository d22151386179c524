#pragma once

// The menu-bar panel's own look, apart from the settings window: its palette
// (adaptive pairs but for three fixed whites), its fonts, the glass with its
// rim, top-edge highlight and two-layer shadow, the hairline, and the button
// style that fades while pressed. Every token is built once on first use.

#include <memory>

#include "kit/ui/house.h"
#include "platform/ui/view.h"

namespace pellucor {

struct MosaqPanelPalette {
    MosaqPanelPalette() = delete;
    static const Color& ink();
    static const Color& glyph();
    static const Color& inkSecondary();
    static const Color& accent();
    static const Color& accentInk();
    static const Color& accentWash();
    static const Color& glassFill();
    static const Color& glassHighlight();
    static const Color& glassRim();
    static const Color& glassOutline();
    static const Color& shadowFar();
    static const Color& shadowNear();
    static const Color& hairline();
    static const Color& buttonFill();
    static const Color& keyCapFill();
    static const Color& keyCapRim();
    static const Color& onAccent();
    static const Color& onAccentSoft();
    static const Color& onAccentFaint();
};

struct MosaqPanelFonts {
    MosaqPanelFonts() = delete;
    using Font = platform::ui::Font;
    static const Font& title();
    static const Font& body();
    static const Font& section();
    static const Font& rowTitle();
    static const Font& detail();
    static const Font& row();
    static const Font& figures();
    static const Font& note();
    static const Font& button();
};

// The glass around and behind the whole panel content; adds nothing to its size.
struct MosaqPanelGlass {
    double cornerRadius = 26;
    platform::ui::View content;

    platform::ui::View body() const;

    struct OuterShadow {
        double cornerRadius = 26;
        platform::ui::View body() const;
        friend bool operator==(const OuterShadow&, const OuterShadow&) = default;
    };
    struct TopEdge {
        double cornerRadius = 26;
        platform::ui::View body() const;
        friend bool operator==(const TopEdge&, const TopEdge&) = default;
        // Where the highlight's gradient ends, in unit points down from the top.
        static double fadeEnd(double cornerRadius);
    };
};
platform::ui::View mosaqPanelGlass(const platform::ui::View& content, double cornerRadius);

// A separator as wide as offered and half a point tall.
struct MosaqPanelHair {
    platform::ui::View body() const;
    friend bool operator==(const MosaqPanelHair&, const MosaqPanelHair&) = default;
};

struct MosaqPanelPressFade : platform::ui::ButtonStyle {
    static constexpr double pressedOpacity = 0.72;
    platform::ui::View makeBody(const platform::ui::ButtonStyleConfiguration& configuration) const override;
};
std::shared_ptr<const MosaqPanelPressFade> mosaqPanelPressFade();

}  // namespace pellucor
