#pragma once

// What a change of the accessibility grant leads to: a copy that was granted
// access while running restarts once; a copy that must not restart again
// rebuilds its event tap in place.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace pellucor {

struct AccessGrantWatch {
    class Decision {
      public:
        enum class Value : std::uint8_t { none, relaunch, remakeTap };
        using enum Value;

        constexpr Decision(Value value) : value_(value) {}
        constexpr operator Value() const { return value_; }
        constexpr Value value() const { return value_; }

        static std::optional<Decision> fromRawValue(std::string_view raw);
        static const std::array<Decision, 3>& allCases();
        std::string_view rawValue() const;

      private:
        Value value_;
    };

    // `trusted` defaults to `launchedTrusted`. A copy started by a restart for
    // a grant that is still untrusted may not restart again.
    AccessGrantWatch(bool launchedTrusted, bool flagAtLaunch, std::optional<bool> trusted = std::nullopt)
        : launchedTrusted(launchedTrusted),
          flagAtLaunch(flagAtLaunch),
          trusted(trusted.value_or(launchedTrusted)),
          spent(flagAtLaunch && !launchedTrusted) {}

    Decision observe(bool nowTrusted);
    void relaunchFailed();

    friend bool operator==(const AccessGrantWatch&, const AccessGrantWatch&) = default;

    bool launchedTrusted;
    bool flagAtLaunch;
    bool trusted;
    bool relaunching = false;
    bool spent;
};

}  // namespace pellucor

template <>
struct std::hash<pellucor::AccessGrantWatch::Decision> {
    std::size_t operator()(pellucor::AccessGrantWatch::Decision d) const noexcept {
        return std::hash<std::string_view>{}(d.rawValue());
    }
};
