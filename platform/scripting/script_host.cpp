/*
 * Runs a script as a child process and returns its exit result with what it wrote to standard
 * output. Callers reach the runner through one process-wide host, which can be swapped under a
 * lock.
 */
#include "platform/scripting/script_host.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

namespace pellucor::platform {

namespace {

std::mutex sharedLock;

// Hands out a reference to the slot itself, so callers hold `sharedLock` while they read or
// replace it.
std::shared_ptr<ScriptHost>& sharedHost() {
    static std::shared_ptr<ScriptHost> host = std::make_shared<ProcessScriptHost>();
    return host;
}

}  // namespace

std::shared_ptr<ScriptHost> ScriptHost::shared() {
    std::lock_guard guard(sharedLock);
    return sharedHost();
}

void ScriptHost::setShared(std::shared_ptr<ScriptHost> host) {
    std::lock_guard guard(sharedLock);
    // Null puts back a fresh process-backed host, so `shared` never returns null.
    sharedHost() = host ? std::move(host) : std::make_shared<ProcessScriptHost>();
}

std::optional<ScriptRun> ProcessScriptHost::run(const std::vector<std::string>& arguments) {
    if (arguments.empty()) return std::nullopt;
    ProcessOptions options;
    options.executable = arguments.front();
    options.arguments = arguments;
    options.standardInput = ProcessStream::inherit();
    options.standardOutput = ProcessStream::pipe();
    options.standardError = ProcessStream::null();
    auto child = ChildProcess::spawn(options);
    if (!child) return std::nullopt;
    // No time-out of our own: a script bounds its own wait.
    std::string output;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(child.value().standardOutput(), buffer, sizeof buffer);
        if (n > 0) {
            output.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    // Waiting comes only after the reading: a child blocked on a full pipe would never exit.
    child.value().closeStandardOutput();
    return ScriptRun{child.value().wait(), std::move(output)};
}

std::optional<int> ProcessScriptHost::automationStatus(const std::string&) { return applicationNotFound; }

}  // namespace pellucor::platform
