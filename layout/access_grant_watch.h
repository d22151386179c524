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

#include "layout/raw_value_enum.h"

namespace pellucor {

struct AccessGrantWatch {
    enum class DecisionCase : std::uint8_t { none, relaunch, remakeTap };

    class Decision : public RawValueEnum<Decision, DecisionCase> {
      public:
        using RawValueEnum::RawValueEnum;
        using enum DecisionCase;
        static constexpr auto rawValues =
            rawValueTable<DecisionCase>({{none, "none"}, {relaunch, "relaunch"}, {remakeTap, "remakeTap"}});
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
