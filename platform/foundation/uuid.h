#pragma once

// A 128-bit universally unique identifier. Text is the upper-case
// 8-4-4-4-12 form; reading accepts either case.

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace pellucor::platform {

class UUID {
  public:
    using Bytes = std::array<uint8_t, 16>;

    // The nil identifier (all zero).
    constexpr UUID() = default;
    constexpr explicit UUID(const Bytes& bytes) : bytes_(bytes) {}

    // A random (version 4) identifier.
    static UUID random();
    static std::optional<UUID> fromString(std::string_view text);

    std::string uuidString() const;
    const Bytes& bytes() const { return bytes_; }

    friend bool operator==(const UUID&, const UUID&) = default;
    friend auto operator<=>(const UUID&, const UUID&) = default;

  private:
    Bytes bytes_{};
};

}  // namespace pellucor::platform

template <>
struct std::hash<pellucor::platform::UUID> {
    size_t operator()(const pellucor::platform::UUID& id) const noexcept {
        size_t h = 1469598103934665603ull;
        for (const uint8_t b : id.bytes())
            h = (h ^ b) * 1099511628211ull;
        return h;
    }
};
