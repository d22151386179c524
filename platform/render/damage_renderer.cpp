#include "platform/render/damage_renderer.h"

#include <algorithm>
#include <cstdint>

#include "platform/render/mix_hash.h"

namespace pellucor::platform::render {

void DamageRenderer::invalidate() { tracker_.damageEverything(); }

const Canvas& DamageRenderer::draw(const ui::Element* root, const Frame& frame) {
    if (!canvas_ || canvas_->size() != frame.size || canvas_->scale() != frame.scale) {
        canvas_ = std::make_unique<Canvas>(frame.size, frame.scale);
        tracker_.reset();
        kept_.dropLayers();
        underlay_.clear();
    }
    Rect bounds(-frame.treeOrigin.x, -frame.treeOrigin.y, frame.size.width, frame.size.height);
    // What lies behind the window shows through its blurs: when it changes,
    // everything is drawn again.
    if (frame.backdrop && frame.backdrop->canvas) {
        const Point& o = frame.backdrop->origin;
        // As far around the window as a frost reads.
        const double reach = 45;
        Rect under = Rect(o.x - frame.treeOrigin.x, o.y - frame.treeOrigin.y, frame.size.width, frame.size.height)
                         .insetBy(-reach, -reach);
        if (!frame.backdrop->canvas->samePixelsAs(under, backdropPixels_) || !backdropGeneration_) {
            tracker_.reset();
            backdropGeneration_ = backdropGeneration_.value_or(0) + 1;
        }
    } else if (backdropGeneration_) {
        backdropGeneration_.reset();
        backdropPixels_.clear();
        tracker_.reset();
    }
    // Frosts read inside what was compared: its generation stands for their
    // pixels, and a new one drops the kept layers.
    kept_.prepare(backdropGeneration_);
    std::vector<Rect> damage;
    if (root) {
        damage = tracker_.update(*root, bounds, frame.outerClip);
    } else {
        tracker_.clear();
        kept_.clear();
        damage = {bounds};
    }
    // What the caller draws around the tree is known to be the same from
    // frame to frame only by its key; nothing is known of what reads or
    // blends with the pixels beneath it.
    const DamageTracker::Subtree* tree = root ? tracker_.subtreeOf(*root) : nullptr;
    if (tree && tree->drawsAlone() && (!frame.around || frame.aroundKey) && !frame.outerClip) {
        std::uint64_t key = mixHash(mixHash(0, frame.size.width), frame.size.height);
        key = mixHash(key, frame.aroundKey.value_or(0));
        for (double v : {frame.scale, frame.treeOrigin.x, frame.treeOrigin.y})
            key = mixHash(key, v);
        key = mixHash(key, std::uint64_t(frame.background.has_value()));
        if (const auto& b = frame.background)
            for (double v : {b->red, b->green, b->blue, b->alpha})
                key = mixHash(key, v);
        key = mixHash(mixHash(key, std::uint64_t(backdropGeneration_.has_value())), backdropGeneration_.value_or(0));
        const bool whole = std::any_of(damage.begin(), damage.end(), [&](const Rect& r) { return r.contains(bounds); });
        underlay_.prepare(*root, tracker_, key, whole);
    } else {
        underlay_.skipFrame();
    }
    // One pass per rectangle: a plain rectangular clip keeps the compositing
    // on its fast paths, where a clip of far-apart pieces would be masked
    // over the whole span between them.
    std::vector<Rect> part(1);
    auto drawTree = [&] {
        if (!root) return;
        canvas_->save();
        canvas_->translate(frame.treeOrigin.x, frame.treeOrigin.y);
        Renderer renderer(*canvas_, frame.backdrop);
        renderer.setKeptLayers(&kept_);
        renderer.setKeptUnderlay(&underlay_);
        renderer.setDamage({&part, &tracker_, frame.outerClip});
        renderer.draw(*root);
        canvas_->restore();
    };
    lastDamage_.clear();
    for (const Rect& r : damage) {
        part[0] = r;
        lastDamage_.push_back(r.offsetBy(frame.treeOrigin.x, frame.treeOrigin.y));
        redrawDamage(*canvas_, {lastDamage_.back()}, {0, 0}, frame.background, [&] {
            if (frame.around) {
                frame.around(*canvas_, drawTree);
            } else {
                drawTree();
            }
        });
    }
    // What is kept of elements that are gone goes with them.
    kept_.sweep(tracker_.removedIdentities());
    return *canvas_;
}

}  // namespace pellucor::platform::render
