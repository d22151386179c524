/*
 * Turns parsed JSON into typed values through one shared lookup: each keyed getter asks `member`
 * whether the key is there, then checks the type and throws `Unreadable` on a mismatch. The JSON
 * pointers handed out point into the caller's document, so they must not outlive it or a change to
 * it. The text helpers at the end take no JSON and report a misfit in their result instead.
 */
#include "kit/dev/github/github_answer.h"

#include <cmath>

#include "layout/stored_json.h"

namespace pellucor::kit {

namespace {

// A parent that is no object throws before the search, so a list or number standing in an object's
// place is not mistaken for a missing key.
const GitHubAnswer::Json* member(const GitHubAnswer::Json& parent, const char* key) {
    if (!parent.is_object()) throw GitHubAnswer::Unreadable{};
    auto found = parent.find(key);
    if (found == parent.end() || found->is_null()) return nullptr;
    return &*found;
}

}  // namespace

std::optional<GitHubAnswer::Json> GitHubAnswer::parse(std::string_view bytes) { return parseStoredJson(bytes); }

void GitHubAnswer::requireObject(const Json& value) {
    if (!value.is_object()) throw Unreadable{};
}

const GitHubAnswer::Json* GitHubAnswer::object(const Json& parent, const char* key) {
    const Json* value = member(parent, key);
    if (value && !value->is_object()) throw Unreadable{};
    return value;
}

const GitHubAnswer::Json* GitHubAnswer::list(const Json& parent, const char* key) {
    const Json* value = member(parent, key);
    if (value && !value->is_array()) throw Unreadable{};
    return value;
}

std::optional<std::string> GitHubAnswer::text(const Json& parent, const char* key) {
    const Json* value = member(parent, key);
    if (!value) return std::nullopt;
    if (!value->is_string()) throw Unreadable{};
    return value->get<std::string>();
}

std::optional<std::int64_t> GitHubAnswer::integer(const Json& parent, const char* key) {
    const Json* value = member(parent, key);
    if (!value) return std::nullopt;
    // `is_number_integer` also holds for unsigned values, so those are kept out here and get the
    // range check below; read as signed, 2^63 would come out negative.
    if (value->is_number_integer() && !value->is_number_unsigned()) return value->get<std::int64_t>();
    if (value->is_number_unsigned()) {
        const auto number = value->get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(INT64_MAX)) throw Unreadable{};
        return static_cast<std::int64_t>(number);
    }
    if (value->is_number_float()) {
        // A whole number written with a fraction part (3.0) still is one.
        const double number = value->get<double>();
        // The bounds stay inside the signed range, which ends near 9.22e18, because converting a
        // double beyond it is undefined. A value such as 3.5 fails the floor test and throws.
        if (std::isfinite(number) && std::floor(number) == number && number >= -9.2e18 && number <= 9.2e18)
            return static_cast<std::int64_t>(number);
    }
    throw Unreadable{};
}

std::optional<bool> GitHubAnswer::boolean(const Json& parent, const char* key) {
    const Json* value = member(parent, key);
    if (!value) return std::nullopt;
    if (!value->is_boolean()) throw Unreadable{};
    return value->get<bool>();
}

const GitHubAnswer::Json* GitHubAnswer::objectElement(const Json& element) {
    if (element.is_null()) return nullptr;
    if (!element.is_object()) throw Unreadable{};
    return &element;
}

std::optional<platform::Date> GitHubAnswer::date(std::string_view text, bool offsets) {
    // YYYY-MM-DDTHH:MM:SS is 19 characters; then "Z" or an offset.
    if (text.size() < 20 || text[19] == '.') return std::nullopt;
    if (!offsets && text.size() != 20) return std::nullopt;
    // An offset like "+02:00" makes 25 characters and "+0200" makes 24. Only the length and the
    // dot are tested here; digits and zone are left to the date parser.
    if (text.size() != 20 && text.size() != 25 && text.size() != 24) return std::nullopt;
    return platform::Date::fromISO8601(text);
}

std::optional<platform::Url> GitHubAnswer::httpsPage(std::string_view text) {
    auto url = platform::Url::parse(text);
    if (!url || url->scheme() != "https" || !url->host() || url->host()->empty()) return std::nullopt;
    return url;
}

std::string GitHubAnswer::lastPiece(std::string_view text) {
    std::string_view last;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('/', start);
        if (end == std::string_view::npos) end = text.size();
        // Empty pieces leave `last` alone: "owner/name/" gives "name", while "//" has no piece and
        // comes back whole.
        if (end > start) last = text.substr(start, end - start);
        start = end + 1;
    }
    return std::string(last.empty() ? text : last);
}

}  // namespace pellucor::kit
