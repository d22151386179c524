#pragma once

// Strict reading of gh's JSON answers, as the GitHub readers share it: a
// member that is missing or null is absent, a member of the wrong JSON type
// makes the whole answer unreadable (`GitHubAnswer::Unreadable` is thrown and
// caught by the reader), and keys we do not know are ignored. Answers are
// refused unparsed when they nest deeper than any answer of GitHub's does.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/calendar/url.h"
#include "platform/foundation/date.h"

namespace pellucor::kit {

struct GitHubAnswer {
    GitHubAnswer() = delete;
    using Json = nlohmann::json;

    struct Unreadable {};

    // None when the bytes are not JSON or nest too deep.
    static std::optional<Json> parse(std::string_view bytes);

    // The member as an object, list, text…; null when missing or null.
    static const Json* object(const Json& parent, const char* key);
    static const Json* list(const Json& parent, const char* key);
    static std::optional<std::string> text(const Json& parent, const char* key);
    static std::optional<std::int64_t> integer(const Json& parent, const char* key);
    static std::optional<bool> boolean(const Json& parent, const char* key);
    // An element of a list as an object; null for a null element.
    static const Json* objectElement(const Json& element);
    static void requireObject(const Json& value);

    // "2026-05-01T10:00:00Z", or with an offset when `offsets`; never with
    // fractional seconds. None for anything else.
    static std::optional<platform::Date> date(std::string_view text, bool offsets);

    // The address when it is an https page with a host ("https:/x" is
    // none), as written.
    static std::optional<platform::Url> httpsPage(std::string_view text);

    // The last non-empty piece of "owner/name" split at "/"; the whole text
    // when there is none.
    static std::string lastPiece(std::string_view text);
};

}  // namespace pellucor::kit
