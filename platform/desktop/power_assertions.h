#pragma once

// The power manager's idle-sleep assertions, as the simulated Mac keeps
// them: each created assertion is recorded under its type and name until
// released, and the manager can be told to refuse (as a real one does when
// it is out of assertions). No real inhibitor is taken on this machine.

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace pellucor::platform {

inline constexpr const char* preventUserIdleDisplaySleep = "PreventUserIdleDisplaySleep";
inline constexpr const char* preventUserIdleSystemSleep = "PreventUserIdleSystemSleep";

class PowerAssertions {
  public:
    struct Assertion {
        std::string type;
        int level = 0;
        std::string name;
        friend bool operator==(const Assertion&, const Assertion&) = default;
    };

    static PowerAssertions& shared();

    // The new assertion's identifier (never 0); none when refused.
    std::optional<std::uint32_t> create(const std::string& type, int level, const std::string& name);
    // False for an identifier that holds nothing.
    bool release(std::uint32_t identifier);

    void setRefusing(bool refusing);
    std::map<std::uint32_t, Assertion> held() const;

  private:
    mutable std::mutex mutex_;
    std::map<std::uint32_t, Assertion> held_;
    std::uint32_t next_ = 1;
    bool refusing_ = false;
};

}  // namespace pellucor::platform
