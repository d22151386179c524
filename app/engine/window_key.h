#pragma once

// The identity of one window throughout the window engine: its owner's
// process identifier and the window server's number.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "layout/hash_mix.h"

namespace pellucor {

struct WindowKey {
    std::int32_t pid = 0;
    std::uint32_t windowID = 0;

    // The window number alone.
    std::string text() const { return std::to_string(windowID); }
    friend bool operator==(const WindowKey&, const WindowKey&) = default;
};

}  // namespace pellucor

template <>
struct std::hash<pellucor::WindowKey> {
    std::size_t operator()(const pellucor::WindowKey& key) const noexcept;
};
