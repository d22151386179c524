#pragma once

// A display link: a tick on the main run loop at a display's refresh rate,
// or at a lower preferred rate, on the run loop's clock (virtual in tests
// and in the program). Each tick carries the time the frame it prepares is
// due, on the clock's uptime.

#include <functional>
#include <memory>

#include "platform/desktop/screen.h"

namespace pellucor::platform {

class DisplayLink {
  public:
    using Tick = std::function<void(double targetTimestamp)>;
    DisplayLink(DisplayID display, Tick tick);
    ~DisplayLink();  // invalidates
    DisplayLink(const DisplayLink&) = delete;
    DisplayLink& operator=(const DisplayLink&) = delete;

    // The display's maximum: 0 when the display gives none, 60 when the
    // display is unknown.
    double maximumFramesPerSecond() const;
    // Kept within 1 and the display's maximum (60 when it gives none);
    // takes effect at once.
    void setPreferredFrameRate(double framesPerSecond);
    double frameRate() const;

    void start();
    void invalidate();
    bool isRunning() const;
    double targetTimestamp() const;

  private:
    struct State;
    std::shared_ptr<State> state_;
};

// The display's maximum frames per second (0 when it gives none, 60 when
// the display is unknown).
double maximumFramesPerSecond(DisplayID display);

}  // namespace pellucor::platform
