#include "app/engine/pending_write.h"

namespace pellucor {

PendingWrite::Merged PendingWrite::merged(const std::optional<PendingWrite>& pending, const PendingWrite& incoming) {
    if (!pending || incoming.final) return {incoming, false};
    PendingWrite entry = *pending;
    bool dropped = false;
    if (entry.final) {
        // Only the final's size survives a step; its origin is the step's to give.
        if (!entry.size) entry.size = entry.final->size();
        entry.final.reset();
        entry.fit.reset();
        dropped = true;
    }
    if (incoming.position) entry.position = incoming.position;
    if (incoming.size) entry.size = incoming.size;
    entry.animating = incoming.animating;
    entry.keptCorner = incoming.keptCorner;
    return {entry, dropped};
}

}  // namespace pellucor
