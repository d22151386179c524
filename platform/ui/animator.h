#pragma once

// Animation tracks and presentation: after each evaluation the animator sets
// every element's animated properties to their new values (running them
// there when the change was animated), starts the transitions of elements
// entering and leaving, and brings `Element::presented` to a point in time.

#include <optional>
#include <string>
#include <vector>

#include "platform/ui/element_tree.h"
#include "platform/ui/identity_records.h"

namespace pellucor::platform::ui {

class Animator {
  public:
    explicit Animator(IdentityRecords& records) : records_(records) {}

    // An element entering from `from`, or leaving to `to`, with `animation`.
    void startInsertion(const std::string& identity, const TransitionState& from, const Animation& animation,
                        double now);
    void startRemoval(const std::string& identity, const TransitionState& to, const Animation& animation, double now);
    // Gives every element in the tree its new targets.
    void retarget(Element& root, double now);
    // The next `present` computes again even at the same time.
    void markStale() { stale_ = true; }
    // Brings the presentation to `now`; answers the leaving elements whose
    // transition ended, for the caller to take out.
    std::vector<Element*> present(Element& root, double now);

    bool isAnimating(double now);
    std::optional<Animation> runningAnimation(const std::string& identity, double now);

  private:
    void presentElement(Element& e, double dx, double dy, double now, std::vector<Element*>& finished);

    IdentityRecords& records_;
    bool stale_ = true;
    double presentedAt_ = -1;
};

}  // namespace pellucor::platform::ui
