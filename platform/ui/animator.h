#pragma once

// Animation tracks and presentation: after each evaluation the animator sets
// every element's animated properties to their new values (running them
// there when the change was animated), starts the transitions of elements
// entering and leaving, and brings `Element::presented` to a point in time.

#include <cstdint>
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
    // Gives the elements changed after the stamp `since` their new targets
    // (every element of a tree made afresh: all are newer than 0).
    void retarget(Element& root, double now, std::uint64_t since = 0);
    // The next `present` computes again even at the same time.
    void markStale() { stale_ = true; }
    // Brings the presentation to `now`; answers the leaving elements whose
    // transition ended, for the caller to take out. Only what changed since
    // the last presentation, what is animating, and what lies inside a
    // transition that moved is presented again.
    std::vector<Element*> present(Element& root, double now);

    bool isAnimating(double now);
    std::optional<Animation> runningAnimation(const std::string& identity, double now);

  private:
    struct Presenting;
    void presentSubtree(Element& e, double dx, double dy, bool all, Presenting& pass);
    // Presents `e` alone; answers whether its transition moved what lies inside.
    bool presentElement(Element& e, double& dx, double& dy, double now, std::vector<Element*>& finished);
    void noteRun(IdentityRecord& record, const PropertyTrack& track);

    IdentityRecords& records_;
    bool stale_ = true;
    double presentedAt_ = -1;
    std::uint64_t presentedStamp_ = 0;  // the newest change stamp when the last presentation ended
};

}  // namespace pellucor::platform::ui
