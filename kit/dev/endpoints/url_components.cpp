/*
 * Cuts a URL into components and puts one back together, with `parse` as the judge of what is
 * valid in both directions. `parse` takes the scheme first, then the fragment, query and path off
 * the end, and last the authority, split into user info, host and port. `string` joins the parts
 * and accepts the result only if `parse` gives the same parts back. The decoded forms go through
 * `percentDecodedLeniently` and leave the stored text as it was.
 */
#include "kit/dev/endpoints/url_components.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>

#include "platform/foundation/utf8.h"

namespace pellucor::kit {

namespace {

bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool isUnreserved(char c) { return isAlpha(c) || isDigit(c) || c == '-' || c == '.' || c == '_' || c == '~'; }
// `strchr` also finds the terminating NUL of its list, so a NUL character has to be ruled out
// separately.
bool isSubDelimiter(char c) { return std::strchr("!$&'()*+,;=", c) != nullptr && c != '\0'; }

// Every character is unreserved, a sub-delimiter, one of `extra`, or a
// whole percent escape.
bool isEncoded(std::string_view text, const char* extra) {
    for (size_t index = 0; index < text.size(); ++index) {
        const char c = text[index];
        if (c == '%') {
            if (index + 2 >= text.size() || !isHex(text[index + 1]) || !isHex(text[index + 2])) return false;
            index += 2;
            continue;
        }
        if (c == '\0' || !(isUnreserved(c) || isSubDelimiter(c) || std::strchr(extra, c))) return false;
    }
    return true;
}

// Needs a character that passed `isHex`. Setting the bit 0x20 makes a letter small: 'F' becomes
// 'f', which gives 5 + 10 = 15.
int hexValue(char c) {
    if (isDigit(c)) return c - '0';
    return (c | 0x20) - 'a' + 10;
}

bool isIPv6Literal(std::string_view host) {
    if (host.size() < 3 || host.front() != '[' || host.back() != ']') return false;
    std::string inner(host.substr(1, host.size() - 2));
    // inet_pton reads up to a NUL, so a literal must hold nothing else a
    // numeric address can't: "[::1\0junk]" is not "[::1]".
    if (inner.find_first_not_of("0123456789abcdefABCDEF:.") != std::string::npos) return false;
    in6_addr address{};
    return ::inet_pton(AF_INET6, inner.c_str(), &address) == 1;
}

}  // namespace

std::string percentDecodedLeniently(std::string_view text) {
    std::string out;
    for (size_t index = 0; index < text.size(); ++index) {
        if (text[index] == '%' && index + 2 < text.size() && isHex(text[index + 1]) && isHex(text[index + 2])) {
            out += static_cast<char>(hexValue(text[index + 1]) * 16 + hexValue(text[index + 2]));
            index += 2;
        } else {
            out += text[index];
        }
    }
    // One bad sequence undoes the whole decoding: "%41%FF" comes back as it was, not as "A%FF".
    return platform::isWellFormedUtf8(out) ? out : std::string(text);
}

std::optional<UrlComponents> UrlComponents::parse(std::string_view text) {
    const size_t colon = text.find("://");
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    UrlComponents url;
    url.scheme = std::string(text.substr(0, colon));
    if (!isAlpha(url.scheme[0]) || !std::all_of(url.scheme.begin(), url.scheme.end(), [](char c) {
            return isAlpha(c) || isDigit(c) || c == '+' || c == '-' || c == '.';
        }))
        return std::nullopt;
    std::string_view rest = text.substr(colon + 3);
    if (const size_t hash = rest.find('#'); hash != std::string_view::npos) {
        url.fragment = std::string(rest.substr(hash + 1));
        if (!isEncoded(*url.fragment, ":@/?")) return std::nullopt;
        rest = rest.substr(0, hash);
    }
    if (const size_t question = rest.find('?'); question != std::string_view::npos) {
        url.query = std::string(rest.substr(question + 1));
        if (!isEncoded(*url.query, ":@/?")) return std::nullopt;
        rest = rest.substr(0, question);
    }
    const size_t slash = rest.find('/');
    std::string_view authority = rest.substr(0, slash);
    url.path = slash == std::string_view::npos ? "" : std::string(rest.substr(slash));
    if (!isEncoded(url.path, ":@/")) return std::nullopt;

    // The last '@' ends the user info; an earlier one stays inside it and makes `isEncoded` refuse
    // the text. The password begins after the first ':', so in "u:p:q" it is "p:q".
    if (const size_t at = authority.rfind('@'); at != std::string_view::npos) {
        std::string_view userInfo = authority.substr(0, at);
        authority = authority.substr(at + 1);
        if (!isEncoded(userInfo, ":")) return std::nullopt;
        const size_t split = userInfo.find(':');
        url.user = std::string(userInfo.substr(0, split));
        if (split != std::string_view::npos) url.password = std::string(userInfo.substr(split + 1));
    }
    std::string_view port;
    // Brackets are handled first, as the literal's own colons would otherwise be taken for the one
    // before a port.
    if (authority.starts_with('[')) {
        const size_t close = authority.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        url.host = std::string(authority.substr(0, close + 1));
        if (!isIPv6Literal(url.host)) return std::nullopt;
        std::string_view after = authority.substr(close + 1);
        if (!after.empty() && after[0] != ':') return std::nullopt;
        if (!after.empty()) port = after.substr(1);
    } else {
        const size_t split = authority.rfind(':');
        url.host = std::string(authority.substr(0, split));
        if (split != std::string_view::npos) port = authority.substr(split + 1);
        if (!isEncoded(url.host, "")) return std::nullopt;
    }
    // A colon with no digits after it counts as no port. Five digits at most keep `stoi` in range,
    // and a number such as 99999 then fails the limit.
    if (!port.empty()) {
        if (port.size() > 5 || !std::all_of(port.begin(), port.end(), isDigit)) return std::nullopt;
        const int number = std::stoi(std::string(port));
        if (number > 65535) return std::nullopt;
        url.port = number;
    }
    return url;
}

std::optional<std::string> UrlComponents::string() const {
    std::string text = scheme + "://";
    if (user || password) text += user.value_or("") + (password ? ":" + *password : "") + "@";
    text += host;
    if (port) text += ":" + std::to_string(*port);
    if (!path.empty() && !path.starts_with('/')) return std::nullopt;
    text += path;
    if (query) text += "?" + *query;
    if (fragment) text += "#" + *fragment;
    // Parsing again catches a part that would spill into another: host "a/b" comes back as host
    // "a" with path "/b", so the result is none. A password without a user fails too, as it comes
    // back with an empty user.
    auto reparsed = parse(text);
    if (!reparsed || *reparsed != *this) return std::nullopt;
    return text;
}

std::string UrlComponents::decodedHost() const { return percentDecodedLeniently(host); }
std::string UrlComponents::decodedPath() const { return percentDecodedLeniently(path); }

std::optional<std::string> UrlComponents::decodedQuery() const {
    if (!query) return std::nullopt;
    return percentDecodedLeniently(*query);
}

// Pieces are split before they are decoded, so "%26" or "%3D" inside a value cannot divide it.
// "a=1&b" gives "a" with "1" and "b" with none. A trailing '&' adds an item with an empty name, as
// the loop still runs when `start` equals the size.
std::optional<std::vector<UrlComponents::QueryItem>> UrlComponents::queryItems() const {
    if (!query) return std::nullopt;
    std::vector<QueryItem> items;
    if (query->empty()) return items;
    size_t start = 0;
    while (start <= query->size()) {
        size_t end = query->find('&', start);
        if (end == std::string::npos) end = query->size();
        std::string_view piece = std::string_view(*query).substr(start, end - start);
        const size_t equals = piece.find('=');
        QueryItem item{percentDecodedLeniently(piece.substr(0, equals)), std::nullopt};
        if (equals != std::string_view::npos) item.value = percentDecodedLeniently(piece.substr(equals + 1));
        items.push_back(std::move(item));
        start = end + 1;
    }
    return items;
}

}  // namespace pellucor::kit
