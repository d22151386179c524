#pragma once

// A parsed absolute URL: scheme, host, the percent-decoded path and query
// items. Parsing is strict: text with spaces or control characters, without
// a scheme, or with a malformed percent escape is not a URL.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pellucor::platform {

class Url {
  public:
    static std::optional<Url> parse(std::string_view text);

    const std::string& absoluteString() const { return text_; }
    // As written (schemes compare case-insensitively; callers lower-case).
    const std::string& scheme() const { return scheme_; }
    // Absent without an authority ("mailto:…") or with an empty one.
    const std::optional<std::string>& host() const { return host_; }
    // Percent-decoded, without query and fragment.
    const std::string& path() const { return path_; }

    struct QueryItem {
        std::string name;
        std::optional<std::string> value;
    };
    // Absent when the URL has no query; names and values percent-decoded
    // ("+" stays "+").
    std::optional<std::vector<QueryItem>> queryItems() const;

    friend bool operator==(const Url& a, const Url& b) { return a.text_ == b.text_; }

  private:
    std::string text_;
    std::string scheme_;
    std::optional<std::string> host_;
    std::string path_;
    std::optional<std::string> query_;
};

// Percent-decodes; none for a malformed escape.
std::optional<std::string> percentDecoded(std::string_view text);
// Percent-encodes every byte outside the URL path's allowed set
// (unreserved, sub-delimiters, ":", "@" and "/").
std::string percentEncodedForPath(std::string_view text);

}  // namespace pellucor::platform
