/*
 * Writes a rectangle as two pairs of numbers and reads it back, checking the outer array first and
 * then each pair before any number is extracted. A wrong shape at either level throws the JSON
 * library's type error.
 */
#include "layout/rect_json.h"

#include <nlohmann/json.hpp>

namespace pellucor {

namespace {

using nlohmann::json;

const json& pairOfNumbers(const json& j) {
    // The length is tested before indexing, which has no bounds check on a const array.
    if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number())
        throw json::type_error::create(302, "a rectangle part must be an array of two numbers", &j);
    return j;
}

}  // namespace

json rectToJson(const Rect& rect) {
    return json::array({json::array({rect.origin.x, rect.origin.y}), json::array({rect.size.width, rect.size.height})});
}

Rect rectFromJson(const json& j) {
    if (!j.is_array() || j.size() != 2)
        throw json::type_error::create(302, "a rectangle must be an array of origin and size", &j);
    const json& origin = pairOfNumbers(j[0]);
    const json& size = pairOfNumbers(j[1]);
    return Rect(origin[0].get<double>(), origin[1].get<double>(), size[0].get<double>(), size[1].get<double>());
}

}  // namespace pellucor
