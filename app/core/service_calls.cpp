/*
 * Holds the one shared list of calls, created on first use.
 */
#include "app/core/service_calls.h"

namespace pellucor {

std::vector<std::string>& ServiceCalls::list() {
    static std::vector<std::string> calls;
    return calls;
}

}  // namespace pellucor
