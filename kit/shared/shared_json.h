#pragma once

// The JSON form every shared document is written in: compact, keys sorted,
// "/" escaped as "\/", dates as seconds since 2001, bytes as Base64 text and
// identifiers as upper-case UUID text. A value that cannot be written this
// way (a number that is not finite, text that is not UTF-8) fails the write.

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/foundation/date.h"
#include "platform/foundation/uuid.h"

namespace pellucor::kit {

using Json = nlohmann::json;

std::optional<std::string> encodeSharedJson(const Json& value);
// None for text that is not JSON or nests deeper than 64 levels: reading,
// copying and writing a value recurse once per level, and other
// applications' files are outside input.
std::optional<Json> parseSharedJson(std::string_view text);

Json dateJson(platform::Date date);
// A number of seconds since 2001; anything else is none.
std::optional<platform::Date> dateFromJson(const Json& value);
std::optional<platform::UUID> uuidFromJson(const Json& value);
Json bytesJson(const std::string& bytes);
std::optional<std::string> bytesFromJson(const Json& value);
std::optional<std::string> stringFromJson(const Json& value);
std::optional<bool> booleanFromJson(const Json& value);
// A whole number in range (3.0 counts, 3.5 does not).
std::optional<std::int64_t> integerFromJson(const Json& value);

// The member `key` of an object, or null when absent (or not an object).
const Json& member(const Json& object, const char* key);

}  // namespace pellucor::kit
