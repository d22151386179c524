#pragma once

// The platform's private libraries, opened at run time and searched by
// symbol name. None of them exists on the simulated desktop, so `open`
// always answers none; code that uses one takes its absent-library road
// here, and tests hand in a library object of their own instead.

#include <memory>
#include <string>

namespace pellucor::platform {

class PrivateLibrary {
  public:
    virtual ~PrivateLibrary() = default;
    // The symbol's address, or null when the library lacks it.
    virtual void* symbol(const std::string& name) const = 0;

    static std::unique_ptr<PrivateLibrary> open(const std::string& path);
};

}  // namespace pellucor::platform
