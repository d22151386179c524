/*
 * Turns the exceptions std::thread throws into an OSError result, caught in startThread alone
 * since the detached start goes through it.
 */
#include "platform/foundation/thread_start.h"

#include <cerrno>
#include <new>
#include <system_error>

namespace pellucor::platform {

Result<std::thread, OSError> startThread(std::function<void()> body) {
    try {
        return std::thread(std::move(body));
    } catch (const std::system_error& error) {
        return fail(OSError::fromErrno("cannot start a thread", error.code().value()));
    } catch (const std::bad_alloc&) {
        return fail(OSError::fromErrno("cannot start a thread", ENOMEM));
    }
}

Result<void, OSError> startDetachedThread(std::function<void()> body) {
    auto started = startThread(std::move(body));
    if (!started) return fail(started.error());
    // Destroying a std::thread that is still joinable would end the program.
    started->detach();
    return {};
}

}  // namespace pellucor::platform
