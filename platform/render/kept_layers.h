#pragma once

// What a drawing keeps of its layers between frames, and why: the result of
// a shadow, a blur or a mask while its subtree draws the same, a backdrop
// drawn whole while nothing of it and nothing behind the window changes, and
// a subtree drawn whole once it drew the same twice (when it is big enough to
// be worth it and the kept subtrees stay within their budget). Each is kept
// by element and reason under a key that stands for its pixels, and painted
// again while the key and the transform hold. The blurs of what lies behind
// the window (frosts) that backdrops are made from are kept here too.
//
// A frame prepares the layers (what stands for the pixels behind the window),
// paints through them, and sweeps what is kept of elements that are gone.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/render/canvas.h"
#include "platform/render/damage_tracker.h"
#include "platform/ui/identity_hash.h"

namespace pellucor::platform::render {

enum class KeptReason { shadow, blur, mask, backdrop, subtree };

class KeptLayers {
  public:
    // A subtree is kept whole only when it holds this many elements: a few
    // shapes cost less drawn than a layer of their own.
    static constexpr std::uint32_t subtreeElements = 16;
    // The kept subtrees hold at most this many canvases' worth of pixels.
    static constexpr std::size_t subtreeCanvases = 4;

    // Before a frame: what stands for the pixels behind the window as far as
    // a frost reads, when the caller has compared them (none: not known).
    // New pixels behind drop every layer, as any may hold a frost of them.
    void prepare(std::optional<std::uint64_t> backdropKey);
    const std::optional<std::uint64_t>& backdropKey() const { return backdropKey_; }

    // Paints what is kept of `identity` for `reason` when it was kept under
    // `key` (none: it cannot be kept) and under the same transform;
    // otherwise draws `content` into a layer free of the clips around it,
    // inside `area` (points), paints it and keeps it under `key`.
    void paint(Canvas& canvas, const std::string& identity, KeptReason reason, std::optional<std::uint64_t> key,
               const Rect& area, const std::function<void()>& content);
    // The same without keeping anything.
    static void drawWhole(Canvas& canvas, const Rect& area, const std::function<void()>& content);

    // A subtree kept whole: paints it from what is kept while it draws the
    // same; keeps it (drawn by `content` into a layer the size of its visible
    // ink) when it drew the same last time, `damage` (the tracker's
    // coordinates; `damageHoldsAll`: all of it) takes all of it and the
    // budget allows. False when it is to be drawn in place.
    bool paintSubtree(Canvas& canvas, const ui::Element& e, const DamageTracker& tracker,
                      const std::vector<Rect>& damage, bool damageHoldsAll, const std::function<void()>& content);

    // The frost of `identity` kept while it was made under `key` over `area`
    // at `scale`; otherwise `make` makes it and it is kept.
    std::shared_ptr<Canvas> frost(const std::string& identity, std::uint64_t key, const Rect& area, double scale,
                                  const std::function<std::shared_ptr<Canvas>()>& make);

    // After a frame: what is kept of the elements that are gone.
    void sweep(const std::vector<std::string>& gone);
    // Every layer but the frosts and backdrops, which stand for the pixels
    // behind the window alone (a new size or scale draws everything else
    // again).
    void dropLayers();
    void clear();

    // The pixels the kept subtrees hold together.
    std::size_t subtreePixels() const { return subtreePixels_; }

  private:
    struct Slot {
        // What it was last kept under: for a subtree, the signature it last drew with.
        std::uint64_t key = 0;
        std::shared_ptr<KeptLayer> layer;
        std::size_t pixels = 0;
    };
    struct Entry {
        std::array<Slot, 5> slots;
        Slot& operator[](KeptReason reason) { return slots[static_cast<std::size_t>(reason)]; }
        std::uint64_t frostKey = 0;
        Rect frostArea;
        std::shared_ptr<Canvas> frost;
    };
    void dropSubtree(Slot& slot);

    ui::IdentityMap<Entry> entries_;
    std::optional<std::uint64_t> backdropKey_;
    std::size_t subtreePixels_ = 0;
};

}  // namespace pellucor::platform::render
