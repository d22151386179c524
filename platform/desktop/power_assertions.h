#pragma once

// The power manager's idle-sleep assertions: each created assertion is
// recorded under its type and name until released. The shared manager backs
// each with an inhibitor lock of the login manager (the display's assertion
// inhibits "idle", the system's "idle:sleep"), and refuses, saying why, where
// none answers; a manager made for a test only records, and can be told to
// refuse (as a real one does when it is out of assertions).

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

    enum class Backing { recorded, loginManager };

    // `busAddress`: where the login manager is asked; empty for the system bus.
    explicit PowerAssertions(Backing backing = Backing::recorded, std::string busAddress = "")
        : backing_(backing), busAddress_(std::move(busAddress)) {}
    ~PowerAssertions();
    PowerAssertions(const PowerAssertions&) = delete;
    PowerAssertions& operator=(const PowerAssertions&) = delete;

    // Backed by the login manager.
    static PowerAssertions& shared();

    // The new assertion's identifier (never 0); none when refused.
    std::optional<std::uint32_t> create(const std::string& type, int level, const std::string& name);
    // False for an identifier that holds nothing.
    bool release(std::uint32_t identifier);

    void setRefusing(bool refusing);
    std::map<std::uint32_t, Assertion> held() const;
    // Why the last create was refused, as a sentence; empty after a success.
    std::string lastRefusal() const;
    Backing backing() const { return backing_; }

  private:
    const Backing backing_;
    const std::string busAddress_;
    mutable std::mutex mutex_;
    std::map<std::uint32_t, Assertion> held_;
    // The inhibitor locks' descriptors, by identifier.
    std::map<std::uint32_t, int> locks_;
    std::string lastRefusal_;
    std::uint32_t next_ = 1;
    bool refusing_ = false;
};

}  // namespace pellucor::platform
