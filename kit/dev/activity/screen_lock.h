#pragma once

// Whether the screen is locked, as the window server's session says.

namespace pellucor {

struct ScreenLock {
    ScreenLock() = delete;
    // True only for a Boolean true under "CGSSessionScreenIsLocked"; no
    // session, no key or any other value reads as unlocked.
    static bool isLocked();
};

}  // namespace pellucor
