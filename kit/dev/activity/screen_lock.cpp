/*
 * Reads the lock flag from the current session dictionary step by step, answering unlocked as soon
 * as a step finds nothing.
 */
#include "kit/dev/activity/screen_lock.h"

#include "platform/desktop/session.h"

namespace pellucor {

bool ScreenLock::isLocked() {
    auto session = platform::copyCurrentSessionDictionary();
    if (!session) return false;
    auto found = session->find(platform::kSessionScreenIsLockedKey);
    if (found == session->end()) return false;
    const bool* locked = found->second.asBool();
    return locked && *locked;
}

}  // namespace pellucor
