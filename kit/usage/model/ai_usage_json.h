#pragma once

// Numbers and dates from decoded JSON values, ISO 8601 time stamps (a fast
// byte-level path for the common UTC form, the general parser otherwise) and
// the civil-date arithmetic behind them. Pure; any thread.

#include <cstdint>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/foundation/date.h"

namespace pellucor::kit::AIUsageJSON {

// A JSON number, or a text that is wholly a plain decimal number (no white
// space, no hexadecimal, infinity or not-a-number forms). true and false are
// not numbers.
std::optional<double> number(const nlohmann::json* value);
// A number or numeric text as seconds since 1970, or an ISO 8601 text.
std::optional<platform::Date> date(const nlohmann::json* value);
// Internet date-time, with or without a fraction, "Z" or a numeric offset.
std::optional<platform::Date> isoDate(std::string_view text);
// Seconds since 1970 of YYYY-MM-DDTHH:MM:SS[.fraction]Z, other forms through
// `isoDate`.
std::optional<double> fastISODate(std::string_view bytes);
std::int64_t daysFromCivil(std::int64_t year, std::int64_t month, std::int64_t day);
// The whole text as a plain decimal number.
std::optional<double> decimal(std::string_view text);
// The member of an object, or null when `value` is no object or lacks it.
const nlohmann::json* member(const nlohmann::json& value, std::string_view key);

}  // namespace pellucor::kit::AIUsageJSON

namespace pellucor::kit {

// A well-mixed 64-bit hash of bytes with a seed chosen once per process; keys
// made from it are compared within one run and never stored.
std::uint64_t aiUsageHash(std::string_view bytes, std::uint64_t salt = 0);
// Two byte strings hashed so that no other split of the same bytes gives the
// same key ("ab" + "c" and "a" + "bc" differ).
std::uint64_t aiUsageHashPair(std::string_view first, std::optional<std::string_view> second);

}  // namespace pellucor::kit
