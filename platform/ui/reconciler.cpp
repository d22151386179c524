#include "platform/ui/reconciler.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "platform/ui/identity_hash.h"
#include "platform/ui/node_kind_traits.h"

namespace pellucor::platform::ui {

using namespace detail;

namespace {

// The transition written on the element, or on the view it passes transitions on from.
const Transition* transitionOf(const Element& e) {
    for (const Element* x = &e; x; x = x->children.empty() ? nullptr : x->children.front().get()) {
        if (auto t = x->effectAs<TransitionEffect>()) return &t->transition;
        if (!traitsOf(x->kind).passesTransition) break;
    }
    return nullptr;
}

void markRemoving(Element& e) {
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
    IdentityMap<Element*> olds, news;
    walk(oldTree, [&](Element& e) { olds[e.identity] = &e; });
    walk(newTree, [&](Element& e) { news[e.identity] = &e; });
    // Insertions: the topmost new element of a subtree that was not there.
    for (auto& [id, e] : news) {
        if (olds.count(id) || !e->parent || !olds.count(e->parent->identity) || e->outOfFlow) continue;
        const Transition* tr = transitionOf(*e);
        std::optional<Animation> anim = e->animation;
        if (tr && tr->insertionAnimation()) anim = tr->insertionAnimation();
        if (!anim) continue;
        const Transition transition = tr ? *tr : Transition::opacity();
        animator_.startInsertion(id, transition.insertion(), *anim, now);
    }
    // Removals: the topmost old element whose parent is still there.
    for (auto& [id, o] : olds) {
        if (news.count(id) || !o->parent) continue;
        auto parentIt = news.find(o->parent->identity);
        if (parentIt == news.end()) continue;
        if (o->removing) {
            // A removal already running: it goes on in the new tree unless finished.
            moveGhost(*o, *parentIt->second);
            continue;
        }
        const Transition* tr = transitionOf(*o);
        std::optional<Animation> anim = parentIt->second->animation;
        if (tr && tr->removalAnimation()) anim = tr->removalAnimation();
        if (!anim || o->outOfFlow) {
            collectDisappear(*o, disappeared);
            continue;
        }
        const Transition transition = tr ? *tr : Transition::opacity();
        animator_.startRemoval(id, transition.removal(), *anim, now);
        moveGhost(*o, *parentIt->second);
    }
}

Reconciler::Calls Reconciler::handlersAfter(const std::vector<Pair>& pairs, Element& root, std::uint64_t since) {
    Calls calls;
    // Appearances: elements new in this evaluation.
    for (auto& [old, fresh] : pairs) {
        IdentitySet olds;
        walk(*old, [&](Element& e) { olds.insert(e.identity); });
        walk(*fresh, [&](Element& e) {
            if (!e.removing && !olds.count(e.identity)) collectAppear(e, calls);
        });
    }
    if (pairs.empty() && firstEvaluation_) walk(root, [&](Element& e) { collectAppear(e, calls); });
    firstEvaluation_ = false;
    walkChangedSince(root, since, [&](Element& e) {
        if (e.removing) return;
        auto record = [&]() -> IdentityRecord& { return e.record ? *e.record : records_[e.identity]; };
        if (auto c = e.effectAs<ChangeEffect>()) {
            auto& seen = record().changeValue;
            if (!seen) {
                if (c->initial) calls.push_back([action = c->action, v = c->value] { action(v, v); });
            } else if (!c->equal(*seen, c->value)) {
                calls.push_back([action = c->action, before = *seen, after = c->value] { action(before, after); });
            }
            seen = c->value;
        }
        if (auto s = e.effectAs<SizeEffect>()) {
            const Size size = e.frame.size;
            auto& reported = record().reportedSize;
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
        collectDisappear(*e, disappeared);
        auto& kids = parent->children;
        kids.erase(std::remove_if(kids.begin(), kids.end(), [&](auto& k) { return k.get() == e; }), kids.end());
        markChanged(*parent);
    }
    return disappeared;
}

}  // namespace pellucor::platform::ui
