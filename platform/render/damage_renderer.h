#pragma once

// Keeps the picture of a view tree between frames and redraws only what
// changed: the damage the tracker finds, cleared, clipped to and drawn again
// with the subtrees outside it skipped; blurs behind the window are kept
// while the pixels behind are the same.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/render/canvas.h"
#include "platform/render/damage_tracker.h"
#include "platform/render/kept_underlay.h"
#include "platform/render/renderer.h"

namespace pellucor::platform::render {

class DamageRenderer {
  public:
    struct Frame {
        Size size;
        double scale = 1;
        // Where the tree's origin lies in the picture (points).
        Point treeOrigin;
        std::optional<Backdrop> backdrop;
        std::optional<RGBA> background;
        // The caller's clip around the tree (a window's corners).
        bool outerClip = false;
        // Draws what lies under and over the tree; calls `drawTree` in between.
        std::function<void(Canvas&, const std::function<void()>& drawTree)> around;
        // Stands for what `around` draws: the same key, the same pixels.
        // Without one, nothing drawn with `around` is kept across frames.
        std::optional<std::uint64_t> aroundKey;
    };

    // The kept picture, brought up to date with `root` (none: nothing but
    // what `around` draws). A new size or scale draws it whole.
    const Canvas& draw(const ui::Element* root, const Frame& frame);
    // The next drawing is whole (after a change the tree does not show).
    // Kept layers stay: their subtree's signature, clips and transform stand
    // for their pixels, so a whole redraw paints them again unchanged.
    void invalidate();
    // What the last drawing painted, in the picture's points.
    const std::vector<Rect>& lastDamage() const { return lastDamage_; }
    // The pixels held by the subtrees kept whole.
    std::size_t keptSubtreePixels() const { return kept_.subtreePixels(); }
    // Whether the last drawing copied what it keeps of the beginning of the
    // picture instead of drawing it.
    bool lastCopiedUnderlay() const { return underlay_.copies(); }

  private:
    std::unique_ptr<Canvas> canvas_;
    DamageTracker tracker_;
    KeptLayers kept_;
    KeptUnderlay underlay_;
    std::optional<std::uint64_t> backdropGeneration_;
    std::vector<std::uint32_t> backdropPixels_;
    std::vector<Rect> lastDamage_;
};

}  // namespace pellucor::platform::render
