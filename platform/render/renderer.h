#pragma once

// Draws a laid-out view tree onto a canvas: shapes, colours, gradients, text
// (with the same Pango fonts that measured it), symbols and images, and the
// effects of the tree (opacity, shadows, blur, colour adjustments, groups and
// blend modes, scale and rotation, clips, masks and frosted backdrops).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/render/canvas.h"
#include "platform/render/damage_tracker.h"
#include "platform/render/kept_layers.h"
#include "platform/ui/element.h"
#include "platform/ui/view_host.h"

namespace pellucor::platform::render {

// What lies behind the drawing, for backdrops that blur it: the canvas and
// where the drawing's origin falls on it (points).
struct Backdrop {
    const Canvas* canvas = nullptr;
    Point origin;
};

// A partial redraw: only subtrees whose paint (the tracker's subtree ink,
// tree coordinates) meets the damage are drawn; the canvas is clipped to the
// damage by the caller. `outerClip`: the caller clips too, so blurred layers
// may not be drawn free of the clip.
struct DamagedDrawing {
    const std::vector<Rect>* damage = nullptr;
    const DamageTracker* subtrees = nullptr;
    bool outerClip = false;
};

class KeptUnderlay;

class Renderer {
  public:
    explicit Renderer(Canvas& canvas, std::optional<Backdrop> backdrop = std::nullopt)
        : canvas_(canvas), backdrop_(backdrop) {}

    // What is kept between frames (none: nothing is).
    void setKeptLayers(KeptLayers* kept) { kept_ = kept; }
    void setDamage(const DamagedDrawing& damage) { damage_ = damage; }
    // What is kept of the beginning of the picture (none: nothing is).
    void setKeptUnderlay(KeptUnderlay* underlay) { underlay_ = underlay; }

    // Draws `root` and everything inside it, in the tree's coordinates.
    void draw(const ui::Element& root);

  private:
    void drawElement(const ui::Element& e);
    // The element and its subtree, in place: its transition, opacity, effect and content.
    void drawInPlace(const ui::Element& e, double opacity);
    // Paints a subtree from the pixels kept of it while it draws the same,
    // keeping them when it drew the same last time and the damage holds all
    // of it; false when it is to be drawn in place.
    bool drawKeptSubtree(const ui::Element& e, double opacity);
    void drawChildren(const ui::Element& e);
    void drawEffect(const ui::Element& e, const ui::detail::Effect& effect);
    void drawLeaf(const ui::Element& e);
    void drawText(const ui::Element& e);
    void drawShape(const ui::Element& e);
    void drawImage(const ui::Element& e);
    void drawTextField(const ui::Element& e);
    void drawBackdrop(const ui::Element& e);
    // A blur of what lies behind `frame`, inside `clip`.
    void drawFrost(const ui::Element& e, const Rect& frame, const Path& clip, double radius, bool behindWindow,
                   double saturation);
    // A backdrop that frosts what lies behind the window, kept whole while its
    // frame, `look` (its kind first, then what it looks like), appearance,
    // scale and the pixels behind stay the same.
    void drawKeptBackdrop(const ui::Element& e, const std::vector<double>& look, const std::function<void()>& draw);
    bool outsideDamage(const ui::Element& e) const;
    bool damageHoldsAll_ = false;
    // Whether a blurred layer is drawn whole, free of the damage clip.
    bool isolatesLayer() const;
    // Clips to a clip of the tree's own and keeps it for such layers while
    // the scope lives. `inside`: a rectangle the outline covers wholly, or null.
    class TreeClip;
    [[nodiscard]] TreeClip clipTree(const Path& outline, bool evenOdd, const Rect& inside = Rect::null());
    // Clips to the area that the subtree, spread by `pad`, can draw in, so that
    // layers worked on pixel by pixel stay small.
    void clipToSubtree(const ui::Element& e, double pad);
    // A shadow or blur of the subtree: `end` ends its layer.
    void drawBlurredLayer(const ui::Element& e, KeptReason reason, double pad, bool toFrame,
                          const std::function<void()>& end);
    // Draws `content` (one layer, begun with the clips it is given) free of
    // the damage clip inside `area` (null: unbounded) and keeps the result by
    // identity while the subtree's signature, the tree's clips around it and
    // the transform stay the same.
    void drawKeptLayer(const ui::Element& e, KeptReason reason, const Rect& area,
                       const std::function<void(const std::vector<ClipRecord>&)>& content);

    Canvas& canvas_;
    std::optional<Backdrop> backdrop_;
    KeptLayers* kept_ = nullptr;
    KeptUnderlay* underlay_ = nullptr;
    std::optional<DamagedDrawing> damage_;
    // Each depth is counted by a `Depth` scope while the drawing is inside.
    int wholeDepth_ = 0;  // inside a layer drawn whole
    // Inside a subtree being kept whole: drawn free of the damage clip, with
    // the layers inside it kept as ever.
    int keptDepth_ = 0;
    // Inside a transform of the tree's own: what is drawn is no longer in
    // the tree's coordinates, where the tracker's ink lies.
    int transformDepth_ = 0;
    // The tree's clips around what is being drawn, set again inside layers
    // drawn free of the damage clip.
    std::vector<ClipRecord> treeClips_;
};

// The children of `e` in the order they are drawn: as laid out, then by z-index.
std::vector<const ui::Element*> drawingOrder(const ui::Element& e);
// Whether `e` draws nothing of its own but clips: its children are drawn
// straight onto what lies beneath (no layer, transform or effect between).
bool drawsStraightThrough(const ui::Element& e);

// Clears the damage on `canvas` (to `background` or transparency), clips to it
// and runs `draw`; the damage is in the canvas's points, offset by `origin`.
void redrawDamage(Canvas& canvas, const std::vector<Rect>& damage, Point origin, std::optional<RGBA> background,
                  const std::function<void()>& draw);

// Lays the host out (`update`) and draws it into a new canvas of the host's
// size at `scale` (1 or 2), over `background` when given.

std::unique_ptr<Canvas> renderHost(ui::ViewHost& host, double scale = 1, std::optional<RGBA> background = std::nullopt);
bool writePng(ui::ViewHost& host, const std::string& path, double scale = 1,
              std::optional<RGBA> background = std::nullopt);

// The renderer's colour for a view-layer colour.

}  // namespace pellucor::platform::render
