#pragma once

// The modifier that, held during a title-bar drag, skips snap areas.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace pellucor {

class SnapSkipKey {
  public:
    enum class Value : std::uint8_t { none, command, option, control, shift };
    using enum Value;
    static constexpr std::size_t count = 5;

    // Event modifier flags the drag snapper tests against.
    static constexpr std::uint64_t shiftFlag = 1ull << 17;
    static constexpr std::uint64_t controlFlag = 1ull << 18;
    static constexpr std::uint64_t optionFlag = 1ull << 19;
    static constexpr std::uint64_t commandFlag = 1ull << 20;

    constexpr SnapSkipKey(Value value) : value_(value) {}
    constexpr operator Value() const { return value_; }
    constexpr Value value() const { return value_; }

    // In the order the settings offer them.
    static const std::array<SnapSkipKey, count>& allCases();
    // Exact, case-sensitive match of the raw value.
    static std::optional<SnapSkipKey> fromRawValue(std::string_view text);
    std::string_view rawValue() const;
    std::string_view id() const { return rawValue(); }

    // True when the key is held in `flags`; `none` never matches.
    bool matches(std::uint64_t flags) const;

  private:
    Value value_;
};

}  // namespace pellucor
