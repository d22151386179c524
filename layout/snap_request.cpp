#include "layout/snap_request.h"

#include "layout/rect_hash.h"

namespace pellucor {

std::string_view SnapResult::title() const {
    // The centre two-thirds carries the centre third's sub-action for its
    // gaps but is always shown as itself.
    if (action == WindowAction::centerTwoThirds || !subAction) return action.title();
    return subAction->title();
}

}  // namespace pellucor

std::size_t std::hash<pellucor::SnapResult>::operator()(const pellucor::SnapResult& result) const noexcept {
    using pellucor::hashMix;
    std::size_t seed = 0;
    pellucor::hashMixRect(seed, result.rect);
    pellucor::hashMixRect(seed, result.calculated);
    hashMix(seed, std::hash<int>{}(result.screenIndex));
    hashMix(seed, std::hash<pellucor::WindowAction>{}(result.action));
    hashMix(seed, std::hash<bool>{}(result.subAction.has_value()));
    if (result.subAction) hashMix(seed, std::hash<pellucor::SubAction>{}(*result.subAction));
    pellucor::hashMixRect(seed, result.bounds);
    return seed;
}
