#pragma once

// The pixels of fills, strokes and lines of text a canvas keeps, by what they
// draw relative to the device pixel their bounds start in, and painting them
// again: the same tile backgrounds, outlines, pictograms and labels are drawn
// frame after frame, and Cairo's work for one shape or line is far more than
// painting a small image.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/geometry/geometry.h"
#include "platform/render/canvas.h"

namespace pellucor::platform::render {

class KeptShapeBitmaps {
  public:
    KeptShapeBitmaps() = default;
    ~KeptShapeBitmaps();
    KeptShapeBitmaps(const KeptShapeBitmaps&) = delete;
    KeptShapeBitmaps& operator=(const KeptShapeBitmaps&) = delete;

    // Paints a fill or stroke (`style`) onto `cr` from its kept bitmap,
    // keeping it first; false when the shape is not one to keep.
    // `canvasSize`: what a gradient with neither box nor bounds spans.
    bool paintShape(cairo_t* cr, const Path& path, const Paint& paint, const StrokeStyle* style, bool evenOdd,
                    Size canvasSize);
    // Paints a line of text in `color` from its coverage kept under `key`
    // (what it shows, in which font), drawing it first with `draw` at the
    // user-space `origin`; `ink` (points, from the origin) bounds what it
    // covers. False when the transform or the size rules it out.
    bool paintText(cairo_t* cr, const std::string& key, Point origin, const Rect& ink, RGBA color,
                   const std::function<void(cairo_t*)>& draw);

    // The pixels held, shapes and lines of text together.
    std::size_t pixels() const { return shapePixels_ + bigShapePixels_ + textPixels_; }
    // The pixels held by the pieces of big strokes alone.
    std::size_t bigShapePixels() const { return bigShapePixels_; }

    // Beyond these the kept bitmaps are dropped and kept again as they are met.
    static constexpr std::size_t maximumShapePixels = std::size_t(2) << 20;
    static constexpr std::size_t maximumTextPixels = std::size_t(2) << 20;
    static constexpr double largestSide = 192;
    // Strokes bigger than small shapes are kept as the pieces of them that
    // hold ink (runs of `tile`-pixel tiles), up to this size and in a budget
    // of their own.
    static constexpr double largestBigSide = 4096;
    static constexpr std::size_t largestBigArea = std::size_t(8) << 20;
    static constexpr std::size_t maximumBigShapePixels = std::size_t(1) << 20;
    static constexpr int tile = 32;
    static constexpr int widestText = 2048, tallestText = 192;

  private:
    struct Piece {
        cairo_surface_t* image = nullptr;
        int x = 0, y = 0;  // the image's origin from the anchor pixel
    };
    struct Entry {
        std::vector<double> key;
        std::vector<Piece> pieces;  // a small shape or line of text: one, all of it
        std::size_t pixels = 0;
        // A line's coverage in the colour it was last painted in: Cairo
        // paints an image for less than it composites a colour through a mask.
        cairo_surface_t* coloured = nullptr;
        std::optional<RGBA> colouredIn;
    };
    struct Box {
        int left, top, right, bottom;  // pixels of an image, right and bottom past the last
    };
    // The smallest box of `image` that holds all its ink `within` a box;
    // empty when none.
    static Box inkedBox(cairo_surface_t* image, const Box& within);
    static cairo_surface_t* copyOf(cairo_surface_t* image, const Box& box);
    // The pieces of `image` (whose origin is `x`, `y` from the anchor pixel)
    // that hold ink.
    static std::vector<Piece> inkedPieces(cairo_surface_t* image, int x, int y);
    static void paintPieces(cairo_t* target, const Entry& entry, double ax, double ay);
    static void destroyPieces(Entry& entry);
    void clearShapes();
    void clearBigShapes();
    void clearTexts();

    std::unordered_map<std::uint64_t, Entry> shapes_;
    std::size_t shapePixels_ = 0;
    std::unordered_map<std::uint64_t, Entry> bigShapes_;
    // Big strokes with more ink than the budget: drawn directly.
    std::unordered_set<std::uint64_t> refusedBigShapes_;
    std::size_t bigShapePixels_ = 0;
    // Lines of text: one byte of coverage a pixel, keyed by what they show
    // and where they fall on the pixel grid.
    std::unordered_map<std::string, Entry> texts_;
    std::size_t textPixels_ = 0;
};

}  // namespace pellucor::platform::render
