/*
 * Turns the free texts of an event into a meeting link and its service. AgendaCall::find runs a
 * link detector over the texts, passes each detected URL through unwrap and asks
 * AgendaCallService::fromURL which service the result belongs to; the first answer ends the
 * search. fromURL decides from constant tables, one for application schemes and one for web hosts
 * with a path rule. It lowers scheme, host and path before comparing, so table entries must be
 * written in lower case.
 */
#include "kit/calendar/agenda_call.h"

#include <algorithm>
#include <array>

#include "platform/calendar/link_detector.h"

namespace pellucor::kit {

namespace {

// Changes only ASCII letters, by adding 32 ('A' 65 becomes 'a' 97). Other bytes, such as those of
// multi-byte UTF-8 characters, pass through unchanged whatever the locale.
std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
    return text;
}

bool isDomainOrSubdomain(std::string_view host, std::string_view domain) {
    return host == domain ||
           (host.size() > domain.size() && host.ends_with(domain) && host[host.size() - domain.size() - 1] == '.');
}

constexpr std::string_view safeLinksDomain = "safelinks.protection.outlook.com";
constexpr std::array<std::string_view, 2> googleSearchHosts = {"google.com", "www.google.com"};

struct ServiceText {
    std::string_view title;
    std::string_view symbol;
};
// Looked up by ordinal(), so the rows must stay in the order of AgendaCallServiceCase; a new case
// needs its row at the same place.
constexpr ServiceText serviceTexts[] = {
    {"Zoom", "video"},  {"Google Meet", "video"},   {"Microsoft Teams", "video"},
    {"Webex", "video"}, {"FaceTime", "video.fill"},
};

// Application schemes that name their service whatever host and path follow.
struct SchemeRule {
    std::string_view scheme;
    AgendaCallService service;
};
constexpr SchemeRule schemeRules[] = {
    {"zoommtg", AgendaCallService::zoom},      {"zoomus", AgendaCallService::zoom},
    {"msteams", AgendaCallService::teams},     {"webex", AgendaCallService::webex},
    {"facetime", AgendaCallService::faceTime}, {"facetime-audio", AgendaCallService::faceTime},
};

// Web links: the first row whose host matches decides.
enum class HostMatch { exact, domain };
enum class PathRule { zoomJoin, any, teamsMeeting, webexMeeting };
struct HostRule {
    AgendaCallService service;
    // A service with a single host leaves the second slot empty, and fromURL skips empty slots.
    std::array<std::string_view, 2> hosts;
    HostMatch match;
    PathRule path;
};
constexpr HostRule hostRules[] = {
    {AgendaCallService::zoom, {"zoom.us", "zoomgov.com"}, HostMatch::domain, PathRule::zoomJoin},
    {AgendaCallService::googleMeet, {"meet.google.com", ""}, HostMatch::exact, PathRule::any},
    {AgendaCallService::teams, {"teams.microsoft.com", "teams.live.com"}, HostMatch::domain, PathRule::teamsMeeting},
    {AgendaCallService::webex, {"webex.com", ""}, HostMatch::domain, PathRule::webexMeeting},
    {AgendaCallService::faceTime, {"facetime.apple.com", ""}, HostMatch::exact, PathRule::any},
};

// Tells a meeting link from the other pages of a matched host. Expects lowered components without
// empty ones; a bare host has none and fails under every rule.
bool pathHolds(PathRule rule, const std::string& host, const std::vector<std::string>& components) {
    switch (rule) {
        case PathRule::zoomJoin: {
            const std::string first = components.empty() ? "" : components.front();
            return first == "j" || first == "my" || first == "w" || first == "wc" || first == "s";
        }
        case PathRule::any:
            return !components.empty();
        case PathRule::teamsMeeting:
            return !components.empty() && components.front() != "meetingoptions";
        case PathRule::webexMeeting:
            return !components.empty() && !host.starts_with("help.");
    }
    return false;
}

const platform::LinkDetector& linkDetector() {
    static const platform::LinkDetector detector;
    return detector;
}

}  // namespace

std::string_view AgendaCallService::title() const { return serviceTexts[ordinal()].title; }
std::string_view AgendaCallService::symbol() const { return serviceTexts[ordinal()].symbol; }

std::optional<AgendaCallService> AgendaCallService::fromURL(const platform::Url& url) {
    const std::string scheme = lowered(url.scheme());
    // Anything but a web link is settled by its scheme alone, so no host is required up to here.
    if (scheme != "http" && scheme != "https") {
        for (const auto& rule : schemeRules)
            if (rule.scheme == scheme) return rule.service;
        return std::nullopt;
    }
    if (!url.host()) return std::nullopt;
    const std::string host = lowered(*url.host());
    std::vector<std::string> components;
    std::string_view path = url.path();
    // Splits the path at slashes and drops empty pieces, so "/J//123/" gives "j" and "123".
    // Without a further slash, the rest of the path is the last piece.
    while (!path.empty()) {
        const size_t slash = path.find('/');
        if (slash != 0) components.push_back(lowered(std::string(path.substr(0, slash))));
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    for (const auto& rule : hostRules) {
        const bool matches = std::any_of(rule.hosts.begin(), rule.hosts.end(), [&](std::string_view candidate) {
            return !candidate.empty() &&
                   (rule.match == HostMatch::exact ? host == candidate : isDomainOrSubdomain(host, candidate));
        });
        // A matched host ends the search even when its path fails: zoom.us/pricing gives no
        // service and later rows are not tried.
        if (matches) return pathHolds(rule.path, host, components) ? std::optional(rule.service) : std::nullopt;
    }
    return std::nullopt;
}

platform::Url AgendaCall::unwrap(const platform::Url& url) {
    if (!url.host()) return url;
    const std::string host = lowered(*url.host());
    std::string key;
    // The host picks the query item that holds the target. Google hosts count only with the path
    // "/url", because "q" on other pages need not hold a link.
    if (host.ends_with(safeLinksDomain))
        key = "url";
    else if (std::find(googleSearchHosts.begin(), googleSearchHosts.end(), host) != googleSearchHosts.end() &&
             url.path() == "/url")
        key = "q";
    else
        return url;
    const auto items = url.queryItems();
    if (!items) return url;
    const auto item =
        std::find_if(items->begin(), items->end(), [&](const auto& candidate) { return candidate.name == key; });
    // A missing item, a missing value or an unparsable target falls back to the URL as given, so
    // the caller has a URL to test in every case.
    if (item == items->end() || !item->value) return url;
    auto inner = platform::Url::parse(*item->value);
    return inner ? *inner : url;
}

std::optional<AgendaCall> AgendaCall::find(const std::vector<std::optional<std::string>>& texts) {
    for (const auto& text : texts) {
        if (!text || text->empty()) continue;
        for (const auto& match : linkDetector().matches(*text)) {
            if (!match.url) continue;
            // The service is judged on the unwrapped link, and that same link is stored, so a
            // wrapper around an unrelated page is passed over and the search goes on.
            platform::Url unwrapped = unwrap(*match.url);
            if (auto service = AgendaCallService::fromURL(unwrapped)) return AgendaCall{*service, std::move(unwrapped)};
        }
    }
    return std::nullopt;
}

}  // namespace pellucor::kit
