/*
 * Each conversion subtracts y from the main height, so one formula serves both directions and a
 * second flip undoes the first.
 */
#include "layout/space_flip.h"

#include <ostream>

namespace pellucor {

std::optional<SpaceFlip> SpaceFlip::primary(const std::vector<Rect>& frames) {
    // Checked first because front() on an empty vector is undefined.
    if (frames.empty()) return std::nullopt;
    return above(frames.front());
}

Rect SpaceFlip::flipped(const Rect& rect, double mainHeight) {
    if (rect.isNull()) return rect;
    // The far edge becomes the near one: at height 900, y 100 to 300 becomes y 600.
    return Rect(rect.minX(), mainHeight - rect.maxY(), rect.width(), rect.height());
}

Rect SpaceFlip::bottomLeft(const TopLeftRect& rect) const { return flipped(rect.raw(), mainHeight_); }

Point SpaceFlip::bottomLeft(const TopLeftPoint& point) const { return Point(point.x, mainHeight_ - point.y); }

TopLeftRect SpaceFlip::topLeft(const Rect& rect) const { return TopLeftRect(flipped(rect, mainHeight_)); }

TopLeftPoint SpaceFlip::topLeft(const Point& point) const { return TopLeftPoint(point.x, mainHeight_ - point.y); }

std::ostream& operator<<(std::ostream& os, const SpaceFlip& flip) { return os << "flip about " << flip.mainHeight(); }

}  // namespace pellucor
