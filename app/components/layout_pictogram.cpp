/*
 * Draws a saved layout as a small screen with one mark for each saved window, and words its
 * summary line. The display's ratio sets the height, then each window's unit rectangle is scaled
 * into the screen's inner area and added as a layer. Sizes and margins follow PlacePictogram,
 * whose pictogramHeight is shared.
 */
#include "app/components/layout_pictogram.h"

#include <algorithm>
#include <cmath>

#include "app/components/action_pictogram.h"
#include "app/core/mosaq_display.h"
#include "kit/ui/house.h"

namespace pellucor {

using namespace platform::ui;

double layoutAspect(const SavedLayout& layout) { return screenAspect(layout.display.frame); }

View LayoutPictogram::body() const {
    const double W = std::isfinite(width) && width > 0 ? width : 0;
    // pictogramHeight bounds the ratio, so an odd saved display frame cannot cause a division by
    // zero here.
    const double H = pictogramHeight(W, layoutAspect(layout));
    const double innerWidth = std::max(W - 4, 0.0), innerHeight = std::max(H - 4, 0.0);
    const Shape screen = RoundedRectangle(0.11 * W);
    const Shape mark = RoundedRectangle(std::max(0.04 * W, 1.5));
    std::vector<View> layers{fill(screen, House::tileFill()).frame(W, H),
                             strokeBorder(screen, House::inkSecondary().opacity(0.45), 1).frame(W, H)};
    // Back to front, so the first saved window lies on top.
    for (std::size_t i = layout.windows.size(); i-- > 0;) {
        const Rect unit = layout.unitRect(layout.windows[i]);
        // At width 34 and ratio 1.6 the inner area is 30 by 17. A window on the right half gets x
        // 17, y 2, 15 by 17, and is drawn half a point further in on each side, 14 by 16.
        const double x = 2 + unit.minX() * innerWidth, y = 2 + unit.minY() * innerHeight;
        const double w = std::max(2.0, unit.width() * innerWidth), h = std::max(2.0, unit.height() * innerHeight);
        // Only the first window is opaque; the others let overlaps show through.
        layers.push_back(fill(mark, House::accent().opacity(i == 0 ? 1.0 : 0.62))
                             .overlay(strokeBorder(mark, Color::white().opacity(0.7), 0.5))
                             .frame(std::max(w - 1, 1.0), std::max(h - 1, 1.0))
                             .offset(x + 0.5, y + 0.5));
    }
    return ZStack(Alignment::topLeading(), std::move(layers)).frame(W, H).accessibilityHidden(true);
}

std::string windowsSummary(const SavedLayout& layout) {
    std::size_t n = layout.windows.size();
    // An empty layout reads "0 windows".
    std::string count = n == 1 ? "1 window" : std::to_string(n) + " windows";
    return count + " · " + layout.display.name;
}

}  // namespace pellucor
