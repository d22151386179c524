/*
 * Records the offer with the display name as a service call.
 */
#include "app/core/install_location.h"

#include "app/core/service_calls.h"

namespace pellucor {

void InstallLocation::offerMove(const std::string& displayName) { ServiceCalls::record("offer move " + displayName); }

}  // namespace pellucor
