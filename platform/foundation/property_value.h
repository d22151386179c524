#pragma once

// Typed values of the user defaults, and their property-list encoding.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/foundation/date.h"
#include "platform/foundation/result.h"

namespace pellucor::platform {

using Data = std::vector<std::uint8_t>;

class PropertyValue;
using PropertyArray = std::vector<PropertyValue>;
using PropertyDictionary = std::map<std::string, PropertyValue>;

class PropertyValue {
  public:
    enum class Kind { boolean, integer, real, text, data, date, array, dictionary };

    PropertyValue() : storage_(false) {}
    PropertyValue(bool value) : storage_(value) {}
    template <typename I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool>, int> = 0>
    PropertyValue(I value) : storage_(static_cast<std::int64_t>(value)) {}
    PropertyValue(double value) : storage_(value) {}
    PropertyValue(std::string value) : storage_(std::move(value)) {}
    PropertyValue(std::string_view value) : storage_(std::string(value)) {}
    PropertyValue(const char* value) : storage_(std::string(value)) {}
    PropertyValue(Data value) : storage_(std::move(value)) {}
    PropertyValue(Date value) : storage_(value) {}
    PropertyValue(PropertyArray value) : storage_(std::move(value)) {}
    PropertyValue(PropertyDictionary value) : storage_(std::move(value)) {}

    Kind kind() const { return static_cast<Kind>(storage_.index()); }

    // Exact types: null when the value is of another kind.
    const bool* asBool() const { return std::get_if<bool>(&storage_); }
    const std::int64_t* asInteger() const { return std::get_if<std::int64_t>(&storage_); }
    const double* asReal() const { return std::get_if<double>(&storage_); }
    const std::string* asString() const { return std::get_if<std::string>(&storage_); }
    const Data* asData() const { return std::get_if<Data>(&storage_); }
    const Date* asDate() const { return std::get_if<Date>(&storage_); }
    const PropertyArray* asArray() const { return std::get_if<PropertyArray>(&storage_); }
    const PropertyDictionary* asDictionary() const { return std::get_if<PropertyDictionary>(&storage_); }

    // The readings settings rely on. A Boolean is a stored Boolean or a number
    // that is exactly 0 or 1; an integer is a number with an exact integer
    // value; a number is any Boolean, integer or real, as a double.
    std::optional<bool> readBoolean() const;
    std::optional<std::int64_t> readInteger() const;
    std::optional<double> readNumber() const;
    // Every element a string, else none.
    std::optional<std::vector<std::string>> readStrings() const;

    friend bool operator==(const PropertyValue&, const PropertyValue&) = default;

  private:
    std::variant<bool, std::int64_t, double, std::string, Data, Date, PropertyArray, PropertyDictionary> storage_;
};

struct PropertyListError {
    std::string message;
};

// The one entry point over stored or outside bytes: a binary or XML property
// list with a root of any kind, or why it cannot be read. Structural damage
// anywhere fails the whole list.
Result<PropertyValue, PropertyListError> readPropertyList(std::string_view bytes);

// None unless the bytes are a property list whose root is a dictionary.
std::optional<PropertyDictionary> decodePropertyList(std::string_view bytes);

// Binary property list of a dictionary, writing back exactly what was read.
// None, and nothing written, when any value cannot be (text that is not
// UTF-8, nesting or size the reader would refuse).
std::optional<std::string> encodePropertyList(const PropertyDictionary& dictionary);

// Whether a new value may be stored under a key: keys and texts are UTF-8
// without NUL (which other readers would cut), dates lie within 68 years of
// 2001, and the list would be written. Values already in a file are written
// back as they are even when they would not pass.
bool isStorable(std::string_view key, const PropertyValue& value);

}  // namespace pellucor::platform
