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

namespace pellucor {

class RepeatMode {
  public:
    enum class Value : std::uint8_t { cycleSizes, acrossDisplays, acrossAndCycle, off };
    using enum Value;
    static constexpr std::size_t count = 4;

    constexpr RepeatMode(Value value) : value_(value) {}
    constexpr operator Value() const { return value_; }
    constexpr Value value() const { return value_; }
    constexpr int ordinal() const { return static_cast<int>(value_); }

    static const std::array<RepeatMode, count>& allCases();
    static std::optional<RepeatMode> fromRawValue(std::string_view text);
    std::string_view rawValue() const;
    std::string_view id() const { return rawValue(); }
    std::string_view title() const;
    std::string_view detail() const;

    // A repeated press changes the size.
    constexpr bool resizes() const { return value_ == cycleSizes || value_ == acrossAndCycle; }
    // A repeated press may go on to another display.
    constexpr bool traversesDisplays() const { return value_ == acrossDisplays || value_ == acrossAndCycle; }

  private:
    Value value_;
};

std::ostream& operator<<(std::ostream& os, RepeatMode mode);

}  // namespace pellucor

template <>
struct nlohmann::adl_serializer<pellucor::RepeatMode> {
    static pellucor::RepeatMode from_json(const nlohmann::json& j);
    static void to_json(nlohmann::json& j, pellucor::RepeatMode mode);
};

template <>
struct std::hash<pellucor::RepeatMode> {
    std::size_t operator()(pellucor::RepeatMode mode) const noexcept {
        return std::hash<std::string_view>{}(mode.rawValue());
    }
};
