#pragma once

// The application the user came from, for the windows that make this one
// regular for a while (settings, welcome): which one to remember when they
// show, which one gets activation back when they go (that one unless it
// quit or hid, else the file viewer), and the hand-back itself.

#include "platform/desktop/running_application.h"

namespace pellucor {

struct PreviousApplication {
    PreviousApplication() = delete;

    static constexpr const char* fileViewerBundleID = "com.apple.finder";

    // The front application, else the menu-bar owner, when it is another
    // regular application; `kept` otherwise.
    static platform::RunningApplicationPtr remembered(const platform::RunningApplicationPtr& kept);
    // `last` unless it quit or hid, else the running file viewer, else none.
    static platform::RunningApplicationPtr toHandBackTo(const platform::RunningApplicationPtr& last);
    // Yields activation to `application` and asks it to activate.
    static void handActivationTo(const platform::RunningApplicationPtr& application);
};

}  // namespace pellucor
