/*
 * Gives each sub-action its title and shared edges from one constant table, and carries the value
 * to and from JSON as its raw text. Both lookups go by ordinal alone, so the rows must stand in
 * the order of the enum; a row out of place compiles and gives wrong answers.
 */
#include "layout/sub_action.h"

#include <ostream>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "layout/raw_value_json.h"

namespace pellucor {
namespace {

// One bit each, so they combine with |: L | R is 3. The sum is handed to GapEdges as a plain
// number, so the bits must agree with that type's own.
constexpr std::int64_t L = 1, R = 2, T = 4, B = 8;

// The title views a string literal, which lives as long as the program, so title() can hand it out
// without copying.
struct SubInfo {
    std::string_view title;
    std::int64_t shared;
};

// Indexed by ordinal.
constexpr std::array<SubInfo, SubAction::count> kSubs{{
    {"Left third", R},
    {"Centre third", L | R},
    {"Right third", L},
    {"Left two-thirds", R},
    {"Right two-thirds", L},
    {"Top third", B},
    {"Centre third", T | B},
    {"Bottom third", T},
    {"Top two-thirds", B},
    {"Bottom two-thirds", T},
    {"Left fourth", R},
    {"Second fourth", L | R},
    {"Third fourth", L | R},
    {"Right fourth", L},
    {"Top fourth", B},
    {"Second fourth", T | B},
    {"Third fourth", T | B},
    {"Bottom fourth", T},
    {"Right three-fourths", L},
    {"Bottom three-fourths", T},
    {"Left three-fourths", R},
    {"Top three-fourths", B},
    {"Centre three-fourths", L | R},
    {"Centre three-fourths", T | B},
    {"Centre half", L | R},
    {"Centre half", T | B},
    {"Top left sixth", R | B},
    {"Top centre sixth", L | R | B},
    {"Top right sixth", L | B},
    {"Bottom left sixth", R | T},
    {"Bottom centre sixth", L | R | T},
    {"Bottom right sixth", L | T},
    {"Top left sixth", R | B},
    {"Top right sixth", L | B},
    {"Middle left sixth", R | T | B},
    {"Middle right sixth", L | T | B},
    {"Bottom left sixth", R | T},
    {"Bottom right sixth", L | T},
    {"Top left two-sixths", R | B},
    {"Top left two-sixths", R | B},
    {"Top right two-sixths", L | B},
    {"Top right two-sixths", L | B},
    {"Bottom left two-sixths", R | T},
    {"Bottom left two-sixths", R | T},
    {"Bottom right two-sixths", L | T},
    {"Bottom right two-sixths", L | T},
}};

}  // namespace

// The index is not checked here; it relies on the ordinal staying below SubAction::count.
std::string_view SubAction::title() const { return kSubs[ordinal()].title; }
GapEdges SubAction::gapSharedEdges() const { return GapEdges(kSubs[ordinal()].shared); }

}  // namespace pellucor

pellucor::SubAction nlohmann::adl_serializer<pellucor::SubAction>::from_json(const nlohmann::json& j) {
    return pellucor::rawValueFromJson<pellucor::SubAction>(j, "sub-action");
}

void nlohmann::adl_serializer<pellucor::SubAction>::to_json(nlohmann::json& j, pellucor::SubAction sub) {
    // Copied into a string that the JSON value then owns.
    j = std::string(sub.rawValue());
}
