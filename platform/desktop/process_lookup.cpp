/*
 * Answers for a process identifier from the simulated desktop first, and from the kernel when the
 * desktop has no such application. The liveness test is the base: the wait runs it before blocking
 * and again whenever the kernel reports no exit.
 */
#include "platform/desktop/process_lookup.h"

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "platform/desktop/application.h"
#include "platform/desktop/desktop.h"
#include "platform/desktop/sysfs_value.h"

namespace pellucor::platform {

namespace {

bool isZombie(pid_t pid) {
    // One line, well within a page whatever the command is called.
    const auto line = SysfsValue::text("/proc/" + std::to_string(pid) + "/stat", SysfsValue::fileLimit);
    if (!line) return false;
    const std::string& text = *line;
    // The state follows the command's closing parenthesis, which may itself hold spaces.
    const auto close = text.rfind(')');
    // In "42 (a b) Z 1" the last parenthesis is followed by a space, so the state 'Z' is two
    // places on.
    return close != std::string::npos && close + 2 < text.size() && (text[close + 2] == 'Z' || text[close + 2] == 'X');
}

}  // namespace

bool ProcessLookup::isAlive(pid_t pid) {
    // To kill, zero and negative numbers mean process groups, so they must not get that far.
    if (pid <= 0) return false;
    if (auto app = Desktop::current().application(pid)) return !app->isTerminated();
    // EPERM still proves that the process exists; it only belongs to another user.
    if (::kill(pid, 0) != 0 && errno != EPERM) return false;
    return !isZombie(pid);
}

std::optional<std::string> ProcessLookup::bundleIdentifier(pid_t pid) {
    if (pid <= 0) return std::nullopt;
    if (auto app = Desktop::current().application(pid)) return app->bundleIdentifier();
    std::error_code error;
    const auto theirs = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
    if (error) return std::nullopt;
    const auto ours = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || theirs != ours) return std::nullopt;
    return Bundle::mainBundleIdentifier();
}

bool ProcessLookup::waitForExit(pid_t pid, double seconds) {
    if (!isAlive(pid)) return true;
    const int descriptor = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (descriptor < 0) return !isAlive(pid);
    pollfd watched{descriptor, POLLIN, 0};
    // A pidfd turns readable when its process ends. The time-out is in whole milliseconds, so 0.25
    // seconds becomes 250.
    const int ready = ::poll(&watched, 1, static_cast<int>(seconds * 1000));
    ::close(descriptor);
    return ready > 0 || !isAlive(pid);
}

}  // namespace pellucor::platform
