#pragma once

// The control that records one target's global shortcut: a key field that
// shows the keys and, clicked, listens to the keyboard until an acceptable
// combination, Delete or Escape; and small Change, Clear and Default buttons.
// While it records, the engine has every global shortcut suspended, the
// router names the target, and a local key monitor swallows every key press
// and modifier change of the application. Every way out of recording gives
// the hot keys back to the engine.

#include <memory>
#include <optional>

#include "app/core/mosaq_controller.h"
#include "app/core/mosaq_preferences.h"
#include "app/settings/mosaq_settings_router.h"
#include "layout/shortcut_target.h"
#include "platform/desktop/local_event_monitor.h"
#include "platform/ui/state.h"
#include "platform/ui/view.h"

namespace pellucor {

struct ShortcutRecorder {
    // Key-down and flags-changed.
    static constexpr platform::EventMask monitorMask = 0x1400;
    static constexpr std::uint16_t deleteKey = 51, forwardDeleteKey = 117, escapeKey = 53;

    // What a key press does while recording.
    enum class KeyOutcome { clear, stop, save, ignore };
    static KeyOutcome outcome(KeyModifiers modifiers, KeyCode key);
    // Control, option, shift and command of an event's flags; the others dropped.
    static KeyModifiers modifiers(unsigned eventFlags);

    ShortcutTarget target;
    std::shared_ptr<MosaqSettingsRouter> router;
    MosaqPreferences* preferences = nullptr;
    std::shared_ptr<MosaqController> controller;
    platform::ui::State<std::optional<platform::LocalEventMonitor::Token>> monitor{std::nullopt};
    platform::ui::State<KeyModifiers> held{KeyModifiers{}};

    bool isRecording() const;
    void start() const;
    void stop() const;
    void toggle() const;
    // Swallows every event while this recorder records; a recorder that
    // another one has replaced drops its monitor and passes the event on.
    std::optional<platform::DesktopEvent> handle(const platform::DesktopEvent& event) const;
    void clear() const;
    void useDefault() const;

    platform::ui::View keyLabel() const;
    platform::ui::View body() const;

  private:
    // Stores the keys, refreshes the controller and tells the engine.
    void save(const std::optional<KeyShortcut>& shortcut) const;
};

}  // namespace pellucor
