/*
 * Turns grant observations into decisions: only a rise to trusted outside a pending restart asks
 * for action, and after relaunchFailed the next rise gives remakeTap.
 */
#include "layout/access_grant_watch.h"

namespace pellucor {

AccessGrantWatch::Decision AccessGrantWatch::observe(bool nowTrusted) {
    if (!nowTrusted || trusted || relaunching) {
        trusted = nowTrusted;
        return Decision::none;
    }
    trusted = true;
    if (spent) return Decision::remakeTap;
    relaunching = true;
    return Decision::relaunch;
}

void AccessGrantWatch::relaunchFailed() {
    relaunching = false;
    spent = true;
}

}  // namespace pellucor
