/*
 * Reads typed values with some leeway between kinds, and moves property lists between bytes and
 * values. Reading picks the binary or XML reader by the leading bytes, while writing is always
 * binary. The check for new values joins text and date rules, applied at every depth, with a trial
 * run of the same encoder that writes the list.
 */
#include "platform/foundation/property_value.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/foundation/binary_property_list_reader.h"
#include "platform/foundation/binary_property_list_writer.h"
#include "platform/foundation/utf8.h"
#include "platform/foundation/xml_property_list_reader.h"

namespace pellucor::platform {

std::optional<bool> PropertyValue::readBoolean() const {
    if (auto b = asBool()) return *b;
    // Integer 1 reads as true, while 2 matches neither branch and gives none, as does any text.
    if (auto i = asInteger()) {
        if (*i == 0 || *i == 1) return *i == 1;
    }
    if (auto r = asReal()) {
        if (*r == 0.0 || *r == 1.0) return *r == 1.0;
    }
    return std::nullopt;
}

std::optional<std::int64_t> PropertyValue::readInteger() const {
    if (auto i = asInteger()) return *i;
    if (auto r = asReal()) {
        // 2^63 itself is not representable as int64, hence the strict bound.
        constexpr double limit = 9223372036854775808.0;
        // The checks come before the cast because converting a double outside the int64 range is
        // undefined. 3.0 gives 3; 3.5, NaN and infinities give none.
        if (std::isfinite(*r) && std::trunc(*r) == *r && *r >= -limit && *r < limit) {
            return static_cast<std::int64_t>(*r);
        }
    }
    return std::nullopt;
}

std::optional<double> PropertyValue::readNumber() const {
    if (auto b = asBool()) return *b ? 1.0 : 0.0;
    // Integers beyond 2^53 may be rounded: 9007199254740993 becomes 9007199254740992.
    if (auto i = asInteger()) return static_cast<double>(*i);
    if (auto r = asReal()) return *r;
    return std::nullopt;
}

std::optional<std::vector<std::string>> PropertyValue::readStrings() const {
    auto array = asArray();
    if (!array) return std::nullopt;
    std::vector<std::string> strings;
    strings.reserve(array->size());
    for (const auto& element : *array) {
        auto text = element.asString();
        // One element of another kind discards the strings gathered so far; an empty array still
        // gives an empty list, not none.
        if (!text) return std::nullopt;
        strings.push_back(*text);
    }
    return strings;
}

namespace {

// Texts and keys a caller may store: the format would keep a NUL, but other
// readers of the file stop there.
bool isStorableText(std::string_view text) {
    return text.find('\0') == std::string_view::npos && isWellFormedUtf8(text);
}

// Dates whose whole seconds fit 32 bits, as other readers of the file expect.
bool isStorableDate(Date date) {
    // Rounds down, not toward zero, so -2147483648.5 becomes -2147483649 and is refused, while
    // 2147483647.5 passes.
    double seconds = std::floor(date.timeIntervalSinceReferenceDate());
    return std::isfinite(seconds) && seconds >= std::numeric_limits<std::int32_t>::min() &&
           seconds <= std::numeric_limits<std::int32_t>::max();
}

bool isStorableValue(const PropertyValue& value) {
    switch (value.kind()) {
        case PropertyValue::Kind::text:
            return isStorableText(*value.asString());
        case PropertyValue::Kind::date:
            return isStorableDate(*value.asDate());
        case PropertyValue::Kind::array:
            return std::all_of(value.asArray()->begin(), value.asArray()->end(), isStorableValue);
        case PropertyValue::Kind::dictionary:
            return std::all_of(value.asDictionary()->begin(), value.asDictionary()->end(), [](const auto& entry) {
                return isStorableText(entry.first) && isStorableValue(entry.second);
            });
        default:
            return true;
    }
}

}  // namespace

Result<PropertyValue, PropertyListError> readPropertyList(std::string_view bytes) {
    // Input shorter than six bytes, even empty, fails this match without an error and goes on to
    // the XML reader.
    if (bytes.substr(0, 6) == "bplist") return readBinaryPropertyList(bytes);
    if (bytes.size() > std::numeric_limits<std::uint32_t>::max()) return fail(PropertyListError{"too large"});
    return readXmlPropertyList(bytes);
}

std::optional<PropertyDictionary> decodePropertyList(std::string_view bytes) {
    auto root = readPropertyList(bytes);
    // An unreadable list and a root of another kind both end as none; the reader's message is
    // dropped here.
    if (!root || !root->asDictionary()) return std::nullopt;
    return std::move(*root->asDictionary());
}

std::optional<std::string> encodePropertyList(const PropertyDictionary& dictionary) {
    auto bytes = writeBinaryPropertyList(dictionary);
    if (!bytes) return std::nullopt;
    return std::move(*bytes);
}

bool isStorable(std::string_view key, const PropertyValue& value) {
    // The trial encoding runs last, only for keys and values that passed the other checks; its
    // bytes are discarded, as only the writer's acceptance counts.
    return isStorableText(key) && isStorableValue(value) && encodePropertyList({{std::string(key), value}});
}

}  // namespace pellucor::platform
