#pragma once

// The text buttons of the settings pages: a small rounded pill, prominent
// (accent fill, white text) for a page's main call to action or plain (light
// fill, hairline border, soft shadow) for the others. The pill grows with its
// title and never cuts it; it has no hover look.

#include "platform/ui/view.h"

namespace pellucor {

struct MosaqPillStyle : platform::ui::ButtonStyle {
    static constexpr double minimumWidth = 52;
    static constexpr double minimumHeight = 26;

    // Which pill: `mosaqPillStyle({.prominent = true})`.
    struct Options {
        bool prominent = false;
    };

    bool prominent = false;

    explicit MosaqPillStyle(Options options) : prominent(options.prominent) {}

    platform::ui::View makeBody(const platform::ui::ButtonStyleConfiguration& configuration) const override;

    struct PillBody {
        platform::ui::ButtonStyleConfiguration configuration;
        bool prominent = false;

        platform::ui::View body() const;
    };

    // An icon-and-title label: the icon at 11 points semibold, 6 points
    // before the title, which keeps the pill's font.
    struct PillLabel : platform::ui::LabelStyle {
        platform::ui::View makeBody(const platform::ui::LabelStyleConfiguration& configuration) const override;
    };
};

std::shared_ptr<const MosaqPillStyle> mosaqPillStyle(MosaqPillStyle::Options options = {});
// The look as a value the caller holds.
std::shared_ptr<const MosaqPillStyle> mosaqPillStyle(bool prominent);

// Another control's face on a card (a menu's capsule, a recorder's), drawn as
// the plain pill is: on its light fill and soft shadow, with its hairline rim.
platform::ui::View mosaqPillSurface(const platform::ui::View& face, const platform::ui::Shape& shape);

// The hairline between the rows of a settings module, as wide as offered.
struct MosaqDivider {
    platform::ui::View body() const;
};

}  // namespace pellucor
