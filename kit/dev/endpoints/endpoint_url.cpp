/*
 * Turns typed text into one canonical http or https address, or into the problem that rules it
 * out, and reads and writes the stored list of such addresses. normalize picks a scheme where none
 * was typed, parses, refuses credentials and secret-looking query names, asks the transport policy
 * about plain http, and only then rewrites the parts into one form. The policy is read from a JSON
 * dictionary, and its default allows plain http for localhost and loopback addresses alone. decode
 * filters stored text again instead of relying on normalize having run.
 */
#include "kit/dev/endpoints/endpoint_url.h"

#include <arpa/inet.h>

#include <algorithm>
#include <array>

#include <nlohmann/json.hpp>

#include "kit/dev/activity/dev_text.h"
#include "kit/dev/endpoints/url_components.h"
#include "kit/shared/text_rules.h"
#include "layout/stored_json.h"

namespace pellucor::kit {

namespace {

using Json = nlohmann::json;

// Matched as whole names because they are short: "key" is refused, but "keyword" passes.
constexpr std::array exactSecretNames = {"key", "sig", "auth", "jwt", "code"};
// Matched anywhere in a name, so "access_token" and "sessionid" are both refused.
constexpr std::array secretParts = {"token",   "secret",  "password",  "passwd",     "apikey",
                                    "api_key", "api-key", "signature", "credential", "session"};
// The leading dot ties a match to a whole label: "nas.lan" matches, "example.xlan" does not.
constexpr std::array localSuffixes = {".localhost", ".local", ".internal", ".lan", ".home.arpa", ".test"};

std::string lowerAscii(std::string_view text) {
    std::string out(text);
    // The unsigned char parameter matters: std::tolower is undefined for negative values other
    // than EOF, which a plain char can hold.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// inet_pton takes only the full dotted form, so "127.1" is not an address here.
bool isIPv4(const std::string& host) {
    in_addr address{};
    return ::inet_pton(AF_INET, host.c_str(), &address) == 1;
}

bool isIPv6(const std::string& host) {
    in6_addr address{};
    return ::inet_pton(AF_INET6, host.c_str(), &address) == 1;
}

bool isLoopback(const std::string& host) {
    in_addr v4{};
    if (::inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    return ::inet_pton(AF_INET6, host.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

// Digits only with an optional leading "+", 0 to 255.
bool isOctet(std::string_view part) {
    if (part.starts_with('+')) part.remove_prefix(1);
    if (part.empty() || !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    // Leading zeros go first so that length can stand for size: "0255" becomes "255" and passes,
    // "1000" is too long. Three digits against "255" compare as text just as they would as
    // numbers.
    const size_t significant = part.find_first_not_of('0');
    if (significant == std::string_view::npos) return true;
    std::string_view digits = part.substr(significant);
    return digits.size() < 3 || (digits.size() == 3 && digits <= "255");
}

bool isSecretName(const std::string& name) {
    const std::string lower = lowercased(name);
    if (std::find(exactSecretNames.begin(), exactSecretNames.end(), lower) != exactSecretNames.end()) return true;
    return std::any_of(secretParts.begin(), secretParts.end(),
                       [&](const char* part) { return lower.find(part) != std::string::npos; });
}

bool isWebScheme(const std::string& scheme) {
    const std::string lower = lowerAscii(scheme);
    return lower == "http" || lower == "https";
}

}  // namespace

EndpointTransportPolicy::EndpointTransportPolicy(const Json& info) {
    // Anything but an object leaves the defaults, which allow nothing beyond localhost and
    // loopback.
    if (!info.is_object()) return;
    auto flag = [&](const char* key) {
        auto found = info.find(key);
        return found != info.end() && found->is_boolean() && found->get<bool>();
    };
    allowsLocal = flag("NSAllowsLocalNetworking");
    // The mere presence of one of the three narrower keys, even set to false, cancels the blanket
    // permission.
    allowsAny = flag("NSAllowsArbitraryLoads") && !info.contains("NSAllowsLocalNetworking") &&
                !info.contains("NSAllowsArbitraryLoadsInWebContent") &&
                !info.contains("NSAllowsArbitraryLoadsForMedia");
    auto domains = info.find("NSExceptionDomains");
    if (domains == info.end() || !domains->is_object()) return;
    // One domain whose value is not an object discards all the exceptions, not just its own.
    if (!std::all_of(domains->begin(), domains->end(), [](const Json& value) { return value.is_object(); })) return;
    for (const auto& [domain, settings] : domains->items()) {
        auto insecure = settings.find("NSExceptionAllowsInsecureHTTPLoads");
        if (insecure == settings.end() || !insecure->is_boolean() || !insecure->get<bool>()) continue;
        auto subdomains = settings.find("NSIncludesSubdomains");
        exceptions[lowerAscii(domain)] =
            subdomains != settings.end() && subdomains->is_boolean() && subdomains->get<bool>();
    }
}

const EndpointTransportPolicy& EndpointTransportPolicy::current() {
    static const EndpointTransportPolicy policy;
    return policy;
}

bool EndpointTransportPolicy::allowsPlainHTTP(std::string_view given) const {
    std::string_view trimmed = given;
    // Brackets come off first because inet_pton accepts "::1" but not "[::1]".
    while (!trimmed.empty() && (trimmed.front() == '[' || trimmed.front() == ']'))
        trimmed.remove_prefix(1);
    while (!trimmed.empty() && (trimmed.back() == '[' || trimmed.back() == ']'))
        trimmed.remove_suffix(1);
    const std::string host = lowerAscii(trimmed);
    if (host == "localhost" || isLoopback(host) || allowsAny) return true;
    // The added dot keeps an exception for "example.com" with subdomains from covering
    // "badexample.com", while "a.example.com" passes.
    for (const auto& [domain, subdomains] : exceptions)
        if (host == domain || (subdomains && host.ends_with("." + domain))) return true;
    if (!allowsLocal) return false;
    // Local here means a name without a dot, a ".local" name or a literal IP address.
    return host.find('.') == std::string::npos || host.ends_with(".local") || isIPv4(host) || isIPv6(host);
}

// normalize can return the first five problems; duplicate and full concern a list, which it does
// not see.
std::string EndpointURL::message(Problem problem) {
    switch (problem) {
        case Problem::notAddress:
            return "Type a web address, like status.example.com/health";
        case Problem::scheme:
            return "Only http and https addresses can be checked";
        case Problem::plainHTTP:
            return "Use https: plain http works only for localhost";
        case Problem::credentials:
            return "Leave out the user name and password";
        case Problem::secret:
            return "Leave out keys and tokens: the address is saved as it is";
        case Problem::duplicate:
            return "That address is on the list already";
        case Problem::full:
            return "That’s as many as one widget checks";
    }
    return {};
}

bool EndpointURL::defaultsToPlain(std::string_view text) {
    std::string_view part = text.substr(0, text.find_first_of("/?#"));
    // Text before the last "@" is user information, not part of the host.
    if (const size_t at = part.rfind('@'); at != std::string_view::npos) part = part.substr(at + 1);
    if (part.starts_with('[')) return true;
    std::string_view name;
    // For ":8080" the text after the colon is taken as the name; it has no dot, so the answer is
    // plain.
    if (part.starts_with(':'))
        name = part.substr(1);
    else
        name = part.substr(0, part.find(':'));
    const std::string host = lowercased(name);
    if (host == "localhost") return true;
    for (const char* suffix : localSuffixes)
        if (host.ends_with(suffix)) return true;
    if (host.find('.') == std::string::npos) return true;
    std::vector<std::string_view> parts;
    size_t start = 0;
    // Running while start equals the size keeps a final empty part: "1.2.3." gives four parts, and
    // isOctet rejects the last. The views point into host, which outlives them.
    while (start <= host.size()) {
        size_t end = host.find('.', start);
        if (end == std::string::npos) end = host.size();
        parts.push_back(std::string_view(host).substr(start, end - start));
        start = end + 1;
    }
    return parts.size() == 4 && std::all_of(parts.begin(), parts.end(), isOctet);
}

platform::Result<std::string, EndpointURL::Problem> EndpointURL::normalize(std::string_view typed,
                                                                           const EndpointTransportPolicy& policy) {
    std::string text = trimmedWhitespaceAndNewlines(typed);
    // A scheme counts only before the first "/", "?" or "#": the "://" of
    // an address inside the query (a login page's return link) is not one.
    const size_t marker = text.find("://");
    const size_t boundary = text.find_first_of("/?#");
    if (marker != std::string::npos && marker + 1 == boundary) {
        if (!isWebScheme(text.substr(0, marker))) return platform::fail(Problem::scheme);
    } else {
        text = (defaultsToPlain(text) ? "http://" : "https://") + text;
    }
    auto url = UrlComponents::parse(text);
    if (!url) return platform::fail(Problem::notAddress);
    url->scheme = lowerAscii(url->scheme);
    if (url->host.empty()) return platform::fail(Problem::notAddress);
    // Refused rather than stripped, so that the user learns of it; this and the secret test come
    // before any rewriting.
    if (url->user || url->password) return platform::fail(Problem::credentials);
    if (auto items = url->queryItems())
        for (const auto& item : *items)
            if (isSecretName(item.name)) return platform::fail(Problem::secret);
    if (url->scheme == "http" && !policy.allowsPlainHTTP(url->host)) return platform::fail(Problem::plainHTTP);
    url->host = lowerAscii(url->host);
    if ((url->port == 443 && url->scheme == "https") || (url->port == 80 && url->scheme == "http")) url->port.reset();
    url->fragment.reset();
    if (url->path.empty()) url->path = "/";
    auto built = url->string();
    // The rebuilt text is parsed once more, so what is returned passes the same test decode
    // applies.
    if (!built || !isCheckable(*built)) return platform::fail(Problem::notAddress);
    return *built;
}

bool EndpointURL::isCheckable(std::string_view text) {
    auto url = UrlComponents::parse(text);
    return url && isWebScheme(url->scheme) && !url->host.empty();
}

std::string EndpointURL::label(std::string_view text) {
    auto url = UrlComponents::parse(text);
    if (!url) return std::string(text);
    std::string label = url->decodedHost();
    if (url->port) label += ":" + std::to_string(*url->port);
    const std::string path = url->decodedPath();
    const auto query = url->decodedQuery();
    const std::string suffix = query && !query->empty() ? "?" + *query : "";
    if (path != "/" || !suffix.empty()) label += path + suffix;
    return label;
}

std::optional<std::string> EndpointURL::encode(const std::vector<std::string>& urls) {
    if (urls.empty()) return std::nullopt;
    return Json(urls).dump();
}

std::vector<std::string> EndpointURL::decode(const std::optional<std::string>& stored) {
    std::vector<std::string> urls;
    if (!stored) return urls;
    auto json = parseStoredJson(*stored);
    if (!json || !json->is_array()) return urls;
    for (const auto& element : *json) {
        // An element that is not a string voids the whole list, whereas an uncheckable string is
        // skipped on its own.
        if (!element.is_string()) return {};
        const auto& text = element.get_ref<const std::string&>();
        auto url = UrlComponents::parse(text);
        // A stored address with credentials would send them: left out.
        if (isCheckable(text) && !url->user && !url->password) urls.push_back(text);
    }
    return urls;
}

}  // namespace pellucor::kit
