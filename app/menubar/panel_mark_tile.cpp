/*
 * Composes the mark from plain shapes whose measures derive from one size, and hides it from
 * accessibility as decoration.
 */
#include "app/menubar/panel_mark_tile.h"

#include "kit/ui/house.h"

namespace pellucor {

using namespace platform::ui;

View PanelMarkTile::body() const {
    // The measures are given for a 34-point tile. There the blocks take 3 × 5.6 + 2 × 2.4 = 21.6
    // points, leaving 6.2 on either side.
    const double unit = size / 34;
    Shape block = RoundedRectangle(2.2 * unit);
    View blocks = HStack(VerticalAlignment::center, 2.4 * unit,
                         {fill(block, Color::white()).frame(5.6 * unit, 16 * unit),
                          fill(block, Color::white()).frame(5.6 * unit, 16 * unit),
                          fill(block, Color::white().opacity(0.6)).frame(5.6 * unit, 16 * unit)});
    LinearGradient tint =
        LinearGradient::evenly({Color::hex(0x3A8DFF), Color::hex(0x0A5FD0)}, UnitPoint::top(), UnitPoint::bottom());
    return blocks.frame(size, size)
        .background(fill(RoundedRectangle(size * 0.27), tint))
        .shadow(Color::black().opacity(0.12), 2, 0, 1)
        .accessibilityHidden(true);
}

}  // namespace pellucor
