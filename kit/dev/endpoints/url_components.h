#pragma once

// An absolute hierarchical URL ("scheme://authority/path?query#fragment")
// split into its components and built back from them, RFC 3986 strictly:
// text with spaces, control characters, bytes outside ASCII or malformed
// percent escapes is not a URL. Components are kept as written
// (percent-encoded); the decoded forms are derived.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pellucor::kit {

struct UrlComponents {
    std::string scheme;
    std::optional<std::string> user;
    std::optional<std::string> password;
    // As written; an IPv6 literal keeps its brackets.
    std::string host;
    std::optional<int> port;
    std::string path;
    std::optional<std::string> query;
    std::optional<std::string> fragment;

    struct QueryItem {
        std::string name;
        std::optional<std::string> value;
    };

    static std::optional<UrlComponents> parse(std::string_view text);
    // None when a component holds what its place cannot.
    std::optional<std::string> string() const;

    std::string decodedHost() const;
    std::string decodedPath() const;
    std::optional<std::string> decodedQuery() const;
    // Names and values percent-decoded; none without a query.
    std::optional<std::vector<QueryItem>> queryItems() const;

    friend bool operator==(const UrlComponents&, const UrlComponents&) = default;
};

// Percent-decoded; escapes that decode to no valid UTF-8 stay as written.
std::string percentDecodedLeniently(std::string_view text);

}  // namespace pellucor::kit
