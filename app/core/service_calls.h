#pragma once

// The launch services of the lifecycle, the menu bar and the settings window
// are still stand-ins here; each notes its calls in this one ordered list so
// the launch order can be seen (tests) and printed (the program).

#include <string>
#include <vector>

namespace pellucor {

struct ServiceCalls {
    static std::vector<std::string>& list();
    static void record(std::string call) { list().push_back(std::move(call)); }
    static void clear() { list().clear(); }
};

}  // namespace pellucor
