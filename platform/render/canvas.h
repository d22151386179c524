#pragma once

// The drawing surface under the renderer: a Cairo image in device pixels,
// addressed in points (scale 1 or 2), with the few operations the view tree
// needs that Cairo does not offer directly (continuous corners, shadows,
// gaussian blur, pixel reads for tests).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/geometry/geometry.h"
#include "platform/render/deferred_clear.h"
#include "platform/render/gaussian_blur.h"
#include "platform/render/inside_clips.h"
#include "platform/render/path.h"
#include "platform/render/pixel_box.h"
#include "platform/ui/color.h"
#include "platform/ui/shape.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo_pattern cairo_pattern_t;

namespace pellucor::platform::render {

// One pixel as stored, 0...255 per channel, un-premultiplied.
struct Pixel {
    int r = 0, g = 0, b = 0, a = 0;
    friend bool operator==(const Pixel&, const Pixel&) = default;
};

// Strokes are described as the view layer describes them.
using LineCap = ui::LineCap;
using LineJoin = ui::LineJoin;
using StrokeStyle = ui::StrokeStyle;

class KeptShapeBitmaps;

enum class BlendMode { normal, destinationOut, sourceIn, multiply, screen, plusLighter };

// The pixels of a finished layer and where they go.
class KeptLayer {
  public:
    ~KeptLayer();
    KeptLayer(cairo_pattern_t* pattern, const double (&matrix)[6]);
    KeptLayer(const KeptLayer&) = delete;
    KeptLayer& operator=(const KeptLayer&) = delete;

  private:
    friend class Canvas;
    cairo_pattern_t* pattern_;
    double matrix_[6];  // the transform it was drawn under
    // The device rectangles that hold its ink, when it leaves much empty
    // (the outer shadow's masked result holds only the corners); none: all.
    std::vector<Rect> inked_;
    // The device pixels its image spans, when known.
    std::optional<PixelBox> extent_;
};

// The pixels of a whole canvas as they stood at one moment.
class KeptPixels {
  public:
    explicit KeptPixels(cairo_surface_t* image) : image_(image) {}
    ~KeptPixels();
    KeptPixels(const KeptPixels&) = delete;
    KeptPixels& operator=(const KeptPixels&) = delete;

  private:
    friend class Canvas;
    cairo_surface_t* image_;
};

// A clip of the drawing's own as it was set (its outline under the transform
// of the time), to set again inside a layer drawn free of the clips around it.
struct ClipRecord {
    Path path;
    bool evenOdd = false;
    double matrix[6] = {1, 0, 0, 1, 0, 0};
    // Stands for the clip's pixels: equal keys clip alike.
    std::uint64_t key() const;
};

class Canvas {
  public:
    // A transparent canvas of `size` points at `scale` pixels a point.
    Canvas(Size size, double scale = 1);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    Size size() const { return size_; }
    double scale() const { return scale_; }
    int pixelWidth() const;
    int pixelHeight() const;
    // Direct access to the pixels: from then on the canvas cannot tell by
    // its generation that they are unchanged, and compares them instead.
    // Clips with a known inside are set on it in full first.
    cairo_t* context() const {
        writtenOutside_ = true;
        settleClear();
        insideClips_.harden(cr_, depth_);
        return cr_;
    }
    cairo_surface_t* surface() const {
        writtenOutside_ = true;
        settleClear();
        return surface_;
    }
    // Bumped by every operation that can change a pixel.
    std::uint64_t generation() const { return generation_; }

    void save();
    void restore();
    void translate(double dx, double dy);
    // Scale and rotation (radians) about an anchor in points.
    void scaleAbout(double sx, double sy, Point anchor);
    void rotateAbout(double radians, Point anchor);
    // `inside` (points): a rectangle the path covers wholly, where what is
    // drawn needs no mask of the path (null: none known).
    void clip(const Path& path, bool evenOdd = false, const Rect& inside = Rect::null());
    // `path` and the current transform, to clip with again later.
    ClipRecord clipRecord(const Path& path, bool evenOdd = false) const;

    void fill(const Path& path, const Paint& paint, bool evenOdd = false);
    // `hollow` (points): a rectangle the stroke leaves empty, which a big
    // stroke need not go over.
    void stroke(const Path& path, const StrokeStyle& style, const Paint& paint, const Rect& hollow = Rect::null());
    // A stroke drawn wholly inside the path's outline (the path is clipped to itself).
    void strokeInside(const Path& path, const StrokeStyle& style, const Paint& paint);
    void clear(RGBA color);

    // A drop shadow of the shape: its silhouette in `color`, blurred with
    // `radius` and offset, drawn beneath whatever is drawn next.
    void shadow(const Path& path, RGBA color, double radius, Vector offset);

    // Layers: everything drawn between begin and end is composited once, with
    // the layer's opacity and blend mode (destination-out cuts holes).
    // `clipsInside`: clips set again inside the layer, for its content only
    // (a layer drawn free of the clips around it keeps the tree's own).
    void beginLayer(const std::vector<ClipRecord>& clipsInside = {});
    void endLayer(double opacity = 1, BlendMode mode = BlendMode::normal);
    // A layer drawn free of the clips around it (only inside `area`, points)
    // and composited under them when it ends: a partial redraw blurs the
    // layer's whole content, not just what the damaged region lets through.
    void beginLayerOutsideClip(const Rect& area);
    // Ends a layer begun outside the clip, paints it and keeps its pixels, to
    // paint them again (`paintKept`) while its content and the transform stay
    // the same.
    std::shared_ptr<KeptLayer> endLayerKept();
    // False when the transform has changed since the layer was kept.
    bool paintKept(const KeptLayer& layer);
    // The pixels of the whole canvas as they stand; null while a layer is
    // open (what is drawn is not on the canvas yet).
    std::shared_ptr<const KeptPixels> keepPixels() const;
    // Puts kept pixels of a canvas of this size back wherever the clip lets
    // through, in place of what is there (copied, not blended); false when
    // they are of another size.
    bool copyPixels(const KeptPixels& kept);
    // Ends the layer and draws it through a mask layer drawn just before it
    // (push: content, then mask; ends both).
    void beginMask();
    void endMaskedLayer();
    // Ends a layer whose pixels are worked on before they are composited: a
    // gaussian blur, a brightness shift and saturation factor, or a drop
    // shadow of the layer's own silhouette beneath it.
    void endLayerBlurred(double radius, double opacity = 1);
    void endLayerAdjusted(double brightness, double saturation, double opacity = 1);
    void endLayerWithShadow(RGBA color, double radius, Vector offset, double opacity = 1);

    // Gaussian blur of what has been drawn inside `region` (points), in place.
    void blur(const Rect& region, double radius);
    // Brightness shift and saturation factor over a region, in place.
    void adjustColors(const Rect& region, double brightness, double saturation);

    // Draws an image surface stretched into `destination` (points), smoothly
    // scaled, its edge pixels repeated so that its border does not fade.
    void drawImage(cairo_surface_t* image, const Rect& destination, double opacity = 1);
    // Draws another canvas's image at `origin` (points), with opacity.
    void drawCanvas(const Canvas& other, Point origin, double opacity = 1);

    // The pixels held by the bitmaps kept of small shapes and lines of text.
    std::size_t keptBitmapPixels() const;

    Pixel pixelAt(Point pointLocation) const;
    // A hash of the pixels inside `region` (points), to tell when they change.
    std::uint64_t pixelKey(const Rect& region) const;
    // Whether the pixels inside `region` (points) are those `copy` holds;
    // `copy` takes them when they are not. Nothing drawn since the copy was
    // compared answers at once.
    bool samePixelsAs(const Rect& region, std::vector<std::uint32_t>& copy) const;
    bool writePng(const std::string& path) const;

  private:
    friend class TextEngine;
    // The context for drawing through Pango, counted as a change.
    cairo_t* drawingContext() {
        ++generation_;
        settleClear();
        return cr_;
    }
    // Clears for real the pixels a clear left for later, but for those in `keep`.
    void settleClear(const PixelBox& keep = {}) const {
        if (!laterClear_.empty()) laterClear_.settle(surface_, keep);
    }
    mutable DeferredClear laterClear_;
    // A region in whole device pixels, clamped to the canvas.
    struct PixelBounds {
        int x0, y0, x1, y1;
    };
    PixelBounds pixelBounds(const Rect& region) const;
    // Runs `op`, which draws nothing outside `userBounds` (points, under the
    // current transform; null: anywhere the clip lets through), under the
    // clips with a known inside that it reaches past; `splits`: see
    // `InsideClips::run`.
    void underClips(const Rect& userBounds, const std::function<void()>& op, bool splits = true);
    // The same for an `op` that draws nothing outside `box` (device pixels).
    void underClipsWithin(const PixelBox& box, const std::function<void()>& op, bool splits = true);
    // The device pixels the current clip lets through.
    PixelBox clipBox() const;
    void setPaint(const Paint& paint, const Rect& pathBounds);
    // A paint that leaves every pixel as it is: transparent, composited over.
    bool paintsNothing(const Paint& paint) const;
    // Paints a line of text in `color` from its coverage kept under `key`
    // (what it shows, in which font), drawing it first with `draw` at the
    // user-space `origin`; `ink` (points, from the origin) bounds what it
    // covers. False when the transform or the size rules it out.
    bool paintTextBitmap(const std::string& key, Point origin, const Rect& ink, RGBA color,
                         const std::function<void(cairo_t*)>& draw);
    // The bitmaps kept of small shapes and lines of text, made when first needed.
    KeptShapeBitmaps& keptShapes();
    std::unique_ptr<KeptShapeBitmaps> keptShapes_;
    void appendPath(const Path& path);
    cairo_pattern_t* popGroup();

    Size size_;
    double scale_;
    cairo_surface_t* surface_ = nullptr;
    cairo_t* cr_ = nullptr;
    int maskDepth_ = 0;
    std::uint64_t identity_;  // never shared by two canvases
    std::uint64_t generation_ = 0;
    mutable bool writtenOutside_ = false;
    // Per open layer: whether it saved and clipped for itself, and whether
    // it is drawn free of the clips around it.
    enum class LayerClip { none, own, isolated };
    std::vector<LayerClip> groupOutsideClip_;
    mutable InsideClips insideClips_;
    // Cleared pixels, good while nothing but kept layers was painted since.
    TransparentPixels transparent_;
    std::uint64_t transparentGeneration_ = ~std::uint64_t(0);
    int depth_ = 0;  // save levels: the canvas's own and its layers'
};

}  // namespace pellucor::platform::render
