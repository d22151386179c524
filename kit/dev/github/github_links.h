#pragma once

// What the GitHub monitors share beside their readers: the service's web
// address, the rule that turns a reading's state into what the monitor does
// with its data, and the opening of links from GitHub content.

#include <optional>
#include <string>
#include <string_view>

#include "kit/dev/github/github_account_state.h"
#include "platform/foundation/published.h"

namespace pellucor::kit {

struct GitHubService {
    GitHubService() = delete;
    // Scheme and host only.
    static constexpr const char* webAddress = "https://github.com";
    static constexpr const char* webHost = "github.com";

    enum class FollowUp { nothing, clear, update };
    // Writes `next` into `state` when it differs, and says what becomes of
    // the data shown beside it: kept (unknown, offline, failed), cleared
    // (gh missing or signed out) or updated (ready).
    static FollowUp takeState(platform::Published<GitHubAccountState>& state, const GitHubAccountState& next);

    // The link as it may be opened: http and https only, and https on the
    // service's own host; none for anything else (file:, application
    // schemes and the like, which the content of a pull request could hold).
    static std::optional<std::string> openableLink(std::string_view link);
    // Opens an openable link in the default browser; false when refused.
    static bool open(std::string_view link);
};

}  // namespace pellucor::kit
