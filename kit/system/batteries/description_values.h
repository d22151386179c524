#pragma once

// Reading one value of a power-source or registry description by key, as
// the kind asked for: a value of another kind counts as absent.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/property_value.h"

namespace pellucor::kit {

inline const platform::PropertyValue* valueAt(const platform::PropertyDictionary& description, const char* key) {
    auto found = description.find(key);
    return found == description.end() ? nullptr : &found->second;
}

inline const std::string* textAt(const platform::PropertyDictionary& description, const char* key) {
    auto* value = valueAt(description, key);
    return value ? value->asString() : nullptr;
}

inline std::optional<std::int64_t> integerAt(const platform::PropertyDictionary& description, const char* key) {
    auto* value = valueAt(description, key);
    if (!value || !value->asInteger()) return std::nullopt;
    return *value->asInteger();
}

inline std::optional<bool> booleanAt(const platform::PropertyDictionary& description, const char* key) {
    auto* value = valueAt(description, key);
    if (!value || !value->asBool()) return std::nullopt;
    return *value->asBool();
}

}  // namespace pellucor::kit
