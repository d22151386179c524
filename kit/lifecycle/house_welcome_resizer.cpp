/*
 * A move aligns the target, then either jumps or hands the window an animation whose completion
 * settles it. The counter `move_` ties each completion to the move that started it, and `alive_`
 * tells it whether this object still exists. The stage is given its held size before the frame
 * changes and the final size once the animation rests.
 */
#include "kit/lifecycle/house_welcome_resizer.h"

#include <algorithm>

#include "kit/lifecycle/house_welcome_motion.h"
#include "kit/lifecycle/house_welcome_window.h"
#include "platform/desktop/workspace.h"

namespace pellucor {

namespace render = platform::render;

namespace {

// Null for a window of another kind, which is then moved without a stage.
std::shared_ptr<HouseWelcomeStage> stageOf(render::Window& window) {
    auto welcome = dynamic_cast<HouseWelcomeWindow*>(&window);
    return welcome ? welcome->contentStage() : nullptr;
}

Size larger(Size a, Size b) { return Size{std::max(a.width, b.width), std::max(a.height, b.height)}; }

}  // namespace

HouseWelcomeResizer::HouseWelcomeResizer(std::weak_ptr<render::Window> window, std::function<void()> settled)
    : reducesMotion([] { return platform::Workspace::shared().accessibilityDisplayShouldReduceMotion(); }),
      window(std::move(window)),
      settled(std::move(settled)) {}

// The completion captures a bare `this`, so the token must turn false before the members go.
HouseWelcomeResizer::~HouseWelcomeResizer() { *alive_ = false; }

void HouseWelcomeResizer::move(const Rect& to, bool animated) {
    std::shared_ptr<render::Window> w = window.lock();
    if (!w) return;
    // Aligned before the comparison, so a difference that alignment removes does not start an
    // animation.
    Rect target = w->backingAlignedRect(to);
    Rect current = w->frame();
    std::shared_ptr<HouseWelcomeStage> stage = stageOf(*w);
    ++move_;
    bool animates =
        animated && (w->isVisible() || animatesHidden) && !(reducesMotion && reducesMotion()) && target != current;
    if (!animates) {
        // Stopping first keeps an earlier animation from moving the window after the jump.
        // `settled` is called before move() returns, even if the frame was already right.
        stop();
        if (stage) stage->hold(w->contentRectForFrameRect(target).size);
        if (w->frame() != target) w->setFrame(target);
        if (settled) settled();
        return;
    }
    // Going from 432 by 520 to 480 by 400 holds 480 by 520.
    if (stage) stage->hold(larger(w->contentRectForFrameRect(current).size, w->contentRectForFrameRect(target).size));
    isMoving_ = true;
    int n = move_;
    auto welcome = dynamic_cast<HouseWelcomeWindow*>(w.get());
    if (welcome) welcome->takesFrameAsGiven = true;
    std::weak_ptr<bool> alive = alive_;
    std::weak_ptr<render::Window> weakWindow = w;
    w->animate(HouseWelcomeMotion::duration, HouseWelcomeMotion::timingFunction(), target, std::nullopt,
               [this, alive, weakWindow, n] {
                   auto token = alive.lock();
                   // The token is tested first, since reading `move_` needs a living object; a
                   // later move or stop makes `n` stale.
                   if (!token || !*token || move_ != n) return;
                   std::shared_ptr<render::Window> now = weakWindow.lock();
                   // The move is over either way; a window that is gone has
                   // nothing to settle.
                   isMoving_ = false;
                   if (!now) return;
                   if (auto stage = stageOf(*now)) stage->hold(now->contentRect().size);
                   if (settled) settled();
               });
    if (welcome) welcome->takesFrameAsGiven = false;
}

// Raising the counter silences the old completion; the zero-length animation to the present frame
// then halts the window there. The stage keeps its held size.
void HouseWelcomeResizer::stop() {
    ++move_;
    std::shared_ptr<render::Window> w = window.lock();
    // A stopped move is not running any more, whether or not its window lives.
    bool wasMoving = isMoving_;
    isMoving_ = false;
    if (wasMoving && w) w->animate(0, HouseWelcomeMotion::timingFunction(), w->frame(), std::nullopt);
}

}  // namespace pellucor
