/*
 * Scales a saved layout down to a few points by mapping each window's unit rectangle into the area
 * inside the screen's border. Sizes that make no sense are replaced before anything is drawn.
 */
#include "app/menubar/panel_layout_pictogram.h"

#include <algorithm>
#include <cmath>

#include "app/menubar/action_pictogram.h"
#include "kit/ui/house.h"

namespace pellucor {

using namespace platform::ui;

View PanelLayoutPictogram::body() const {
    const Rect& display = layout.display.frame;
    // A display without height would divide by zero, so a 1.6 aspect stands in.
    const double aspect = display.height() > 0 ? display.width() / display.height() : 1.6;
    const double W = std::isfinite(width) && width > 0 ? width : 0;
    const double H = pictogramHeight(W, aspect);
    const double innerWidth = std::max(W - 4, 0.0), innerHeight = std::max(H - 4, 0.0);
    Shape screen = RoundedRectangle(0.11 * W);
    std::vector<View> layers{fill(screen, House::tileFill()).frame(W, H),
                             strokeBorder(screen, House::inkSecondary().opacity(0.45), 1).frame(W, H)};
    // Drawn back to front: the first window is the front one.
    for (auto window = layout.windows.rbegin(); window != layout.windows.rend(); ++window) {
        Rect unit = layout.unitRect(*window);
        // The two-point minimum keeps the frame below, one point smaller, from vanishing. At width
        // 31 the inner width is 27: two half-width windows are 12.5 wide at 2.5 and 16, leaving a
        // one-point gap between them.
        double w = std::max(2.0, unit.width() * innerWidth), h = std::max(2.0, unit.height() * innerHeight);
        bool front = window + 1 == layout.windows.rend();
        layers.push_back(fill(RoundedRectangle(std::max(0.05 * W, 1.5)), House::accent().opacity(front ? 1 : 0.55))
                             .overlay(strokeBorder(RoundedRectangle(std::max(0.05 * W, 1.5)), Color::white(), 0.5))
                             .frame(w - 1, h - 1)
                             .offset(unit.minX() * innerWidth + 2.5, unit.minY() * innerHeight + 2.5));
    }
    return ZStack(Alignment::topLeading(), std::move(layers)).frame(W, H).accessibilityHidden(true);
}

std::string panelWindowsSummary(const SavedLayout& layout) {
    // Only exactly one is singular; an empty layout reads "0 windows".
    std::size_t n = layout.windows.size();
    std::string count = n == 1 ? "1 window" : std::to_string(n) + " windows";
    return count + " · " + layout.display.name;
}

}  // namespace pellucor
