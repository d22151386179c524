/*
 * Prints points and rectangles with a "top-left" prefix, so output shows which space they belong
 * to.
 */
#include "layout/top_left_rect.h"

#include <ostream>

namespace pellucor {

std::ostream& operator<<(std::ostream& os, const TopLeftPoint& p) { return os << "top-left " << p.raw(); }

std::ostream& operator<<(std::ostream& os, const TopLeftRect& r) { return os << "top-left " << r.raw(); }

}  // namespace pellucor
