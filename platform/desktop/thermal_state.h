#pragma once

// The simulated Mac's thermal state, as the process information gives it:
// 0 nominal, 1 fair, 2 serious, 3 critical. Linux keeps no such summary, so
// it starts nominal and tests and scripts set it.

namespace pellucor::platform {

struct ThermalState {
    ThermalState() = delete;
    static int current();
    static void set(int state);
};

}  // namespace pellucor::platform
