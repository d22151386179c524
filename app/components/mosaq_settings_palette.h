#pragma once

// The settings window's own look: its named colours, each a light and a dark
// value that follows the appearance it is drawn in, and the card that rows,
// modules and page heads sit on. Each colour is built once, on first use from
// any thread, and kept for the process's life.

#include "kit/ui/house.h"
#include "platform/ui/view.h"

namespace pellucor {

struct MosaqSettingsPalette {
    MosaqSettingsPalette() = delete;

    static const Color& accent();
    static const Color& ink();
    static const Color& inkSecondary();
    static const Color& glyph();
    static const Color& glyphDisabled();
    static const Color& pageBackground();
    static const Color& sidebarBackground();
    static const Color& sidebarSelection();
    static const Color& searchFill();
    static const Color& rowHover();
    static const Color& cardFill();
    static const Color& cardStroke();
    static const Color& divider();
    static const Color& symbolTile();
    static const Color& pillFill();
    static const Color& pillStroke();
    static const Color& navFill();
    static const Color& navStroke();
};

// The card: a continuous rounded rectangle in the card fill behind the
// content, a hairline inside its edge and a faint shadow. It adds no padding.
struct MosaqCard {
    double radius = 12;

    platform::ui::View apply(const platform::ui::View& content) const;
};

platform::ui::View mosaqCard(const platform::ui::View& content, double radius);

}  // namespace pellucor
