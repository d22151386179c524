/*
 * Paints parts of a picture from layers kept by element identity, and draws them again when what
 * they were kept under no longer matches. Each identity has one entry, with a slot per reason and
 * a frost beside them. Given a key, paint keeps a layer at its first drawing, while paintSubtree
 * waits for the same signature twice and counts pixels against a budget. That count,
 * subtreePixels_, has to follow the subtree slots, so whatever empties one takes its pixels off or
 * sets the count to zero.
 */
#include "platform/render/kept_layers.h"

#include <algorithm>
#include <cmath>

namespace pellucor::platform::render {

namespace {

// A layer with no bounds of its own is drawn as far as any clip could reach.
Rect layerArea(const Rect& area) { return area.isNull() ? Rect(-1e6, -1e6, 2e6, 2e6) : area; }

}  // namespace

void KeptLayers::prepare(std::optional<std::uint64_t> backdropKey) {
    if (backdropKey != backdropKey_) dropLayers();
    backdropKey_ = backdropKey;
}

void KeptLayers::drawWhole(Canvas& canvas, const Rect& area, const std::function<void()>& content) {
    canvas.beginLayerOutsideClip(layerArea(area));
    content();
    canvas.endLayerKept();
}

void KeptLayers::paint(Canvas& canvas, const std::string& identity, KeptReason reason, std::optional<std::uint64_t> key,
                       const Rect& area, const std::function<void()>& content) {
    if (!key) return drawWhole(canvas, area, content);
    Slot& kept = entries_[identity][reason];
    // A slot starts with key 0, which could equal a real key, so the layer is tested as well. When
    // paintKept refuses, the layer is drawn again and replaces the old one.
    if (kept.layer && kept.key == *key && canvas.paintKept(*kept.layer)) return;
    canvas.beginLayerOutsideClip(layerArea(area));
    content();
    kept.layer = canvas.endLayerKept();
    kept.key = *key;
}

bool KeptLayers::paintSubtree(Canvas& canvas, const ui::Element& e, const DamageTracker& tracker,
                              const std::vector<Rect>& damage, bool damageHoldsAll,
                              const std::function<void()>& content) {
    const DamageTracker::Subtree* s = tracker.subtreeOf(e);
    if (!s || s->elements < subtreeElements || !s->drawsAlone()) return false;
    // In whole points, so that the layer's edges fall on pixel edges and clip nothing softly.
    Rect visible = s->ink.intersection(tracker.bounds());
    if (visible.isNull() || visible.isEmpty() || !std::isfinite(visible.width()) || !std::isfinite(visible.height()))
        return false;
    // An extent from 10.4 to 20.2 becomes left 10 and width 21 - 10 = 11, so it grows outwards and
    // loses no ink.
    const double left = std::floor(visible.minX()), top = std::floor(visible.minY());
    visible = Rect(left, top, std::ceil(visible.maxX()) - left, std::ceil(visible.maxY()) - top);
    Slot& kept = entries_[e.identity][KeptReason::subtree];
    if (kept.key != s->signature) {
        // Changed since it was last drawn: what was kept of it is no use,
        // and it is not kept before it draws the same twice.
        dropSubtree(kept);
        kept.key = s->signature;
        return false;
    }
    if (kept.layer) {
        if (canvas.paintKept(*kept.layer)) return true;
        dropSubtree(kept);
    }
    // Drawn whole into its layer only where the damage takes all of it anyway.
    if (!damageHoldsAll &&
        std::none_of(damage.begin(), damage.end(), [&](const Rect& d) { return d.contains(visible); }))
        return false;
    const double scale = canvas.scale();
    // A subtree of 300 by 200 points at scale 2 counts 600 * 400 = 240000 pixels; a canvas of 800
    // by 600 pixels allows 4 * 480000 = 1920000 for the kept subtrees together.
    const auto pixels = std::size_t(visible.width() * scale * visible.height() * scale);
    const std::size_t budget = subtreeCanvases * std::size_t(canvas.pixelWidth()) * std::size_t(canvas.pixelHeight());
    if (subtreePixels_ + pixels > budget) return false;
    canvas.save();
    canvas.beginLayerOutsideClip(visible);
    content();
    kept.layer = canvas.endLayerKept();
    kept.pixels = pixels;
    subtreePixels_ += pixels;
    canvas.restore();
    return true;
}

std::shared_ptr<Canvas> KeptLayers::frost(const std::string& identity, std::uint64_t key, const Rect& area,
                                          double scale, const std::function<std::shared_ptr<Canvas>()>& make) {
    Entry& entry = entries_[identity];
    // The null test comes first because the scale is read from the frost itself.
    if (!entry.frost || entry.frostKey != key || !(entry.frostArea == area) || entry.frost->scale() != scale) {
        entry.frost = make();
        entry.frostKey = key;
        entry.frostArea = area;
    }
    return entry.frost;
}

void KeptLayers::dropSubtree(Slot& slot) {
    subtreePixels_ -= slot.pixels;
    slot.layer.reset();
    slot.pixels = 0;
}

void KeptLayers::sweep(const std::vector<std::string>& gone) {
    for (const std::string& identity : gone) {
        auto it = entries_.find(identity);
        if (it == entries_.end()) continue;
        // Taken off the count before the entry goes, since the slot holds the only record of its
        // pixels.
        dropSubtree(it->second[KeptReason::subtree]);
        entries_.erase(it);
    }
}

void KeptLayers::dropLayers() {
    for (auto& [identity, entry] : entries_) {
        // A new reason has to be listed here if its layers are to go too. Resetting a slot also
        // zeroes its pixels, which matches the count set to 0 below.
        for (KeptReason reason : {KeptReason::shadow, KeptReason::blur, KeptReason::mask, KeptReason::subtree})
            entry[reason] = {};
    }
    subtreePixels_ = 0;
}

void KeptLayers::clear() {
    entries_.clear();
    subtreePixels_ = 0;
}

}  // namespace pellucor::platform::render
