/*
 * Cuts half-open pixel rectangles into one another and uses that to keep a short list of areas
 * known to be transparent. Filling the list drops empty boxes, each drawing carves its box out of
 * the rest, and the queries look at one stored box at a time.
 */
#include "platform/render/pixel_box.h"

#include <algorithm>

namespace pellucor::platform::render {

PixelBox PixelBox::intersection(const PixelBox& other) const {
    return {std::max(x0, other.x0), std::max(y0, other.y0), std::min(x1, other.x1), std::min(y1, other.y1)};
}

std::vector<PixelBox> PixelBox::around(const PixelBox& inner) const {
    const PixelBox cut = intersection(inner);
    // Without overlap nothing is cut away, so this box comes back whole.
    if (cut.empty()) return empty() ? std::vector<PixelBox>{} : std::vector<PixelBox>{*this};
    std::vector<PixelBox> pieces;
    // Rows take the full width and side pieces only the cut's height, so no pieces overlap:
    // (0,0,10,10) around (2,3,5,6) gives (0,0,10,3), (0,6,10,10), (0,3,2,6) and (5,3,10,6).
    for (const PixelBox& piece : {PixelBox{x0, y0, x1, cut.y0}, PixelBox{x0, cut.y1, x1, y1},
                                  PixelBox{x0, cut.y0, cut.x0, cut.y1}, PixelBox{cut.x1, cut.y0, x1, cut.y1}})
        if (!piece.empty()) pieces.push_back(piece);
    return pieces;
}

void TransparentPixels::reset(std::vector<PixelBox> boxes) {
    boxes_.clear();
    for (const PixelBox& b : boxes)
        if (!b.empty()) boxes_.push_back(b);
}

bool TransparentPixels::contain(const PixelBox& box) const {
    if (box.empty()) return true;
    // A box covered only by two neighbours together answers false.
    return std::any_of(boxes_.begin(), boxes_.end(), [&](const PixelBox& b) { return b.contains(box); });
}

PixelBox TransparentPixels::largestWithin(const PixelBox& box) const {
    PixelBox best;
    for (const PixelBox& b : boxes_)
        if (const PixelBox part = b.intersection(box); part.area() > best.area()) best = part;
    return best;
}

void TransparentPixels::remove(const PixelBox& cut) {
    if (cut.empty()) return;
    std::vector<PixelBox> left;
    for (const PixelBox& b : boxes_)
        for (const PixelBox& piece : b.around(cut))
            left.push_back(piece);
    if (left.size() > mostBoxes) {
        std::sort(left.begin(), left.end(), [](const PixelBox& a, const PixelBox& b) { return a.area() > b.area(); });
        left.resize(mostBoxes);
    }
    boxes_ = std::move(left);
}

}  // namespace pellucor::platform::render
