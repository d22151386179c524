#pragma once

// The modifier that, held during a title-bar drag, skips snap areas.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "layout/raw_value_enum.h"

namespace pellucor {

enum class SnapSkipKeyCase : std::uint8_t { none, command, option, control, shift };

// Its cases in the order the settings offer them; `fromRawValue` is an exact,
// case-sensitive match.
class SnapSkipKey : public RawValueEnum<SnapSkipKey, SnapSkipKeyCase> {
  public:
    using RawValueEnum::RawValueEnum;
    using enum SnapSkipKeyCase;
    static constexpr auto rawValues = rawValueTable<SnapSkipKeyCase>({
        {none, "none"},
        {command, "command"},
        {option, "option"},
        {control, "control"},
        {shift, "shift"},
    });
    static constexpr std::size_t count = rawValues.size();

    // Event modifier flags the drag snapper tests against.
    static constexpr std::uint64_t shiftFlag = 1ull << 17;
    static constexpr std::uint64_t controlFlag = 1ull << 18;
    static constexpr std::uint64_t optionFlag = 1ull << 19;
    static constexpr std::uint64_t commandFlag = 1ull << 20;

    std::string_view id() const { return rawValue(); }

    // The flag each case stands for, in case order; `none` has none.
    static constexpr std::array<std::uint64_t, count> modifierFlags = {0, commandFlag, optionFlag, controlFlag,
                                                                       shiftFlag};

    // True when the key is held in `flags`; `none` never matches.
    constexpr bool matches(std::uint64_t flags) const {
        return (flags & modifierFlags[static_cast<std::size_t>(ordinal())]) != 0;
    }
};

}  // namespace pellucor
