#pragma once

// The six AI coding tools whose usage the kit reads, and how close a limit is
// to running out. Plain values.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace pellucor::kit {

class AIUsageTool {
  public:
    enum Value : std::uint8_t { claude, codex, gemini, opencode, copilot, droid };

    constexpr AIUsageTool(Value value) : value_(value) {}

    constexpr Value value() const { return value_; }
    // Display order: claude, codex, gemini, opencode, copilot, droid.
    static std::span<const AIUsageTool> allCases();
    // The tools that only have token counts: gemini, opencode, copilot, droid.
    static std::span<const AIUsageTool> tokenTools();
    // Exactly the six raw values, letter case included.
    static std::optional<AIUsageTool> fromRawValue(std::string_view text);

    std::string_view rawValue() const;
    std::string_view id() const { return rawValue(); }
    std::string_view title() const;
    std::string_view shortTitle() const;
    std::string_view symbol() const;
    // Claude and Codex: their account limits are read.
    bool hasLimits() const { return value_ == claude || value_ == codex; }

    friend constexpr bool operator==(AIUsageTool, AIUsageTool) = default;
    // By case, for ordered containers; lists shown sorted use the raw value.
    friend constexpr bool operator<(AIUsageTool a, AIUsageTool b) { return a.value_ < b.value_; }

  private:
    Value value_;
};

class AIUsageLevel {
  public:
    enum Value : std::uint8_t { plenty = 0, low = 1, nearlyGone = 2 };

    constexpr AIUsageLevel(Value value) : value_(value) {}
    // The percentage rounded half away from zero: below 70 plenty, below 90
    // low, else nearly gone.
    explicit AIUsageLevel(double used);

    static std::optional<AIUsageLevel> fromRawValue(int raw);
    constexpr int rawValue() const { return value_; }
    constexpr Value value() const { return value_; }
    std::string_view caseName() const;

    friend constexpr bool operator==(AIUsageLevel, AIUsageLevel) = default;
    friend constexpr auto operator<=>(AIUsageLevel a, AIUsageLevel b) { return a.value_ <=> b.value_; }

  private:
    Value value_;
};

}  // namespace pellucor::kit
