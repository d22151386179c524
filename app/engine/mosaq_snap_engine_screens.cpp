// Displays that come and go under the engine's work: glides toward a gone
// display, the size picker on it, a move or resize from anywhere and a
// drag's snap areas.

#include <algorithm>

#include "app/core/mosaq_preferences.h"
#include "app/engine/mosaq_size_picker.h"
#include "app/engine/mosaq_snap_engine.h"
#include "layout/snap_geometry.h"

namespace pellucor {

namespace {

// Matched by id alone, so a display that was only moved or resized still counts as present.
bool present(const SnapScreen& screen, const std::vector<SnapScreen>& screens) {
    return std::any_of(screens.begin(), screens.end(), [&](const SnapScreen& s) { return s.id == screen.id; });
}

}  // namespace

// Works in the old layout's bottom-left space and converts back with the new layout's flip. With
// no value, the caller leaves the glide as it is.
std::optional<TopLeftRect> MosaqSnapEngine::gathered(const TopLeftRect& rect, const std::vector<SnapScreen>& before,
                                                     const std::vector<SnapScreen>& after) {
    const auto beforeFlip = SpaceFlip::primary(before), afterFlip = SpaceFlip::primary(after);
    if (!beforeFlip || !afterFlip) return std::nullopt;
    const Rect frame = beforeFlip->bottomLeft(rect);
    const SnapScreen& holder = before[static_cast<std::size_t>(SnapGeometry::screenIndex(frame, before))];
    if (frame.intersection(holder.frame).isNull()) return std::nullopt;
    // On a display still there it stays, written anew when the top-left
    // space moved with the main display.
    if (present(holder, after))
        return *beforeFlip == *afterFlip ? std::nullopt : std::optional(afterFlip->topLeft(frame));
    // The first display of the new list takes the window in, at the same distance from the left
    // and top edges. With the top at 1000 before and 800 after, a frame of height 300 reaching up
    // to 950 stays 50 below the top: 800 - 50 - 300 puts its bottom at 450.
    const Rect from = holder.visibleFrame, to = after.front().visibleFrame;
    const Size size(std::min(frame.width(), to.width()), std::min(frame.height(), to.height()));
    const double left = to.minX() + (frame.minX() - from.minX());
    const double bottom = to.maxY() - (from.maxY() - frame.maxY()) - size.height;
    // The size was capped to the visible frame above, which keeps each lower bound from passing
    // its upper one, as std::clamp requires.
    return afterFlip->topLeft(Rect(std::clamp(left, to.minX(), to.maxX() - size.width),
                                   std::clamp(bottom, to.minY(), to.maxY() - size.height), size.width, size.height));
}

void MosaqSnapEngine::screensChanged() {
    const std::vector<SnapScreen> before = std::exchange(screens_, snapScreens());
    if (before == screens_) return;
    const auto flip = SpaceFlip::primary(screens_);
    // Collected first and cut afterwards, so that cutShort is not called while tracks() is being
    // walked.
    std::vector<std::pair<WindowKey, TopLeftRect>> cut;
    for (const auto& [key, track] : animator_->tracks())
        if (auto to = gathered(track.target, before, screens_)) cut.emplace_back(key, *to);
    const double gap = preferences_ ? preferences_->gap() : 0;
    // An entry here means gathered found a main display in the new list, so flip holds a value
    // inside this loop.
    for (const auto& [key, to] : cut) {
        appendLog(key.text() + ": the displays changed; its glide ends now");
        const SnapScreen& screen =
            screens_[static_cast<std::size_t>(SnapGeometry::screenIndex(flip->bottomLeft(to), screens_))];
        animator_->cutShort(key, to, FinalFit{screen.visibleFrame, gap, *flip});
    }
    picker_->screensChanged(screens_);
    anywhere_->displaysChanged();
    drags_->screensChanged(screens_);
}

}  // namespace pellucor
