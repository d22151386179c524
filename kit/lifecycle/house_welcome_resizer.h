#pragma once

// Moves and resizes a welcome window between steps: animated along the
// welcome motion's curve when the window shows and the user does not reduce
// motion, else in one jump. Each move and stop raises a counter, so only the
// move that is still the latest when it comes to rest calls `settled`.
// During an animated move the stage holds the larger of the old and new
// content sizes, so nothing inside reflows while the edges travel.

#include <functional>
#include <memory>

#include "platform/render/window.h"

namespace pellucor {

class HouseWelcomeResizer {
  public:
    HouseWelcomeResizer(std::weak_ptr<platform::render::Window> window, std::function<void()> settled);
    ~HouseWelcomeResizer();
    HouseWelcomeResizer(const HouseWelcomeResizer&) = delete;
    HouseWelcomeResizer& operator=(const HouseWelcomeResizer&) = delete;

    // `to` is a frame in the screens' space.
    void move(const Rect& to, bool animated);
    // Stops a running animated move where the window stands; `settled` is not called.
    void stop();

    bool isMoving() const { return isMoving_; }
    // Moves and stops so far (the counter a finished animation checks).
    int moveCount() const { return move_; }
    // Asked at every move; by default the workspace's reduce-motion setting.
    std::function<bool()> reducesMotion;
    // Animate also while the window is not on screen.
    bool animatesHidden = false;

    std::weak_ptr<platform::render::Window> window;
    std::function<void()> settled;

  private:
    int move_ = 0;
    bool isMoving_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace pellucor
