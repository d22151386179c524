#include "layout/snap_screen.h"

#include <array>

#include "layout/rect_hash.h"

namespace pellucor {

Rect SnapScreen::usableFrame(bool ignoringStage, bool ignoringTodo) const {
    const Rect visible = visibleFrame.standardized();
    Rect r = visible;

    // The sibling bar only counts where it reaches further in than the Dock.
    if (vesk && vesk->inset > 0) {
        switch (vesk->edge) {
            case VeskStrip::Edge::bottom: {
                // The inset counts from the whole frame, while the visible one may already start
                // further in, so only the excess is cut: with the frame at 0, an inset of 80 and a
                // visible bottom at 50, y becomes 80 and the height loses 30.
                const double e = frame.minY() + vesk->inset;
                if (e > visible.minY()) {
                    r.origin.y = e;
                    r.size.height = visible.height() - (e - visible.minY());
                }
                break;
            }
            case VeskStrip::Edge::left: {
                const double e = frame.minX() + vesk->inset;
                if (e > visible.minX()) {
                    r.origin.x = e;
                    r.size.width = visible.width() - (e - visible.minX());
                }
                break;
            }
            case VeskStrip::Edge::right: {
                const double e = frame.maxX() - vesk->inset;
                // The origin stays put on this side; only the width shrinks.
                if (visible.maxX() > e) r.size.width = visible.width() - (visible.maxX() - e);
                break;
            }
        }
    }

    if (!ignoringStage && stage && stage->size > 0) {
        double s = stage->size;
        // With 1400 points left, 0.1 becomes 140, while a size of exactly 1 is already one point.
        if (s < 1) s *= r.size.width;
        if (stage->side == StageStrip::Side::left) r.origin.x += s;
        r.size.width -= s;
    }

    if (!ignoringTodo && todo) {
        // Sized from the visible frame, whatever the other strips took.
        const double strip = todo->points(visible.width());
        if (todo->side == TodoStrip::Side::left) r.origin.x += strip;
        r.size.width -= strip;
    }
    return r;
}

}  // namespace pellucor

std::size_t std::hash<pellucor::SnapScreen>::operator()(const pellucor::SnapScreen& screen) const noexcept {
    using pellucor::hashMix;
    std::size_t seed = std::hash<std::string>{}(screen.id);
    pellucor::hashMixRect(seed, screen.frame);
    pellucor::hashMixRect(seed, screen.visibleFrame);
    // Each optional strip mixes in its presence before its fields, which are read only when it is
    // there.
    hashMix(seed, std::hash<bool>{}(screen.stage.has_value()));
    if (screen.stage) {
        hashMix(seed, std::hash<int>{}(screen.stage->side.ordinal()));
        hashMix(seed, std::hash<double>{}(screen.stage->size));
    }
    hashMix(seed, std::hash<bool>{}(screen.vesk.has_value()));
    if (screen.vesk) {
        hashMix(seed, std::hash<int>{}(screen.vesk->edge.ordinal()));
        hashMix(seed, std::hash<double>{}(screen.vesk->inset));
    }
    hashMix(seed, std::hash<bool>{}(screen.todo.has_value()));
    if (screen.todo) hashMix(seed, std::hash<pellucor::TodoStrip>{}(*screen.todo));
    return seed;
}
