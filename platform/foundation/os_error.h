#pragma once

// A failed system call, kept as the errno value and a sentence for logs.

#include <cerrno>
#include <cstring>
#include <string>

namespace pellucor::platform {

struct OSError {
    int code = 0;
    std::string message;

    static OSError fromErrno(const std::string& what, int code = errno) {
        return {code, what + ": " + std::strerror(code)};
    }
};

}  // namespace pellucor::platform
