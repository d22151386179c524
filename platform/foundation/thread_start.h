#pragma once

// Threads started as a failure their caller handles. The standard thread
// throws when the system gives no thread (a process limit, no memory), and
// thrown from a detached start, a signal's path or a destructor that would
// end the program; every thread of ours starts here instead, and each caller
// says what it does without one.

#include <functional>
#include <thread>

#include "platform/foundation/os_error.h"
#include "platform/foundation/result.h"

namespace pellucor::platform {

Result<std::thread, OSError> startThread(std::function<void()> body);

// Started and left to run to its end.
Result<void, OSError> startDetachedThread(std::function<void()> body);

}  // namespace pellucor::platform
