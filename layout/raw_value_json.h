#pragma once

// JSON form shared by the layout vocabularies: a value is its raw value text,
// and a text that names no case fails the enclosing document.

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace pellucor {

// T offers static std::optional<T> fromRawValue(std::string_view).
template <typename T>
T rawValueFromJson(const nlohmann::json& j, std::string_view typeName) {
    if (!j.is_string()) {
        throw nlohmann::json::type_error::create(302, std::string(typeName) + " must be a string", &j);
    }
    const auto& text = j.get_ref<const std::string&>();
    if (auto value = T::fromRawValue(text)) return *value;
    throw nlohmann::json::other_error::create(501, "unknown " + std::string(typeName) + " \"" + text + "\"", &j);
}

}  // namespace pellucor
