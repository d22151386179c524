/*
 * Defines the choices for a repeated shortcut press and answers whether a choice changes the size
 * and whether it may leave the display. The two answers are independent: acrossAndCycle gives yes
 * to both and off to neither.
 */
#pragma once

// What pressing the same shortcut again does.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "layout/raw_value_enum.h"

namespace pellucor {

enum class RepeatModeCase : std::uint8_t { cycleSizes, acrossDisplays, acrossAndCycle, off };

class RepeatMode : public RawValueEnum<RepeatMode, RepeatModeCase> {
  public:
    using RawValueEnum::RawValueEnum;
    using enum RepeatModeCase;
    // These texts are also the JSON form, so renaming one makes values already saved under it fail
    // to load.
    static constexpr auto rawValues = rawValueTable<RepeatModeCase>({
        {cycleSizes, "cycleSizes"},
        {acrossDisplays, "acrossDisplays"},
        {acrossAndCycle, "acrossAndCycle"},
        {off, "off"},
    });
    // Sizes the table of titles and details, so it grows with the cases.
    static constexpr std::size_t count = rawValues.size();

    std::string_view id() const { return rawValue(); }
    std::string_view title() const;
    std::string_view detail() const;

    // A repeated press changes the size.
    constexpr bool resizes() const { return value() == cycleSizes || value() == acrossAndCycle; }
    // A repeated press may go on to another display.
    constexpr bool traversesDisplays() const { return value() == acrossDisplays || value() == acrossAndCycle; }
};

}  // namespace pellucor

// Specialised so that from_json can return a value: RepeatMode has no default constructor, which
// the library's usual fill-in-place form requires.
template <>
struct nlohmann::adl_serializer<pellucor::RepeatMode> {
    static pellucor::RepeatMode from_json(const nlohmann::json& j);
    static void to_json(nlohmann::json& j, pellucor::RepeatMode mode);
};
