#include "platform/render/damage_renderer.h"

#include <cstdint>

namespace pellucor::platform::render {

void DamageRenderer::invalidate() { tracker_.damageEverything(); }

void DamageRenderer::forgetKept() {
    tracker_.reset();
    layers_.clear();
}

const Canvas& DamageRenderer::draw(const ui::Element* root, const Frame& frame) {
    if (!canvas_ || canvas_->size() != frame.size || canvas_->scale() != frame.scale) {
        canvas_ = std::make_unique<Canvas>(frame.size, frame.scale);
        forgetKept();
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
        // Kept layers go too: a shadowed view may hold a frost.
        if (!frame.backdrop->canvas->samePixelsAs(under, backdropPixels_) || !backdropGeneration_) {
            forgetKept();
            backdropGeneration_ = backdropGeneration_.value_or(0) + 1;
        }
    } else if (backdropGeneration_) {
        backdropGeneration_.reset();
        backdropPixels_.clear();
        forgetKept();
    }
    // Frosts read inside what was compared: its generation stands for their pixels.
    frost_.backdropKey = backdropGeneration_;
    std::vector<Rect> damage;
    if (root) {
        damage = tracker_.update(*root, bounds, frame.outerClip);
    } else {
        tracker_.clear();
        layers_.clear();
        frost_.entries.clear();
        damage = {bounds};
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
        renderer.setFrostCache(&frost_);
        renderer.setLayerCache(&layers_);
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
    // Kept layers and blurs of elements that are gone go with them.
    for (const std::string& gone : tracker_.removedIdentities()) {
        layers_.forget(gone);
        frost_.entries.erase(gone);
    }
    return *canvas_;
}

}  // namespace pellucor::platform::render
