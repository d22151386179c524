/*
 * Checks the JSON type before each conversion, so a value of the wrong type gives an empty
 * optional instead of an exception.
 */
#include "kit/timers/time_json.h"

#include <algorithm>

namespace pellucor::kit {

std::optional<double> numberFromJson(const Json& value) {
    if (!value.is_number()) return std::nullopt;
    return value.get<double>();
}

std::optional<std::vector<std::string>> textListFromJson(const Json& value) {
    // An empty array passes the check and gives an empty list, not none.
    if (!value.is_array() || !std::all_of(value.begin(), value.end(), [](const Json& e) { return e.is_string(); }))
        return std::nullopt;
    return value.get<std::vector<std::string>>();
}

}  // namespace pellucor::kit
