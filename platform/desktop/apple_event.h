#pragma once

// The Apple event the application is handling at this moment, as the shared
// event manager offers it: an event class, an identifier and parameters of
// enumerated four-character codes. The simulated desktop sets it around a
// launch.

#include <cstdint>
#include <map>
#include <optional>
#include <string_view>

namespace pellucor::platform {

// A four-character code read as a 32-bit big-endian number.
constexpr std::uint32_t fourCharCode(std::string_view code) {
    std::uint32_t value = 0;
    for (std::size_t index = 0; index < 4; ++index)
        value = (value << 8) | static_cast<unsigned char>(index < code.size() ? code[index] : ' ');
    return value;
}

struct AppleEventDescriptor {
    std::uint32_t eventClass = 0;
    std::uint32_t eventID = 0;
    // Keyword to enumerated code value.
    std::map<std::uint32_t, std::uint32_t> parameters;

    std::optional<std::uint32_t> enumCodeParameter(std::uint32_t keyword) const {
        auto found = parameters.find(keyword);
        if (found == parameters.end()) return std::nullopt;
        return found->second;
    }
};

struct AppleEventManager {
    AppleEventManager() = delete;
    static std::optional<AppleEventDescriptor> currentEvent();
    static void setCurrentEvent(std::optional<AppleEventDescriptor> event);
};

}  // namespace pellucor::platform
