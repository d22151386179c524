#include "platform/ui/node_kind_traits.h"

#include <array>
#include <cstddef>

namespace pellucor::platform::ui::detail {

namespace {

constexpr bool leaf = true, wrapper = true, passes = true;

// In the order of `NodeKind`. A wrapper passes a transition on when the view
// it wraps is what enters: its own frame is the main view's (possibly moved or
// padded), so the transition written on that view is the one meant. A
// background or overlay only adds a secondary view that travels with the main
// one, so it passes too; otherwise `.transition(…).background(…)` would
// silently fade. Wrappers that make a new view out of theirs (a view of one's
// own, a button's styled body, a menu, a sheet) and ones that size or place it
// on their own terms (fixed size, position, aspect ratio, priority) do not.
constexpr std::array kTraits{
    NodeKindTraits{NodeKind::empty, "empty"},
    NodeKindTraits{NodeKind::list, "list"},
    NodeKindTraits{NodeKind::text, "text", leaf},
    NodeKindTraits{NodeKind::shape, "shape", leaf},
    NodeKindTraits{NodeKind::image, "image", leaf},
    NodeKindTraits{NodeKind::color, "color", leaf},
    NodeKindTraits{NodeKind::gradient, "gradient", leaf},
    NodeKindTraits{NodeKind::spacer, "spacer"},
    NodeKindTraits{NodeKind::divider, "divider", leaf},
    NodeKindTraits{NodeKind::vstack, "vstack"},
    NodeKindTraits{NodeKind::hstack, "hstack"},
    NodeKindTraits{NodeKind::zstack, "zstack"},
    NodeKindTraits{NodeKind::grid, "grid"},
    NodeKindTraits{NodeKind::scroll, "scroll"},
    NodeKindTraits{NodeKind::geometry, "geometry"},
    NodeKindTraits{NodeKind::component, "component", !leaf, wrapper},
    NodeKindTraits{NodeKind::frame, "frame", !leaf, wrapper, passes},
    NodeKindTraits{NodeKind::flexFrame, "flexFrame", !leaf, wrapper, passes},
    NodeKindTraits{NodeKind::fixedSize, "fixedSize", !leaf, wrapper},
    NodeKindTraits{NodeKind::padding, "padding", !leaf, wrapper, passes},
    NodeKindTraits{NodeKind::offset, "offset", !leaf, wrapper, passes},
    NodeKindTraits{NodeKind::position, "position", !leaf, wrapper},
    NodeKindTraits{NodeKind::background, "background", !leaf, wrapper, passes},
    NodeKindTraits{NodeKind::overlay, "overlay", !leaf, wrapper, passes},
    NodeKindTraits{NodeKind::layoutPriority, "layoutPriority", !leaf, wrapper},
    NodeKindTraits{NodeKind::aspectRatio, "aspectRatio", !leaf, wrapper},
    NodeKindTraits{NodeKind::environment, "environment", !leaf, wrapper, passes},
    NodeKindTraits{NodeKind::effect, "effect", !leaf, wrapper, passes},
    NodeKindTraits{NodeKind::identity, "identity", !leaf, wrapper, passes},
    NodeKindTraits{NodeKind::button, "button", !leaf, wrapper},
    NodeKindTraits{NodeKind::textField, "textField", leaf},
    NodeKindTraits{NodeKind::menu, "menu", !leaf, wrapper},
    NodeKindTraits{NodeKind::sheet, "sheet", !leaf, wrapper},
};

constexpr bool inEnumerationOrder() {
    for (std::size_t i = 0; i < kTraits.size(); ++i) {
        if (static_cast<std::size_t>(kTraits[i].kind) != i) return false;
    }
    return static_cast<std::size_t>(NodeKind::sheet) + 1 == kTraits.size();
}
static_assert(inEnumerationOrder(), "one row per node kind, in the enumeration's order");

}  // namespace

const NodeKindTraits& traitsOf(NodeKind kind) { return kTraits[static_cast<std::size_t>(kind)]; }

}  // namespace pellucor::platform::ui::detail
