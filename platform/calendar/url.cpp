/*
 * Splits URL text into its parts and converts percent escapes in both directions. Parsing checks
 * the whole text first, escapes included, and only then cuts it up, so the pieces can be decoded
 * without testing for failure. The query is kept encoded and split on demand, so that an escaped
 * "&" or "=" is not taken for a separator.
 */
#include "platform/calendar/url.h"

namespace pellucor::platform {

namespace {

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexValue(char c) {
    if (isDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool isPathAllowed(unsigned char c) {
    return isAsciiLetter(static_cast<char>(c)) || isDigit(static_cast<char>(c)) ||
           std::string_view("-._~!$&'()*+,;=:@/").find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace

std::optional<std::string> percentDecoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Both hex digits must exist: "%4" has size 2, so 0 + 2 >= 2 refuses it.
        if (i + 2 >= text.size()) return std::nullopt;
        const int high = hexValue(text[i + 1]), low = hexValue(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

std::string percentEncodedForPath(std::string_view text) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    // Unsigned, so that c >> 4 stays within 0 to 15 for bytes from 0x80 up; 0xC3 gives digits 12
    // and 3, "C3".
    for (unsigned char c : text) {
        if (isPathAllowed(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

std::optional<Url> Url::parse(std::string_view text) {
    for (unsigned char c : text)
        if (c <= 0x20 || c == 0x7F || c == '"' || c == '<' || c == '>' || c == '\\' || c == '^' || c == '`' ||
            c == '{' || c == '|' || c == '}')
            return std::nullopt;
    const size_t colon = text.find(':');
    // An empty text has no colon and returns before text[0] is read.
    if (colon == std::string_view::npos || colon == 0 || !isAsciiLetter(text[0])) return std::nullopt;
    for (char c : text.substr(0, colon))
        if (!isAsciiLetter(c) && !isDigit(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
    // The unchecked dereferences of percentDecoded below and in queryItems rely on this test. The
    // later cuts fall on delimiters, which are never part of a valid escape, so no escape is
    // split.
    if (!percentDecoded(text)) return std::nullopt;

    Url url;
    url.text_ = std::string(text);
    url.scheme_ = std::string(text.substr(0, colon));
    std::string_view rest = text.substr(colon + 1);
    // The fragment goes first, because a "?" after the "#" belongs to it and starts no query.
    if (const size_t hash = rest.find('#'); hash != std::string_view::npos) rest = rest.substr(0, hash);
    if (const size_t question = rest.find('?'); question != std::string_view::npos) {
        url.query_ = std::string(rest.substr(question + 1));
        rest = rest.substr(0, question);
    }
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        const size_t slash = rest.find('/');
        std::string_view authority = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
        if (const size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
        std::string_view host = authority;
        // A bracketed host keeps its brackets, and its inner colons are not read as a port:
        // "[::1]:80" gives "[::1]".
        if (host.starts_with('[')) {
            const size_t close = host.find(']');
            if (close == std::string_view::npos) return std::nullopt;
            host = host.substr(0, close + 1);
        } else if (const size_t port = host.find(':'); port != std::string_view::npos) {
            for (char c : host.substr(port + 1))
                if (!isDigit(c)) return std::nullopt;
            host = host.substr(0, port);
        }
        if (!host.empty()) url.host_ = *percentDecoded(host);
    }
    url.path_ = *percentDecoded(rest);
    return url;
}

std::optional<std::vector<Url::QueryItem>> Url::queryItems() const {
    if (!query_) return std::nullopt;
    std::vector<QueryItem> items;
    std::string_view rest = *query_;
    // Runs at least once, so an empty query gives one item with an empty name and no value.
    while (true) {
        const size_t amp = rest.find('&');
        const std::string_view piece = rest.substr(0, amp);
        // Splits at the first "=" only: "a=b=c" is the name "a" with the value "b=c".
        const size_t equals = piece.find('=');
        QueryItem item{*percentDecoded(piece.substr(0, equals)), std::nullopt};
        if (equals != std::string_view::npos) item.value = *percentDecoded(piece.substr(equals + 1));
        items.push_back(std::move(item));
        if (amp == std::string_view::npos) break;
        rest.remove_prefix(amp + 1);
    }
    return items;
}

}  // namespace pellucor::platform
