#pragma once

// Puts this process's user at its limit of processes, so that no thread or
// child can start from here on: for a death test's child only. Root is bound
// by the limit only as another user, so root becomes nobody first. False
// when either step was refused.

#include <sys/resource.h>
#include <unistd.h>

namespace pellucor::platform::testing {

inline bool limitThreadsToNone() {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return false;
    // This process is one of the user's: one allows no other.
    const rlimit one{1, 1};
    return ::setrlimit(RLIMIT_NPROC, &one) == 0;
}

}  // namespace pellucor::platform::testing
