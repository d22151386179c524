/*
 * Finds the element that an event at a point belongs to. hitTest picks the tree to search, a sheet
 * in place of the root when one is up, and hit descends it front to back until an element takes
 * the point. scrollTarget goes by frames alone and asks neither clips nor content shapes.
 */
#include "platform/ui/hit_tester.h"

#include "platform/ui/element_tree.h"
#include "platform/ui/node_kind_traits.h"

namespace pellucor::platform::ui {

using namespace detail;

const Element* HitTester::hit(const Element& e, Point p) {
    if (e.removing) return nullptr;
    if (auto h = e.effectAs<HitTestingEffect>(); h && !h->enabled) return nullptr;
    const Rect f = e.presented.frame;
    if (auto c = e.effectAs<ClipEffect>(); c && !c->shape.contains(f, p)) return nullptr;
    if (e.kind == NodeKind::scroll && !e.env->scrollClipDisabled && !f.containsInclusive(p)) return nullptr;
    auto order = e.drawOrder();
    // What is drawn last lies on top, so the children are asked in reverse. Out-of-flow ones are
    // skipped here; hitTest starts from the last of them instead.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        if ((*it)->outOfFlow) continue;
        if (auto h = hit(**it, p)) return h;
    }
    if (auto s = e.effectAs<ContentShapeEffect>()) {
        if (!s->shape.contains(f, p)) return nullptr;
        // The shape stands for the view it wraps: report the innermost of it.
        const Element* inner = &e;
        while (inner->isWrapper() && !inner->children.empty())
            inner = inner->children.front().get();
        return inner;
    }
    if (e.kind == NodeKind::shape) {
        const auto& d = *e.data<ShapeData>();
        return d.shape.contains(f, p) ? &e : nullptr;
    }
    if (traitsOf(e.kind).isLeaf && f.containsInclusive(p)) return &e;
    return nullptr;
}

const Element* HitTester::hitTest(const Element* root, Point p) {
    if (!root) return nullptr;
    const Element* modal = nullptr;
    walk(*root, [&](const Element& e) {
        if (e.outOfFlow && !e.removing) modal = &e;
    });
    return hit(modal ? *modal : *root, p);
}

const Element* HitTester::scrollTarget(const Element* root, Point p) {
    const Element* target = nullptr;
    if (!root) return target;
    walk(*root, [&](const Element& e) {
        // Each match replaces the one before, so the last one the walk meets is answered.
        if (!e.removing && (e.kind == NodeKind::scroll || e.effectAs<ScrollWheelEffect>()) &&
            e.presented.frame.containsInclusive(p))
            target = &e;
    });
    return target;
}

}  // namespace pellucor::platform::ui
