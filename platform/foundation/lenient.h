#pragma once

// Lenient reading: an element that fails to decode becomes an absent element,
// so one bad element never makes a whole document unreadable. A list member
// that is missing or not a list reads as empty; the elements that decode keep
// their order and the others are dropped without a trace.

#include <exception>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

namespace pellucor::platform {

template <typename T>
struct Lenient {
    std::optional<T> value;

    // `decode` returns std::optional<T>; an exception counts as absent too.
    template <typename Decode>
    static Lenient decode(const nlohmann::json& element, Decode&& decode) {
        try {
            return {decode(element)};
        } catch (const std::exception&) {
            return {};
        }
    }
};

template <typename T, typename Decode>
std::vector<T> lenientList(const nlohmann::json& list, Decode&& decode) {
    std::vector<T> kept;
    if (!list.is_array()) return kept;
    for (const auto& element : list) {
        if (auto slot = Lenient<T>::decode(element, decode); slot.value) kept.push_back(std::move(*slot.value));
    }
    return kept;
}

}  // namespace pellucor::platform
