#pragma once

// System-wide hot keys of the simulated Mac: one event handler per
// installation, registrations under a signature and an id, presses delivered
// as hot-key events to every installed handler until one handles it.

#include <cstdint>
#include <optional>

namespace pellucor::platform {

using OSStatus = std::int32_t;
using FourCharCode = std::uint32_t;

constexpr OSStatus noErr = 0;
constexpr OSStatus eventNotHandledErr = -9874;
constexpr OSStatus eventHotKeyExistsErr = -9878;
constexpr OSStatus eventHotKeyInvalidErr = -9879;
constexpr OSStatus paramErr = -50;

constexpr FourCharCode fourCharCode(const char (&code)[5]) {
    return (FourCharCode(std::uint8_t(code[0])) << 24) | (FourCharCode(std::uint8_t(code[1])) << 16) |
           (FourCharCode(std::uint8_t(code[2])) << 8) | FourCharCode(std::uint8_t(code[3]));
}

// Carbon modifier bits.
constexpr std::uint32_t cmdKey = 0x100;
constexpr std::uint32_t shiftKey = 0x200;
constexpr std::uint32_t optionKey = 0x800;
constexpr std::uint32_t controlKey = 0x1000;

struct EventHotKeyID {
    FourCharCode signature = 0;
    std::uint32_t id = 0;
    friend bool operator==(const EventHotKeyID&, const EventHotKeyID&) = default;
};

// A hot-key-pressed event; its direct object may fail to read.
struct HotKeyEvent {
    std::optional<EventHotKeyID> directObject;
};

using HotKeyEventHandler = OSStatus (*)(const HotKeyEvent* event, void* userData);

using EventHandlerRef = std::uint64_t;
using EventHotKeyRef = std::uint64_t;

// Installs a handler for hot-key-pressed events on the application target.
OSStatus installHotKeyEventHandler(HotKeyEventHandler handler, void* userData, EventHandlerRef* outRef);
OSStatus removeHotKeyEventHandler(EventHandlerRef ref);
// Registers a key code with Carbon modifier bits under an identity. Answers
// eventHotKeyExistsErr when another application holds the combination or this
// one has registered it already.
OSStatus registerEventHotKey(std::uint32_t keyCode, std::uint32_t modifiers, EventHotKeyID identity,
                             std::uint32_t options, EventHotKeyRef* outRef);
OSStatus unregisterEventHotKey(EventHotKeyRef ref);

}  // namespace pellucor::platform
