#pragma once

// The five steps of the welcome flow, in order, each with the marker name a
// relaunch remembers it under.

#include <array>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>

namespace pellucor {

class MosaqWelcomeStep {
  public:
    enum Value : std::uint8_t { hello = 1, access = 2, shortcuts = 3, macTiling = 4, tryIt = 5 };

    constexpr MosaqWelcomeStep(Value value) : value_(value) {}
    constexpr operator Value() const { return value_; }
    constexpr int rawValue() const { return value_; }

    static constexpr std::array<MosaqWelcomeStep, 5> allCases() { return {hello, access, shortcuts, macTiling, tryIt}; }

    constexpr std::string_view markerName() const {
        for (const auto& row : markers)
            if (row.step == value_) return row.marker;
        return {};
    }

    // The first step whose marker name, or raw value in decimal, is the text.
    static std::optional<MosaqWelcomeStep> fromMarker(std::string_view text) {
        for (MosaqWelcomeStep step : allCases()) {
            int raw = 0;
            const auto parsed = std::from_chars(text.data(), text.data() + text.size(), raw);
            const bool isRaw = parsed.ec == std::errc() && parsed.ptr == text.data() + text.size() && !text.empty() &&
                               text.front() != '+' && raw == step.rawValue();
            if (step.markerName() == text || isRaw) return step;
        }
        return std::nullopt;
    }

  private:
    struct Marker {
        Value step;
        std::string_view marker;
    };
    static constexpr Marker markers[] = {
        {hello, "hello"}, {access, "access"}, {shortcuts, "shortcuts"}, {macTiling, "mactiling"}, {tryIt, "try"}};

    Value value_;
};

}  // namespace pellucor
