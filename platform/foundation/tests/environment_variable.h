#pragma once

// One environment variable set or unset for a test, and put back as it was
// when the test ends.

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

namespace pellucor::platform::testing {

class EnvironmentVariable {
  public:
    explicit EnvironmentVariable(std::string name) : name_(std::move(name)) {
        if (const char* value = std::getenv(name_.c_str())) saved_ = value;
    }
    ~EnvironmentVariable() { set(saved_); }
    EnvironmentVariable(const EnvironmentVariable&) = delete;
    EnvironmentVariable& operator=(const EnvironmentVariable&) = delete;

    // None unsets it.
    void set(const std::optional<std::string>& value) const {
        if (value)
            ::setenv(name_.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name_.c_str());
    }

  private:
    std::string name_;
    std::optional<std::string> saved_;
};

}  // namespace pellucor::platform::testing
