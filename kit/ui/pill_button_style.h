#pragma once

// The kit's button style: a capsule 30 points high, a quiet raised module or,
// when prominent, a solid accent capsule with white text. `PillLabel` spaces
// an icon-and-title label; `buttonLabelFit` keeps a label on one line at its
// natural width and at least a given minimum.

#include <optional>

#include "kit/ui/house_glass.h"

namespace pellucor {

// With no minimum the content is left as it is (it may wrap or truncate);
// with one it stays on one line at full length, centred in at least
// `minWidth` (a negative or not-a-number minimum counts as none).
View buttonLabelFit(const View& content, std::optional<double> minWidth);

// The background of a prominent capsule button: the accent with its top
// highlight and shadow, darker while pressed (even when hovered), lighter
// while hovered.
View accentCapsule(bool pressed, bool hovered);

struct PillButtonStyle : platform::ui::ButtonStyle {
    static constexpr double standardMinWidth = 52;

    bool prominent = false;
    std::optional<double> minWidth;

    PillButtonStyle(bool prominent, std::optional<double> minWidth) : prominent(prominent), minWidth(minWidth) {}
    explicit PillButtonStyle(bool prominent) : PillButtonStyle(prominent, standardMinWidth) {}

    View makeBody(const platform::ui::ButtonStyleConfiguration& configuration) const override;

    struct PillBody {
        platform::ui::ButtonStyleConfiguration configuration;
        bool prominent = false;
        std::optional<double> minWidth;
        platform::ui::State<bool> hovering{false};
        View body() const;
    };

    struct PillLabel : platform::ui::LabelStyle {
        View makeBody(const platform::ui::LabelStyleConfiguration& configuration) const override;
    };
};

std::shared_ptr<const PillButtonStyle> pillButtonStyle(bool prominent);
std::shared_ptr<const PillButtonStyle> pillButtonStyle(bool prominent, std::optional<double> minWidth);

}  // namespace pellucor
