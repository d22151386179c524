#pragma once

// The kit's two page shapes for a settings window, a list column and an
// inspector page: vertically scrolling pages whose header floats over the
// top of the content, which fades and blurs softly where it passes under the
// header and where it leaves at the bottom.

#include <string>

#include "kit/ui/house_environment.h"
#include "kit/ui/house_glass.h"

namespace pellucor {

struct EdgeScroll {
    platform::ui::ScrollIndicatorVisibility indicators;
    View content;
    View bar;
    // The bar's last measured height.
    platform::ui::State<double> barHeight{0};

    static constexpr double bottomFade = 16;
    View body() const;
};

struct ColumnHeader {
    std::string title;
    std::string subtitle;
    View body() const;
};

struct InspectorHeader {
    std::string title;
    std::string subtitle;
    View trailing;
    View body() const;
};

struct ColumnPage {
    std::string title;
    std::string subtitle;
    View content;
    View body() const;
};

struct InspectorPage {
    std::string title;
    std::string subtitle;
    View content;
    View trailing;
    View bar;
    View body() const;
};

}  // namespace pellucor
