#pragma once

// What each kind of description node is, in one table that evaluation,
// layout, hit testing, presentation and inspection all read.

#include <string_view>

#include "platform/ui/view.h"

namespace pellucor::platform::ui::detail {

struct NodeKindTraits {
    NodeKind kind;
    std::string_view name;
    // Draws something itself and has no children: hit testing ends here.
    bool isLeaf = false;
    // Wraps one main view (its first child) and describes the same thing.
    bool isWrapper = false;
    // A `transition` on the main view inside reaches this node when it is
    // the one inserted or removed.
    bool passesTransition = false;
};

const NodeKindTraits& traitsOf(NodeKind kind);

}  // namespace pellucor::platform::ui::detail
