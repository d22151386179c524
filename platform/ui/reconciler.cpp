/*
 * Works out which elements came and which went between two trees, starts their transitions and
 * collects the handlers to call. `reconcile` runs for a pair of trees and stores appearances in
 * `appeared_`; `handlersAfter` then takes them and adds value and size changes. `dropFinished`
 * comes later, when removal transitions have ended, and takes the leaving elements out. Handlers
 * are returned or appended, not called here, so the caller decides when they run. What must
 * outlast a tree, such as the last value seen, is kept in the identity records.
 */
#include "platform/ui/reconciler.h"

#include <algorithm>

#include "platform/ui/node_kind_traits.h"

namespace pellucor::platform::ui {

using namespace detail;

namespace {

// The transition written on the element, or on the view it passes transitions on from.
const Transition* transitionOf(const Element& e) {
    // Follows front children for as long as the kinds pass a transition on. A transition inside
    // padding inside a frame is found from the frame, while one inside a fixed size is not.
    for (const Element* x = &e; x; x = x->children.empty() ? nullptr : x->children.front().get()) {
        if (auto t = x->effectAs<TransitionEffect>()) return &t->transition;
        if (!traitsOf(x->kind).passesTransition) break;
    }
    return nullptr;
}

void markRemoving(Element& e) {
    // Set on the whole subtree, as other code tests the flag on single elements without looking at
    // their ancestors.
    e.removing = true;
    markChanged(e);
    for (auto& c : e.children)
        markRemoving(*c);
}

// Moves a leaving element to the new tree, at its old place among its siblings.
void moveGhost(Element& ghost, Element& newParent) {
    Element* oldParent = ghost.parent;
    for (auto it = oldParent->children.begin(); it != oldParent->children.end(); ++it) {
        if (it->get() == &ghost) {
            // The new parent may have fewer children than the old one: index 3 in a parent with
            // two children becomes 2, the end.
            const std::size_t at = std::min<std::size_t>(it - oldParent->children.begin(), newParent.children.size());
            auto owned = std::move(*it);
            oldParent->children.erase(it);
            markRemoving(*owned);
            owned->parent = &newParent;
            newParent.children.insert(newParent.children.begin() + at, std::move(owned));
            markChanged(newParent);
            return;
        }
    }
}

void collectDisappear(Element& e, Reconciler::Calls& out) {
    walk(e, [&](Element& x) {
        if (auto a = x.effectAs<AppearEffect>(); a && a->onDisappear) out.push_back(a->onDisappear);
    });
}

void collectAppear(Element& e, Reconciler::Calls& out) {
    if (auto a = e.effectAs<AppearEffect>(); a && a->onAppear) out.push_back(a->onAppear);
}

}  // namespace

void Reconciler::reconcile(Element& oldTree, Element& newTree, double now, Calls& disappeared) {
    // A fresh number makes the stamps of earlier passes stale, so no record has to be cleared.
    const std::uint64_t pass = ++pass_;
    std::vector<Element*> olds;
    walk(oldTree, [&](Element& e) {
        recordOf(e).inOld = pass;
        // Listed up front because moving ghosts changes the old tree's child lists; the elements
        // themselves stay at their addresses.
        olds.push_back(&e);
    });
    walk(newTree, [&](Element& e) { recordOf(e).inNew = pass; });
    auto inOld = [&](Element* e) { return e && recordOf(*e).inOld == pass; };
    auto inNew = [&](Element* e) { return e && recordOf(*e).inNew == pass; };
    // Appearances: elements new in this evaluation (leaving elements moved
    // in below are not). Insertions: the topmost new element of a subtree
    // that was not there.
    walk(newTree, [&](Element& e) {
        if (inOld(&e)) return;
        if (!e.removing) collectAppear(e, appeared_);
        // A new element under a new parent arrives with that parent's transition. A new root has
        // no parent and starts none either.
        if (!inOld(e.parent) || e.outOfFlow) return;
        const Transition* tr = transitionOf(e);
        std::optional<Animation> anim = e.animation;
        // An animation written on the transition beats the one the element was evaluated with;
        // with neither, the element is there at once.
        if (tr && tr->insertionAnimation()) anim = tr->insertionAnimation();
        if (!anim) return;
        const Transition transition = tr ? *tr : Transition::opacity();
        animator_.startInsertion(e.identity, transition.insertion(), *anim, now);
    });
    // Removals: the topmost old element whose parent is still there. The new
    // parent is the element its identity names in the index: the new one.
    for (Element* o : olds) {
        // Skips what stayed and what left along with its parent. If a stack and its text both go,
        // the stack alone is handled and carries the text.
        if (inNew(o) || !inNew(o->parent)) continue;
        Element* newParent = recordOf(*o->parent).element;
        if (!newParent) continue;
        if (o->removing) {
            // A removal already running: it goes on in the new tree unless finished.
            moveGhost(*o, *newParent);
            continue;
        }
        const Transition* tr = transitionOf(*o);
        // The leaving element was not evaluated this time, so the animation of the change is read
        // from its parent in the new tree.
        std::optional<Animation> anim = newParent->animation;
        if (tr && tr->removalAnimation()) anim = tr->removalAnimation();
        if (!anim || o->outOfFlow) {
            // It goes now, so its handlers are due now. For a ghost they wait until
            // `dropFinished`.
            collectDisappear(*o, disappeared);
            continue;
        }
        const Transition transition = tr ? *tr : Transition::opacity();
        animator_.startRemoval(o->identity, transition.removal(), *anim, now);
        moveGhost(*o, *newParent);
    }
}

Reconciler::Calls Reconciler::handlersAfter(const std::vector<Pair>& pairs, Element& root, std::uint64_t since) {
    Calls calls = std::move(appeared_);
    appeared_.clear();
    // With no pair on the first evaluation nothing was reconciled, so `appeared_` is empty and the
    // whole tree counts as appearing.
    if (pairs.empty() && firstEvaluation_) walk(root, [&](Element& e) { collectAppear(e, calls); });
    firstEvaluation_ = false;
    walkChangedSince(root, since, [&](Element& e) {
        if (e.removing) return;
        if (auto c = e.effectAs<ChangeEffect>()) {
            auto& seen = recordOf(e).changeValue;
            // The first value is recorded without a call unless `initial` is set, and then it is
            // passed as both before and after. For the values 3, 5, 5 the action runs once, with 3
            // and 5.
            if (!seen) {
                if (c->initial) calls.push_back([action = c->action, v = c->value] { action(v, v); });
            } else if (!c->equal(*seen, c->value)) {
                // Captured by value, since `seen` is overwritten just below and the call runs
                // later.
                calls.push_back([action = c->action, before = *seen, after = c->value] { action(before, after); });
            }
            seen = c->value;
        }
        if (auto s = e.effectAs<SizeEffect>()) {
            const Size size = e.frame.size;
            auto& reported = recordOf(e).reportedSize;
            if (!reported || !(*reported == size)) {
                calls.push_back([action = s->action, size] { action(size); });
                reported = size;
            }
        }
    });
    return calls;
}

Reconciler::Calls Reconciler::dropFinished(const std::vector<Element*>& finished) {
    Calls disappeared;
    for (Element* e : finished) {
        Element* parent = e->parent;
        if (!parent) continue;
        // Must come before the erase, which destroys the element.
        collectDisappear(*e, disappeared);
        auto& kids = parent->children;
        kids.erase(std::remove_if(kids.begin(), kids.end(), [&](auto& k) { return k.get() == e; }), kids.end());
        markChanged(*parent);
    }
    return disappeared;
}

}  // namespace pellucor::platform::ui
