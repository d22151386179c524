#pragma once

// Reconciling: compares a tree with the one evaluated in its place. Elements
// that came start their insertion; elements that went either start their
// removal (kept as leaving "ghosts" in the new tree until it ends) or go at
// once. It then gathers the handlers the change calls: appearances and
// disappearances, changed values and sizes.

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "platform/ui/animator.h"
#include "platform/ui/element_tree.h"
#include "platform/ui/identity_records.h"

namespace pellucor::platform::ui {

class Reconciler {
  public:
    using Calls = std::vector<std::function<void()>>;
    // An old tree and the new one in its place.
    using Pair = std::pair<Element*, Element*>;

    Reconciler(IdentityRecords& records, Animator& animator) : records_(records), animator_(animator) {}

    // Starts transitions and moves leaving elements into `fresh`; the
    // disappearances of those that go at once are added to `disappeared`.
    // Both trees are indexed (the fresh one after the old), so identities
    // are compared through their records, without hashing.
    void reconcile(Element& old, Element& fresh, double now, Calls& disappeared);
    // The appearance, change and size handlers of this evaluation, in tree
    // order. Values and sizes are looked at on the elements changed after
    // the stamp `since` only (made, or placed at another frame).
    Calls handlersAfter(const std::vector<Pair>& pairs, Element& root, std::uint64_t since = 0);
    // Takes out leaving elements whose transition ended; answers their disappearances.
    Calls dropFinished(const std::vector<Element*>& finished);

  private:
    IdentityRecord& recordOf(Element& e) { return e.record ? *e.record : records_[e.identity]; }

    IdentityRecords& records_;
    Animator& animator_;
    bool firstEvaluation_ = true;
    std::uint64_t pass_ = 0;
    Calls appeared_;  // by the reconciling since the last `handlersAfter`
};

}  // namespace pellucor::platform::ui
