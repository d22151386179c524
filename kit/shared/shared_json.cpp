/*
 * Converts values to the stored JSON text and back, and single JSON values to platform types.
 * Encoding refuses numbers it cannot keep, then escapes slashes in the dumped text. The
 * type-checked readers give none for a value of the wrong type instead of throwing, so each caller
 * picks its own fallback. member() feeds them: an absent key becomes null, which those type checks
 * turn into none.
 */
#include "kit/shared/shared_json.h"

#include "layout/json_integer.h"
#include "layout/stored_json.h"
#include "platform/foundation/base64.h"

#include <cmath>

namespace pellucor::kit {

namespace {

// Must run before dump(), because the library writes NaN and infinity as null and the value would
// be lost without an error. Nested arrays and objects are checked too.
bool allNumbersFinite(const Json& value) {
    if (value.is_number_float()) return std::isfinite(value.get<double>());
    if (value.is_array() || value.is_object()) {
        for (const auto& element : value)
            if (!allNumbersFinite(element)) return false;
    }
    return true;
}

}  // namespace

std::optional<std::string> encodeSharedJson(const Json& value) {
    if (!allNumbersFinite(value)) return std::nullopt;
    std::string text;
    try {
        text = value.dump();
    } catch (const Json::exception&) {
        return std::nullopt;  // text that is not UTF-8
    }
    // Outside strings JSON has no "/", so every one of them is inside a
    // string and is escaped the way the other applications write it.
    std::string out;
    out.reserve(text.size());
    // "a/b" leaves as "a\/b". Going byte by byte works because no multi-byte UTF-8 sequence
    // contains the byte of "/".
    for (const char c : text) {
        if (c == '/') out += '\\';
        out += c;
    }
    return out;
}

std::optional<Json> parseSharedJson(std::string_view text) { return parseStoredJson(text); }

Json dateJson(platform::Date date) { return date.timeIntervalSinceReferenceDate(); }

std::optional<platform::Date> dateFromJson(const Json& value) {
    if (!value.is_number()) return std::nullopt;
    return platform::Date(value.get<double>());
}

std::optional<platform::UUID> uuidFromJson(const Json& value) {
    if (!value.is_string()) return std::nullopt;
    return platform::UUID::fromString(value.get_ref<const std::string&>());
}

Json bytesJson(const std::string& bytes) { return platform::base64Encoded(bytes); }

std::optional<std::string> bytesFromJson(const Json& value) {
    if (!value.is_string()) return std::nullopt;
    return platform::base64Decoded(value.get_ref<const std::string&>());
}

std::optional<std::string> stringFromJson(const Json& value) {
    if (!value.is_string()) return std::nullopt;
    return value.get<std::string>();
}

std::optional<bool> booleanFromJson(const Json& value) {
    if (!value.is_boolean()) return std::nullopt;
    return value.get<bool>();
}

std::optional<std::int64_t> integerFromJson(const Json& value) { return exactInteger<std::int64_t>(value); }

const Json& member(const Json& object, const char* key) {
    // Static because a reference to it is returned. A found member is a reference too, and lasts
    // only as long as the object passed in.
    static const Json null;
    if (!object.is_object()) return null;
    auto found = object.find(key);
    return found == object.end() ? null : *found;
}

}  // namespace pellucor::kit
