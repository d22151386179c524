#include "layout/access_grant_watch.h"

namespace pellucor {

namespace {
constexpr std::array<std::string_view, 3> kDecisionRaw{"none", "relaunch", "remakeTap"};
}

std::optional<AccessGrantWatch::Decision> AccessGrantWatch::Decision::fromRawValue(std::string_view raw) {
    for (Decision d : allCases())
        if (d.rawValue() == raw) return d;
    return std::nullopt;
}

const std::array<AccessGrantWatch::Decision, 3>& AccessGrantWatch::Decision::allCases() {
    static constexpr std::array<Decision, 3> cases{none, relaunch, remakeTap};
    return cases;
}

std::string_view AccessGrantWatch::Decision::rawValue() const { return kDecisionRaw[static_cast<std::size_t>(value_)]; }

AccessGrantWatch::Decision AccessGrantWatch::observe(bool nowTrusted) {
    if (!nowTrusted || trusted || relaunching) {
        trusted = nowTrusted;
        return Decision::none;
    }
    trusted = true;
    if (spent) return Decision::remakeTap;
    relaunching = true;
    return Decision::relaunch;
}

void AccessGrantWatch::relaunchFailed() {
    relaunching = false;
    spent = true;
}

}  // namespace pellucor
