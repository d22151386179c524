/*
 * Holds one process-wide integer in an atomic, so threads may read and set it concurrently.
 */
#include "platform/desktop/thermal_state.h"

#include <atomic>

namespace pellucor::platform {

namespace {
std::atomic<int> state{0};
}  // namespace

int ThermalState::current() { return state.load(); }

void ThermalState::set(int value) { state.store(value); }

}  // namespace pellucor::platform
