/*
 * Turns a stored strip setting into a width in points and moves it to and from JSON. The
 * serializers throw on a bad document, and fromJson wraps them for callers that want an empty
 * result instead. Equality and hashing rest on the same two fields.
 */
#include "layout/todo_strip.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "layout/hash_mix.h"
#include "layout/raw_value_json.h"
#include "layout/stored_json.h"

namespace pellucor {
namespace {

// Indexed by ordinal.
constexpr std::array<std::string_view, TodoStrip::Side::count> kSideTitles{"Left", "Right"};

}  // namespace

// The titles must stay in the order of SideCase, since the ordinal picks the entry.
std::string_view TodoStrip::Side::title() const { return kSideTitles[ordinal()]; }

double TodoStrip::points(double visibleWidth) const {
    // On a 1440-wide frame, 0.25 gives 360 and 400 stays 400. A width of exactly 1 means the full
    // frame, not one point.
    const double raw = (width > 0 && width <= 1) ? width * visibleWidth : width;
    double whole = std::round(raw);
    // A width that is not a number (a damaged stored value) takes no room.
    if (std::isnan(whole) || whole <= 0) whole = 0;
    // The half is rounded down to keep whole points: a 701-wide frame limits 400 to 350.
    return std::min(whole, std::floor(visibleWidth * 0.5));
}

std::optional<TodoStrip> TodoStrip::fromJson(const nlohmann::json& j) { return readJson<TodoStrip>(j); }

}  // namespace pellucor

pellucor::TodoStrip::Side nlohmann::adl_serializer<pellucor::TodoStrip::Side>::from_json(const nlohmann::json& j) {
    return pellucor::rawValueFromJson<pellucor::TodoStrip::Side>(j, "Todo strip side");
}

void nlohmann::adl_serializer<pellucor::TodoStrip::Side>::to_json(nlohmann::json& j, pellucor::TodoStrip::Side side) {
    j = std::string(side.rawValue());
}

pellucor::TodoStrip nlohmann::adl_serializer<pellucor::TodoStrip>::from_json(const nlohmann::json& j) {
    // Throws when the key is missing, so no default width is filled in.
    const auto& width = j.at("width");
    if (!width.is_number()) throw nlohmann::json::type_error::create(302, "Todo strip width must be a number", &width);
    return pellucor::TodoStrip{j.at("side").get<pellucor::TodoStrip::Side>(), width.get<double>()};
}

void nlohmann::adl_serializer<pellucor::TodoStrip>::to_json(nlohmann::json& j, const pellucor::TodoStrip& strip) {
    j = nlohmann::json{{"side", strip.side}, {"width", strip.width}};
}

std::size_t std::hash<pellucor::TodoStrip>::operator()(const pellucor::TodoStrip& strip) const noexcept {
    // Mixes the fields that operator== compares, so equal strips hash alike.
    std::size_t seed = std::hash<std::string_view>{}(strip.side.rawValue());
    pellucor::hashMix(seed, std::hash<double>{}(strip.width));
    return seed;
}
