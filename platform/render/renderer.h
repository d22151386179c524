#pragma once

// Draws a laid-out view tree onto a canvas: shapes, colours, gradients, text
// (with the same Pango fonts that measured it), symbols and images, and the
// effects of the tree (opacity, shadows, blur, colour adjustments, groups and
// blend modes, scale and rotation, clips, masks and frosted backdrops).

#include <memory>
#include <optional>
#include <string>

#include "platform/render/canvas.h"
#include "platform/ui/element.h"
#include "platform/ui/view_host.h"

namespace pellucor::platform::render {

// What lies behind the drawing, for backdrops that blur it: the canvas and
// where the drawing's origin falls on it (points).
struct Backdrop {
    const Canvas* canvas = nullptr;
    Point origin;
};

class Renderer {
  public:
    explicit Renderer(Canvas& canvas, std::optional<Backdrop> backdrop = std::nullopt)
        : canvas_(canvas), backdrop_(backdrop) {}

    // Draws `root` and everything inside it, in the tree's coordinates.
    void draw(const ui::Element& root);

  private:
    void drawElement(const ui::Element& e);
    void drawChildren(const ui::Element& e);
    void drawEffect(const ui::Element& e, const ui::detail::Effect& effect);
    void drawLeaf(const ui::Element& e);
    void drawText(const ui::Element& e);
    void drawShape(const ui::Element& e);
    void drawImage(const ui::Element& e);
    void drawTextField(const ui::Element& e);
    void drawBackdrop(const ui::Element& e);
    // A blur of what lies behind `frame`, inside `clip`.
    void drawFrost(const Rect& frame, const Path& clip, double radius, bool behindWindow, double saturation);
    // Clips to the area that the subtree, spread by `pad`, can draw in, so that
    // layers worked on pixel by pixel stay small.
    void clipToSubtree(const ui::Element& e, double pad);

    Canvas& canvas_;
    std::optional<Backdrop> backdrop_;
};

// Lays the host out (`update`) and draws it into a new canvas of the host's
// size at `scale` (1 or 2), over `background` when given.
std::unique_ptr<Canvas> renderHost(ui::ViewHost& host, double scale = 1, std::optional<RGBA> background = std::nullopt);
bool writePng(ui::ViewHost& host, const std::string& path, double scale = 1,
              std::optional<RGBA> background = std::nullopt);

// The renderer's colour for a view-layer colour.

}  // namespace pellucor::platform::render
