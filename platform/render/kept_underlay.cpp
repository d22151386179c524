#include "platform/render/kept_underlay.h"

#include <algorithm>

#include "platform/render/mix_hash.h"
#include "platform/render/renderer.h"
#include "platform/ui/identity_hash.h"

namespace pellucor::platform::render {

using ui::Element;

namespace {

std::uint64_t identityKey(const Element& e) { return std::uint64_t(ui::IdentityHash{}(e.identity)); }

double areaOf(const Rect& r) { return r.isNull() || r.isEmpty() ? 0 : r.width() * r.height(); }

}  // namespace

void KeptUnderlay::clear() {
    pixels_.reset();
    keptWay_.clear();
    copies_ = false;
    covered_.clear();
    through_.clear();
    keepBefore_ = nullptr;
}

void KeptUnderlay::skipFrame() {
    clear();
    // What changed is not known across a frame not followed.
    seen_.clear();
}

std::optional<KeptUnderlay::Beginning> KeptUnderlay::follow(const Element& root, const Way& way,
                                                            std::uint64_t frameKey) const {
    if (way.size() < 2 || root.identity != way.front()) return std::nullopt;
    Beginning beginning;
    std::uint64_t h = frameKey;
    const Element* e = &root;
    for (std::size_t i = 1; i < way.size(); ++i) {
        const DamageTracker::Subtree* s = tracker_->subtreeOf(*e);
        if (!s || !drawsStraightThrough(*e)) return std::nullopt;
        h = mixHash(mixHash(h, identityKey(*e)), s->ownSignature);
        beginning.through.push_back(e);
        const Element* next = nullptr;
        for (const Element* c : drawingOrder(*e)) {
            if (c->identity == way[i]) {
                next = c;
                break;
            }
            const DamageTracker::Subtree* below = tracker_->subtreeOf(*c);
            if (!below) return std::nullopt;
            h = mixHash(mixHash(h, identityKey(*c)), below->signature);
            beginning.covered.push_back(c);
        }
        if (!next) return std::nullopt;
        e = next;
    }
    beginning.end = e;
    beginning.key = mixHash(h, identityKey(*e));
    return beginning;
}

void KeptUnderlay::see(const Element& e) {
    if (const DamageTracker::Subtree* s = tracker_->subtreeOf(e)) seeing_[identityKey(e)] = s->signature;
}

bool KeptUnderlay::changedSinceLastFrame(const Element& e) const {
    const DamageTracker::Subtree* s = tracker_->subtreeOf(e);
    auto it = seen_.find(identityKey(e));
    return !s || it == seen_.end() || it->second != s->signature;
}

bool KeptUnderlay::leadsOn(const Element& e) const {
    const DamageTracker::Subtree* s = tracker_->subtreeOf(e);
    return s && drawsStraightThrough(e) &&
           areaOf(s->ink.intersection(tracker_->bounds())) >= mostOfThePicture * areaOf(tracker_->bounds());
}

void KeptUnderlay::seeAllBelow(const Element& e) {
    for (const Element* c : drawingOrder(e)) {
        see(*c);
        if (leadsOn(*c)) seeAllBelow(*c);
    }
}

std::optional<KeptUnderlay::Way> KeptUnderlay::findChange(const Element& root) {
    // All that a way could go through is looked at every frame, so that the
    // next one knows what changed wherever its change lies.
    see(root);
    if (leadsOn(root)) seeAllBelow(root);
    Way way{root.identity};
    for (const Element* e = &root; drawsStraightThrough(*e);) {
        const std::vector<const Element*> order = drawingOrder(*e);
        auto changed =
            std::find_if(order.begin(), order.end(), [&](const Element* c) { return changedSinceLastFrame(*c); });
        // It changed itself (a clip, the order of its children): the
        // beginning ends before it.
        if (changed == order.end()) break;
        way.push_back((*changed)->identity);
        if (!leadsOn(**changed)) break;
        e = *changed;
    }
    return way.size() > 1 ? std::optional(way) : std::nullopt;
}

void KeptUnderlay::prepare(const Element& root, const DamageTracker& tracker, std::uint64_t frameKey, bool wholeFrame) {
    tracker_ = &tracker;
    copies_ = false;
    covered_.clear();
    through_.clear();
    keepBefore_ = nullptr;
    // A part of the picture, with nothing kept to copy into it: nothing to
    // do but what the next whole frame compares with, which can wait.
    if (!pixels_ && !wholeFrame) return;
    // Nothing changed since the last frame: nothing to copy under (a whole
    // redraw paints the tree from the subtrees kept whole), nothing new to
    // keep, and what was seen still holds.
    if (!changedSinceLastFrame(root)) return;
    seeing_.clear();
    const std::optional<Way> change = findChange(root);
    std::optional<Beginning> next;
    if (change) next = follow(root, *change, frameKey);
    if (pixels_) {
        std::optional<Beginning> kept = follow(root, keptWay_, frameKey);
        if (!kept || kept->key != keptKey_) {
            pixels_.reset();
        } else if (std::all_of(kept->through.begin(), kept->through.end(),
                               [&](const Element* e) { return changedSinceLastFrame(*e); })) {
            // What goes through it is drawn in place while it changes; once
            // the same again, it is kept whole as a subtree and painted from that.
            copies_ = true;
            // The element it ends before stays the same: the changes lie
            // further on, and a whole frame keeps more once that holds.
            quietEnd_ = changedSinceLastFrame(*kept->end) ? 0 : quietEnd_ + 1;
            if (wholeFrame && quietEnd_ >= quietFramesToGoFurther && next &&
                next->covered.size() > kept->covered.size()) {
                copies_ = false;
            } else {
                covered_ = std::move(kept->covered);
                through_ = std::move(kept->through);
            }
        }
    }
    if (!copies_ && wholeFrame && next && !next->covered.empty()) {
        keepWay_ = *change;
        keepKey_ = next->key;
        keepBefore_ = next->end;
        through_ = std::move(next->through);
    }
    seen_.swap(seeing_);
}

void KeptUnderlay::copyInto(Canvas& canvas) const {
    if (copies_ && pixels_) canvas.copyPixels(*pixels_);
}

bool KeptUnderlay::covers(const Element& e) const {
    return copies_ && std::find(covered_.begin(), covered_.end(), &e) != covered_.end();
}

bool KeptUnderlay::holdsTheEnd(const Element& e) const {
    return std::find(through_.begin(), through_.end(), &e) != through_.end();
}

void KeptUnderlay::reached(const Element& e, const Canvas& canvas) {
    if (&e != keepBefore_) return;
    keepBefore_ = nullptr;
    if (auto pixels = canvas.keepPixels()) {
        pixels_ = std::move(pixels);
        keptWay_ = keepWay_;
        keptKey_ = keepKey_;
        quietEnd_ = 0;
    }
}

}  // namespace pellucor::platform::render
