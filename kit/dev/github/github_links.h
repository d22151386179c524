#pragma once

// What the GitHub monitors share beside their readers: the service's web
// address, the rule that turns a reading's state into what the monitor does
// with its data, and the opening of links from GitHub content.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "kit/dev/github/github_account_state.h"
#include "platform/foundation/published.h"
#include "platform/foundation/run_loop.h"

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

    // Sets the value only when it differs, so subscribers hear of changes.
    template <typename T>
    static void setIfDifferent(platform::Published<T>& published, const T& value) {
        if (*published != value) published.set(value);
    }

    // After `delay` on the main loop, `look` (the monitor's own, holding it
    // weakly); a look still pending is dropped, so several opened links in a
    // row lead to one look after the last.
    static void lookAfter(platform::WorkItem& soon, double delay, std::function<void()> look);

    // The link as it may be opened: http and https only, and https on the
    // service's own host; none for anything else (file:, application
    // schemes and the like, which the content of a pull request could hold).
    static std::optional<std::string> openableLink(std::string_view link);
    // Opens an openable link in the default browser; false when refused.
    static bool open(std::string_view link);
};

}  // namespace pellucor::kit
