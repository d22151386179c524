#pragma once

// Readers shared by the time documents' lenient decoders.

#include <optional>
#include <string>
#include <vector>

#include "kit/shared/shared_json.h"
#include "platform/foundation/lenient.h"

namespace pellucor::kit {

// Any JSON number as a double; Booleans and texts are none.
std::optional<double> numberFromJson(const Json& value);
// An array of texts; anything else, or one element of another type, is none.
std::optional<std::vector<std::string>> textListFromJson(const Json& value);

// The JSON array of records that each write themselves.
template <typename Record>
Json recordsJson(const std::vector<Record>& records) {
    Json list = Json::array();
    for (const auto& record : records)
        list.push_back(record.toJson());
    return list;
}

}  // namespace pellucor::kit
