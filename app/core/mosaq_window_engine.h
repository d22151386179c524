#pragma once

// What the controller drives: an engine that moves windows (or, for the stub,
// only says what it would do), the value types that travel to it, and the
// report it gives back.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/mosaq_display.h"
#include "layout/raw_value_enum.h"
#include "layout/saved_layout.h"
#include "layout/shortcut_target.h"
#include "layout/snap_screen.h"
#include "layout/window_action.h"

namespace pellucor {

class MosaqPreferences;

enum class MosaqPauseCase : std::uint8_t { off, noAccessibility, locked };

// Why the engine holds still, if it does.
class MosaqPause : public RawValueEnum<MosaqPause, MosaqPauseCase> {
  public:
    using RawValueEnum::RawValueEnum;
    using enum MosaqPauseCase;
    static constexpr auto rawValues =
        rawValueTable<MosaqPauseCase>({{off, "off"}, {noAccessibility, "noAccessibility"}, {locked, "locked"}});
};

enum class MosaqPreferenceChangeCase : std::uint8_t {
    shortcuts,
    behaviour,
    snapAreas,
    ignoredApps,
    todo,
    anywhere,
    sizePicker,
    layouts,
    all
};

// Which group of settings changed; its text form is the case name.
class MosaqPreferenceChange : public RawValueEnum<MosaqPreferenceChange, MosaqPreferenceChangeCase> {
  public:
    using RawValueEnum::RawValueEnum;
    using enum MosaqPreferenceChangeCase;
    static constexpr auto rawValues = rawValueTable<MosaqPreferenceChangeCase>({
        {shortcuts, "shortcuts"},
        {behaviour, "behaviour"},
        {snapAreas, "snapAreas"},
        {ignoredApps, "ignoredApps"},
        {todo, "todo"},
        {anywhere, "anywhere"},
        {sizePicker, "sizePicker"},
        {layouts, "layouts"},
        {all, "all"},
    });
};
constexpr std::string_view caseName(MosaqPreferenceChange change) { return change.rawValue(); }

struct MosaqEngineReport {
    bool shortcutsRegistered = false;
    std::vector<ShortcutTarget> shortcutsTaken;
    bool snapAreasWatching = false;
    bool anywhereListening = false;
    std::optional<std::string> todoScreen;
    std::map<std::string, VeskStrip> veskStrips;
    std::optional<WindowAction> lastAction;
    std::optional<std::string> lastActionApp;

    friend bool operator==(const MosaqEngineReport&, const MosaqEngineReport&) = default;
};

struct LayoutCapture {
    LayoutDisplay display;
    std::vector<LayoutWindow> windows;
    // Bundle identifiers of applications whose window list could not be
    // read: a layout saved again keeps their windows from before.
    std::vector<std::string> unanswered;
};

class MosaqWindowEngine {
  public:
    virtual ~MosaqWindowEngine() = default;

    virtual void setOnReportChange(std::function<void()> callback) = 0;
    virtual const MosaqEngineReport& report() const = 0;
    virtual void start(const std::vector<MosaqDisplay>& displays, MosaqPreferences& preferences) = 0;
    virtual void stop() = 0;
    virtual void setActive(bool active, std::optional<MosaqPause> pause) = 0;
    virtual void preferencesChanged(MosaqPreferenceChange change, MosaqPreferences& preferences) = 0;
    virtual void displaysChanged(const std::vector<MosaqDisplay>& displays) = 0;
    virtual void perform(WindowAction action) = 0;
    virtual void todoCommand(TodoCommand command) = 0;
    virtual void openSizePicker() = 0;
    virtual void captureLayout(std::optional<std::string> displayUUID,
                               std::function<void(std::optional<LayoutCapture>)> completion) = 0;
    virtual void restoreLayout(const SavedLayout& layout, std::optional<std::string> displayUUID,
                               const std::string& reason) = 0;
    virtual void suspendShortcuts(bool suspended) = 0;
    virtual void remakeEventTap() = 0;
    virtual void setShortcutFilter(std::function<bool(const ShortcutTarget&)> filter) = 0;
    virtual void setOnToggleTodo(std::function<void()> callback) = 0;

    // The engine's log, oldest line first, and a line added to it (the
    // lifecycle's events go there too).
    virtual const std::deque<std::string>& log() const = 0;
    virtual void appendLog(const std::string& text) = 0;
    // The screens the engine places windows on, with the strips it keeps
    // clear, in display order.
    virtual std::vector<SnapScreen> snapScreens() = 0;
};

}  // namespace pellucor
