/*
 * Parses version texts and compares the results; a text that does not parse makes both comparisons
 * false.
 */
#include "kit/lifecycle/update_policy.h"

namespace pellucor::UpdatePolicy {

std::optional<AppVersion> version(std::string_view text) { return AppVersion::parse(text); }

std::int64_t majorVersion(const AppVersion& version) { return version.numbers.empty() ? 0 : version.numbers.front(); }

bool isNewer(std::string_view candidate, std::string_view current) {
    auto next = version(candidate), now = version(current);
    return next && now && *now < *next;
}

// The running version comes first here but second in isNewer; both are string views, so a swap
// still compiles.
bool isSameMajorUpdate(std::string_view current, std::string_view candidate) {
    auto now = version(current), next = version(candidate);
    return now && next && *now < *next && majorVersion(*now) == majorVersion(*next);
}

}  // namespace pellucor::UpdatePolicy
