#pragma once

// A stand-in for the one welcome window and its controller: a frame centred
// on the main display while it shows, and the resizer that moves it, until
// the window itself is built.

#include <optional>

#include "platform/geometry/geometry.h"

namespace pellucor {

class HouseWelcomeResizer {
  public:
    explicit HouseWelcomeResizer(std::optional<Rect>& frame) : frame_(frame) {}
    void move(const Rect& to, bool animated);
    bool lastMoveAnimated() const { return lastMoveAnimated_; }

  private:
    std::optional<Rect>& frame_;
    bool lastMoveAnimated_ = false;
};

class MosaqWelcomeWindowController {
  public:
    static constexpr Size windowSize{720, 520};

    static MosaqWelcomeWindowController& shared();

    // Makes the window when there is none and brings it to the front.
    void show();
    void close();
    // The window's frame, in bottom-left coordinates, while it exists.
    const std::optional<Rect>& window() const { return frame_; }
    HouseWelcomeResizer& mover() { return mover_; }
    // Where the try-it step last sent the window.
    std::optional<Rect> sentTo;

    int timesShown() const { return timesShown_; }
    void reset();

  private:
    MosaqWelcomeWindowController() = default;
    std::optional<Rect> frame_;
    HouseWelcomeResizer mover_{frame_};
    int timesShown_ = 0;
};

}  // namespace pellucor
