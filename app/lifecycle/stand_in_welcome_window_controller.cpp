/*
 * Models the welcome window as an optional frame that the controller fills and clears and the
 * resizer changes through a reference.
 */
#include "app/lifecycle/stand_in_welcome_window_controller.h"

#include "app/core/mosaq_display.h"

namespace pellucor {

void HouseWelcomeResizer::move(const Rect& to, bool animated) {
    // Without a window the move is dropped, though its animated flag is still recorded.
    if (frame_) frame_ = to;
    lastMoveAnimated_ = animated;
}

MosaqWelcomeWindowController& MosaqWelcomeWindowController::shared() {
    static MosaqWelcomeWindowController controller;
    return controller;
}

void MosaqWelcomeWindowController::show() {
    ++timesShown_;
    if (frame_) return;
    Rect room(Point(0, 0), Size(1440, 900));
    for (const MosaqDisplay& display : MosaqDisplay::current()) {
        if (display.isMain) room = display.visibleFrame;
    }
    // In the fallback room the origin is 720 - 360 = 360 and 450 - 260 = 190.
    frame_ = Rect(Point(room.midX() - windowSize.width / 2, room.midY() - windowSize.height / 2), windowSize);
}

void MosaqWelcomeWindowController::close() {
    frame_.reset();
    sentTo.reset();
}

void MosaqWelcomeWindowController::reset() {
    frame_.reset();
    sentTo.reset();
    timesShown_ = 0;
}

}  // namespace pellucor
