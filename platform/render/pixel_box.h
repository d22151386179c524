#pragma once

// A rectangle of whole device pixels, half open, and the pixels of a canvas
// known to be transparent.

#include <vector>

namespace pellucor::platform::render {

struct PixelBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
    long area() const { return empty() ? 0 : long(x1 - x0) * (y1 - y0); }
    bool contains(const PixelBox& other) const {
        return other.x0 >= x0 && other.y0 >= y0 && other.x1 <= x1 && other.y1 <= y1;
    }
    PixelBox intersection(const PixelBox& other) const;
    // The pieces of this box outside `inner` (a box inside it): the rows
    // above and below, then the pieces beside it; empty ones left out.
    std::vector<PixelBox> around(const PixelBox& inner) const;
    friend bool operator==(const PixelBox&, const PixelBox&) = default;
};

// Pixels cleared to transparency and not drawn over since, as a few boxes:
// painting an image there is copying it, which costs a fraction of
// compositing it.
class TransparentPixels {
  public:
    void reset(std::vector<PixelBox> boxes = {});
    // Whether every pixel of `box` is known transparent.
    bool contain(const PixelBox& box) const;
    // The biggest part of `box` known transparent.
    PixelBox largestWithin(const PixelBox& box) const;
    // `box` was drawn over.
    void remove(const PixelBox& box);
    const std::vector<PixelBox>& boxes() const { return boxes_; }

  private:
    // Beyond this the smallest pieces are forgotten: they are only known
    // transparent, never assumed so.
    static constexpr std::size_t mostBoxes = 16;
    std::vector<PixelBox> boxes_;
};

}  // namespace pellucor::platform::render
