/*
 * Hands out one process-wide recording performer, made on first use.
 */
#include "platform/desktop/haptic_feedback.h"

namespace pellucor::platform {

HapticPerformer& HapticFeedbackManager::defaultPerformer() {
    static RecordingHapticPerformer performer;
    return performer;
}

}  // namespace pellucor::platform
