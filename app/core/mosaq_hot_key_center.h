#pragma once

// Global hot keys: one registration per shortcut under the signature 'PMsq',
// the platform's answer kept per target, and presses handed back as the
// target whose keys were pressed.

#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>

#include "layout/key_shortcut.h"
#include "layout/shortcut_target.h"
#include "platform/desktop/hot_key_service.h"

namespace pellucor {

class MosaqHotKeyCenter {
  public:
    static constexpr platform::FourCharCode signature = platform::fourCharCode("PMsq");

    MosaqHotKeyCenter() = default;
    MosaqHotKeyCenter(const MosaqHotKeyCenter&) = delete;
    MosaqHotKeyCenter& operator=(const MosaqHotKeyCenter&) = delete;
    // The handler stays installed for the life of the centre; it is removed
    // here only so that no event reaches a destroyed centre.
    ~MosaqHotKeyCenter();

    std::function<void(const ShortcutTarget&)> onPress;

    // Replaces every registration by the given set.
    void registerShortcuts(const std::unordered_map<ShortcutTarget, KeyShortcut>& shortcuts);
    void unregisterAll();
    // The handler's step: the target registered under `id`, if any, to onPress.
    void dispatch(std::uint32_t id);

    const std::unordered_map<ShortcutTarget, platform::OSStatus>& status() const { return status_; }
    const std::unordered_map<ShortcutTarget, platform::EventHotKeyRef>& refs() const { return refs_; }
    const std::unordered_map<std::uint32_t, ShortcutTarget>& actionsByID() const { return actionsByID_; }
    bool hasHandler() const { return handler_.has_value(); }

    static std::uint32_t carbonModifiers(KeyModifiers modifiers);
    static platform::OSStatus hotKeyEventHandler(const platform::HotKeyEvent* event, void* userData);

  private:
    std::unordered_map<ShortcutTarget, platform::OSStatus> status_;
    std::unordered_map<ShortcutTarget, platform::EventHotKeyRef> refs_;
    std::unordered_map<std::uint32_t, ShortcutTarget> actionsByID_;
    std::optional<platform::EventHandlerRef> handler_;
};

}  // namespace pellucor
