#pragma once

// Every setting of the window manager: read once from the user defaults,
// kept in memory, changed only through the operations below, each of which
// skips an unchanged value and writes the new one through at once. Text is
// checked where it comes in: an operation that returns false refused its
// text (not UTF-8, or a NUL where the store keeps plain text) or could not
// write it, and changed nothing.
//
// A stored value that does not read is never lost to a write: a list keeps
// the elements that did not read and writes them back unchanged, and a value
// that does not read as a whole is set aside under a key of its own (logged)
// when its setting is next written.
//
// The object tells only its observers (`changed`); whoever changes a
// setting then asks the controller to refresh and the engine to apply it.
// Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/core/snap_skip_key.h"
#include "layout/anywhere_gate.h"
#include "layout/key_shortcut.h"
#include "layout/picker_grid.h"
#include "layout/repeat_mode.h"
#include "layout/saved_layout.h"
#include "layout/shortcut_target.h"
#include "layout/snap_area_layout.h"
#include "layout/todo_strip.h"
#include "platform/desktop/login_item_service.h"
#include "platform/foundation/published.h"
#include "platform/foundation/result.h"
#include "platform/foundation/user_defaults.h"

namespace pellucor {

struct LayoutCapture;

class MosaqPreferences {
  public:
    // Which setting changed, as observers hear it.
    enum class Setting {
        isEnabled,
        shortcutOverrides,
        gap,
        repeatMode,
        animates,
        ignoredApps,
        snapAreasOn,
        landscapeAreas,
        portraitAreas,
        skipKey,
        showsLabel,
        todoApp,
        todoOn,
        todoStrip,
        anywhere,
        macTilingHandover,
        welcomeFinished,
        pickerGrid,
        layouts,
    };

    // A target's entry: a shortcut, or none for an explicit "no shortcut".
    using ShortcutOverrides = std::unordered_map<ShortcutTarget, std::optional<KeyShortcut>>;
    // The stored table: the entries that read, and the members that did not
    // (an unknown target, keys that do not read) as they were stored.
    struct StoredShortcuts {
        ShortcutOverrides overrides;
        nlohmann::json unreadable = nlohmann::json::object();
    };

    struct Keys {
        static constexpr std::string_view enabled = "mosaq.enabled";
        static constexpr std::string_view shortcuts = "mosaq.shortcuts";
        static constexpr std::string_view gap = "mosaq.gap";
        static constexpr std::string_view repeatMode = "mosaq.repeatMode";
        static constexpr std::string_view animates = "mosaq.animates";
        static constexpr std::string_view ignoredApps = "mosaq.ignoredApps";
        static constexpr std::string_view snapAreas = "mosaq.snapAreas";
        static constexpr std::string_view landscapeAreas = "mosaq.snapAreas.landscape";
        static constexpr std::string_view portraitAreas = "mosaq.snapAreas.portrait";
        static constexpr std::string_view skipKey = "mosaq.snapAreas.skipKey";
        static constexpr std::string_view showsLabel = "mosaq.preview.label";
        static constexpr std::string_view todoApp = "mosaq.todo.app";
        static constexpr std::string_view todoOn = "mosaq.todo.on";
        static constexpr std::string_view todoStrip = "mosaq.todo.strip";
        static constexpr std::string_view anywhere = "mosaq.anywhere";
        static constexpr std::string_view anywhereModifiers = "mosaq.anywhere.modifiers";
        static constexpr std::string_view macTilingHandover = "mosaq.macTiling.handover";
        static constexpr std::string_view welcomeFinished = "mosaq.welcome.finished";
        static constexpr std::string_view pickerGrid = "mosaq.picker.grid";
        static constexpr std::string_view layouts = "mosaq.layouts";
        static constexpr std::string_view loginItemSetUp = "mosaq.loginItem.setUp";
    };

    // Reads every setting from `defaults`; nothing read is written back.
    explicit MosaqPreferences(platform::UserDefaults defaults,
                              platform::LoginItemService loginItem = platform::LoginItemService::mainApp());
    MosaqPreferences(const MosaqPreferences&) = delete;
    MosaqPreferences& operator=(const MosaqPreferences&) = delete;

    // Over the standard user defaults, created on first use.
    static MosaqPreferences& shared();

    platform::UserDefaults& defaults() { return defaults_; }
    // Every change, once, after the new value is in place.
    platform::Signal<Setting>& changed() { return changed_; }

    bool isEnabled() const { return isEnabled_; }
    const ShortcutOverrides& shortcutOverrides() const { return shortcutOverrides_; }
    double gap() const { return gap_; }
    RepeatMode repeatMode() const { return repeatMode_; }
    bool animates() const { return animates_; }
    const std::vector<std::string>& ignoredApps() const { return ignoredApps_; }
    bool snapAreasOn() const { return snapAreasOn_; }
    const SnapAreaLayout& landscapeAreas() const { return landscapeAreas_; }
    const SnapAreaLayout& portraitAreas() const { return portraitAreas_; }
    SnapSkipKey skipKey() const { return skipKey_; }
    bool showsLabel() const { return showsLabel_; }
    const std::optional<std::string>& todoApp() const { return todoApp_; }
    bool todoOn() const { return todoOn_; }
    const TodoStrip& todoStrip() const { return todoStrip_; }
    const AnywhereSettings& anywhere() const { return anywhere_; }
    bool macTilingHandover() const { return macTilingHandover_; }
    bool welcomeFinished() const { return welcomeFinished_; }
    const PickerGrid& pickerGrid() const { return pickerGrid_; }
    const std::vector<SavedLayout>& layouts() const { return layouts_; }

    void setEnabled(bool enabled);
    bool setIgnored(const std::string& bundleID, bool ignored);
    // Whole points, 0 to 24; a value that is not a number gives 0.
    void setGap(double points);
    void setRepeatMode(RepeatMode mode);
    void setAnimates(bool animates);
    void setSnapAreasOn(bool on);
    void setSnapArea(const SnapAreaChoice& choice, SnapDirectional directional, ScreenOrientation orientation);
    void resetSnapAreas(ScreenOrientation orientation);
    void setSkipKey(SnapSkipKey key);
    void setShowsLabel(bool shows);
    bool setTodoApp(const std::optional<std::string>& bundleID);
    // Stays off while no Todo application is chosen.
    void setTodoOn(bool on);
    void setTodoStrip(TodoStrip::Side side, double width);
    // An empty modifier set is refused.
    void setAnywhere(bool isOn, KeyModifiers modifiers);
    void setMacTilingHandover(bool handover);
    void setPickerGrid(int columns, int rows);
    void markWelcomeFinished();

    // The strip while Todo mode is on with an application chosen.
    std::optional<TodoStrip> activeTodoStrip() const;
    const SnapAreaLayout& snapAreaLayout(ScreenOrientation orientation) const;
    bool isTargetAvailable(const ShortcutTarget& target) const;

    // Registers the main application at login once per user, unless it is
    // already enabled or waits for approval. The flag is set only once that
    // holds, so a failed registration is tried again next time.
    platform::Result<void, platform::LoginItemError> setUpLoginItemOnce();
    // The user's own choice, which the one-time set-up never overrides.
    platform::Result<void, platform::LoginItemError> setOpensAtLogin(bool opens);

    // Shortcuts.
    std::optional<KeyShortcut> shortcut(const ShortcutTarget& target) const;
    std::optional<KeyShortcut> actionShortcut(WindowAction action) const;
    bool usesDefaultShortcut(const ShortcutTarget& target) const;
    std::unordered_map<ShortcutTarget, KeyShortcut> effectiveHotKeys() const;
    // Takes the keys away from whichever target held them first. Assigning
    // to a layout that does not exist changes nothing at all.
    void setShortcut(const std::optional<KeyShortcut>& shortcut, const ShortcutTarget& target);
    void resetShortcuts();
    // The built-in targets, then one per saved layout.
    std::vector<ShortcutTarget> allTargets() const;
    std::optional<ShortcutTarget> shortcutOwner(const KeyShortcut& shortcut, const ShortcutTarget& excluded) const;
    void freeShortcut(const ShortcutTarget& target);
    void saveShortcutOverrides();
    // None when the data is not one JSON object; a missing value is an empty table.
    static std::optional<StoredShortcuts> readShortcutOverrides(const std::optional<platform::Data>& data);

    // Saved layouts.
    std::optional<SavedLayout> layout(std::string_view id) const;
    // Renaming and recapturing also answer false for an id that is not there.
    bool addLayout(SavedLayout layout);
    bool renameLayout(std::string_view id, const std::string& name);
    void setLayoutShortcut(std::string_view id, const std::optional<KeyShortcut>& shortcut);
    void clearLayoutShortcut(std::string_view id);
    bool recaptureLayout(std::string_view id, const LayoutCapture& capture);
    void setRestoresOnConnect(std::string_view id, bool restores);
    void deleteLayout(std::string_view id);
    std::optional<SavedLayout> restoreOnConnectLayout(std::string_view displayID) const;
    bool saveLayouts();

    // The key a stored value that did not read is set aside under.
    static std::string setAsideKey(std::string_view key) { return std::string(key) + ".unreadable"; }

  private:
    void readAll();
    void readShortcuts();
    void readIgnoredApps();
    void readLayouts();
    void notify(Setting setting) { changed_.send(setting); }
    bool writeJson(std::string_view key, const nlohmann::json& value);
    bool writeJsonText(std::string_view key, const std::string& text);
    // Sets or (for none) removes a stored value, setting aside first what
    // did not read there.
    void store(std::string_view key, std::optional<platform::PropertyValue> value);
    void keepUnreadable(std::string_view key, platform::PropertyValue value);
    void setAsideUnreadable(std::string_view key);
    void setBoolean(bool& member, bool value, std::string_view key, Setting setting);
    template <typename Update>
    bool updateLayout(std::string_view id, Update update);
    // Writes `next` as the list; only once it is written does it become the
    // list observers hear of.
    bool storeLayouts(std::vector<SavedLayout> next);
    bool writeLayouts(const std::vector<SavedLayout>& list);
    // The first layout with the id, without a copy.
    const SavedLayout* findLayout(std::string_view id) const;

    platform::UserDefaults defaults_;
    platform::LoginItemService loginItem_;
    platform::Signal<Setting> changed_;

    bool isEnabled_ = true;
    ShortcutOverrides shortcutOverrides_;
    double gap_ = 0;
    RepeatMode repeatMode_ = RepeatMode::cycleSizes;
    bool animates_ = true;
    std::vector<std::string> ignoredApps_;
    bool snapAreasOn_ = true;
    SnapAreaLayout landscapeAreas_;
    SnapAreaLayout portraitAreas_;
    SnapSkipKey skipKey_ = SnapSkipKey::none;
    bool showsLabel_ = true;
    std::optional<std::string> todoApp_;
    bool todoOn_ = false;
    TodoStrip todoStrip_ = TodoStrip::standard;
    AnywhereSettings anywhere_;
    bool macTilingHandover_ = false;
    bool welcomeFinished_ = false;
    PickerGrid pickerGrid_ = PickerGrid::standard();
    std::vector<SavedLayout> layouts_;
    // What did not read, kept as it was so that writing never loses it:
    // layouts as their JSON text, shortcut entries by name, ignored
    // applications as stored; and whole values by key, until set aside.
    std::vector<std::string> unreadableLayouts_;
    nlohmann::json unreadableShortcuts_ = nlohmann::json::object();
    platform::PropertyArray unreadableIgnored_;
    std::map<std::string, platform::PropertyValue, std::less<>> unreadableValues_;
};

}  // namespace pellucor
