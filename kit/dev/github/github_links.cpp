/*
 * Helpers the monitors call around a reading: a state is published and mapped to a follow-up for
 * the data, a later look is scheduled, and links are vetted before they reach the browser. `open`
 * goes through `openableLink`, so what is opened is the rewritten text and not the caller's.
 */
#include "kit/dev/github/github_links.h"

#include "kit/dev/activity/dev_text.h"
#include "platform/calendar/url.h"
#include "platform/desktop/workspace.h"

namespace pellucor::kit {

GitHubService::FollowUp GitHubService::takeState(platform::Published<GitHubAccountState>& state,
                                                 const GitHubAccountState& next) {
    if (*state != next) state.set(next);
    switch (next.kind()) {
        case GitHubAccountState::Kind::noCLI:
        case GitHubAccountState::Kind::signedOut:
            return FollowUp::clear;
        case GitHubAccountState::Kind::ready:
            return FollowUp::update;
        default:
            return FollowUp::nothing;
    }
}

std::optional<std::string> GitHubService::openableLink(std::string_view link) {
    auto url = platform::Url::parse(link);
    // A link without a host is refused, whatever its scheme.
    if (!url || !url->host() || url->host()->empty()) return std::nullopt;
    const std::string scheme = lowercased(url->scheme());
    if (scheme != "http" && scheme != "https") return std::nullopt;
    const std::string host = lowercased(*url->host());
    const std::string service = webHost;
    const bool onService = host == service || host.ends_with("." + service);
    std::string text = url->absoluteString();
    if (scheme == "http" && onService) return "https" + text.substr(text.find(':'));
    return text;
}

void GitHubService::lookAfter(platform::WorkItem& soon, double delay, std::function<void()> look) {
    // The pending look must go before its handle is replaced: with a delay of 60, links opened at
    // 0 and 20 seconds give one look at 80.
    soon.cancel();
    soon = platform::RunLoop::main().after(delay, std::move(look));
}

bool GitHubService::open(std::string_view link) {
    auto openable = openableLink(link);
    if (!openable) return false;
    platform::Workspace::shared().openURL(*openable);
    return true;
}

}  // namespace pellucor::kit
