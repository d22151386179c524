/*
 * Loads the window manager's settings into memory at construction, answers the getters from there
 * and writes changes through to the user defaults. A typical setter normalises or checks its
 * input, returns early when nothing would change, updates the member, writes the key and only then
 * notifies. Stored content that does not read leaves the built-in default in force. Such content
 * from the ignored applications is held in memory, and store() moves a whole unreadable value to a
 * key of its own before it overwrites the original. Registration as a login item goes to a
 * separate service, with a stored flag that limits the automatic attempt.
 */
#include "app/core/mosaq_preferences.h"

#include <algorithm>
#include <cmath>

#include "layout/stored_json.h"
#include "layout/unicode_text.h"
#include "platform/foundation/logger.h"

namespace pellucor {

namespace {

using platform::PropertyValue;

// A missing value gives none, which the readers below take as "keep the default".
std::optional<nlohmann::json> parseJson(const std::optional<platform::Data>& data) {
    if (!data) return std::nullopt;
    return parseStoredJson(*data);
}

// The store's plain text ends at a NUL, and holds only UTF-8.
bool isStorableText(std::string_view text) {
    return text.find('\0') == std::string_view::npos && isWellFormedUtf8(text);
}

const platform::Logger& preferencesLog() {
    static const platform::Logger logger("app.ostermere.mosaq", "preferences");
    return logger;
}

// A non-empty set of the four modifier keys: no drag could hold any other bit.
bool isKnownModifierSet(KeyModifiers modifiers) {
    const auto known = (KeyModifiers::control | KeyModifiers::option | KeyModifiers::shift | KeyModifiers::command);
    // Zero would pass the mask test, so it is refused separately. Control together with a bit
    // outside the four leaves a remainder after masking and is refused as a whole, not trimmed to
    // control.
    return modifiers.rawValue() != 0 && (modifiers.rawValue() & ~known.rawValue()) == 0;
}

// An ignored application's bundle identifier, as setIgnored would take it.
bool isIgnorableID(const PropertyValue& element) {
    const std::string* text = element.asString();
    return text && !text->empty() && isStorableText(*text);
}

// Whole points, halves away from zero, inside the gap range; not a number
// gives no gap at all rather than poisoning every frame.
double normalisedGap(double points) {
    // This has to come before the clamp, which would let a NaN through and turn infinity into 24.
    // With it, infinity gives 0 as well; of the finite values, 7.5 gives 8, 30 gives 24 and -3
    // gives 0.
    if (!std::isfinite(points)) return 0;
    return std::clamp(std::round(points), 0.0, 24.0);
}

}  // namespace

// The snap areas and the anywhere settings get their standard values here, because readAll
// replaces a member only when a stored value reads.
MosaqPreferences::MosaqPreferences(platform::UserDefaults defaults, platform::LoginItemService loginItem)
    : defaults_(std::move(defaults)),
      loginItem_(std::move(loginItem)),
      landscapeAreas_(SnapAreaLayout::landscape()),
      portraitAreas_(SnapAreaLayout::portrait()),
      anywhere_{true, AnywhereSettings::standardModifiers()} {
    readAll();
}

MosaqPreferences& MosaqPreferences::shared() {
    // Allocated once and never deleted, so references to it stay valid while static objects are
    // destroyed at exit.
    static MosaqPreferences* instance = new MosaqPreferences(platform::UserDefaults::standard());
    return *instance;
}

// Relies on the members already holding their defaults: each entry is read on its own, and one
// that is missing or does not read leaves its member alone without affecting the others.
void MosaqPreferences::readAll() {
    auto boolean = [&](std::string_view key, bool fallback) { return defaults_.boolean(key).value_or(fallback); };

    isEnabled_ = boolean(Keys::enabled, true);
    readShortcuts();
    // A stored gap passes through the same rule as setGap, so a 100 found in the defaults is used
    // as 24.
    gap_ = normalisedGap(defaults_.number(Keys::gap).value_or(0));
    if (auto text = defaults_.string(Keys::repeatMode)) {
        if (auto mode = RepeatMode::fromRawValue(*text)) repeatMode_ = *mode;
    }
    animates_ = boolean(Keys::animates, true);
    readIgnoredApps();
    snapAreasOn_ = boolean(Keys::snapAreas, true);
    if (auto json = parseJson(defaults_.data(Keys::landscapeAreas))) {
        if (auto areas = SnapAreaLayout::fromJson(*json)) landscapeAreas_ = *areas;
    }
    if (auto json = parseJson(defaults_.data(Keys::portraitAreas))) {
        if (auto areas = SnapAreaLayout::fromJson(*json)) portraitAreas_ = *areas;
    }
    if (auto text = defaults_.string(Keys::skipKey)) {
        if (auto key = SnapSkipKey::fromRawValue(*text)) skipKey_ = *key;
    }
    showsLabel_ = boolean(Keys::showsLabel, true);
    if (auto app = defaults_.string(Keys::todoApp); app && !app->empty()) todoApp_ = *app;
    // The flag is taken as stored, even when no application was read above; activeTodoStrip and
    // isTargetAvailable therefore test both.
    todoOn_ = boolean(Keys::todoOn, false);
    if (auto json = parseJson(defaults_.data(Keys::todoStrip))) {
        if (auto strip = TodoStrip::fromJson(*json)) todoStrip_ = *strip;
    }
    anywhere_.isOn = boolean(Keys::anywhere, true);
    // Unusable modifiers fall back to the standard set without touching the on/off state read just
    // before.
    if (auto raw = defaults_.integer(Keys::anywhereModifiers); raw && isKnownModifierSet(KeyModifiers(*raw))) {
        anywhere_.modifiers = KeyModifiers(*raw);
    }
    macTilingHandover_ = boolean(Keys::macTilingHandover, false);
    welcomeFinished_ = boolean(Keys::welcomeFinished, false);
    if (auto text = defaults_.string(Keys::pickerGrid)) {
        if (auto grid = PickerGrid::fromStorageValue(*text)) pickerGrid_ = *grid;
    }
    readLayouts();
}

void MosaqPreferences::readIgnoredApps() {
    auto stored = defaults_.object(Keys::ignoredApps);
    if (!stored) return;
    const platform::PropertyArray* list = stored->asArray();
    // A value that is not a list at all is held whole under its key, and the ignored list starts
    // empty.
    if (!list) return keepUnreadable(Keys::ignoredApps, std::move(*stored));
    // One by one: an element that does not read costs only itself, and is
    // written back as it was, unless the store would refuse it; then the
    // whole list is set aside first.
    bool keepsAll = true;
    // Take a list with one usable identifier, one other element the store accepts, and one text
    // with a NUL. The first goes to ignoredApps_, the second to unreadableIgnored_, and the third
    // only clears keepsAll.
    for (const auto& element : *list) {
        if (isIgnorableID(element)) {
            ignoredApps_.push_back(*element.asString());
        } else if (platform::isStorable(Keys::ignoredApps, element)) {
            unreadableIgnored_.push_back(element);
        } else {
            keepsAll = false;
        }
    }
    // The usable elements stay in force even then. The move has to wait until after the loop,
    // because `list` points into `stored`.
    if (!keepsAll) keepUnreadable(Keys::ignoredApps, std::move(*stored));
}

// Only memory changes here; the defaults are not touched until store() is next called for the key.
void MosaqPreferences::keepUnreadable(std::string_view key, PropertyValue value) {
    unreadableValues_.insert_or_assign(std::string(key), std::move(value));
}

void MosaqPreferences::setAsideUnreadable(std::string_view key) {
    auto found = unreadableValues_.find(key);
    if (found == unreadableValues_.end()) return;
    // Taken out of the map before the checks below, so a held value is dealt with once, and later
    // writes to the key find nothing to set aside.
    PropertyValue value = std::move(found->second);
    unreadableValues_.erase(found);
    platform::PreferencesStorage& storage = defaults_.storage();
    // Only what is still there: another process may have replaced it since.
    if (storage.copyAppValue(key, defaults_.domain()) != value) return;
    // Looks for a free name so that an earlier set-aside value is not overwritten. For
    // "mosaq.ignoredApps" it tries "mosaq.ignoredApps.unreadable", then the same with ".2", then
    // ".3", and so on.
    std::string aside = setAsideKey(key);
    for (int count = 2; storage.copyAppValue(aside, defaults_.domain()); ++count)
        aside = setAsideKey(key) + "." + std::to_string(count);
    // A value the store refuses (text with a NUL) goes as the bytes of a
    // property list that holds it.
    if (!platform::isStorable(aside, value)) {
        // The value goes in under its original key, so the bytes also tell which setting they came
        // from.
        const std::string bytes = platform::encodePropertyList({{std::string(key), value}}).value_or("");
        value = PropertyValue(platform::Data(bytes.begin(), bytes.end()));
    }
    defaults_.set(aside, std::move(value));
    preferencesLog().notice("set aside the unreadable value of " + std::string(key) + " as " + aside);
}

void MosaqPreferences::store(std::string_view key, std::optional<PropertyValue> value) {
    // Must come before the write or removal: setAsideUnreadable compares the held value with what
    // is stored now, and after the change it would no longer find it there.
    setAsideUnreadable(key);
    if (value) {
        defaults_.set(key, std::move(*value));
    } else {
        defaults_.remove(key);
    }
}

bool MosaqPreferences::writeJson(std::string_view key, const nlohmann::json& value) {
    std::string text;
    try {
        // The text is complete before store() is reached, so a failure here sets nothing aside
        // either.
        text = value.dump();
    } catch (const nlohmann::json::exception&) {
        return false;  // text that is not UTF-8: leave the stored value as it was
    }
    return writeJsonText(key, text);
}

bool MosaqPreferences::writeJsonText(std::string_view key, const std::string& text) {
    store(key, PropertyValue(platform::Data(text.begin(), text.end())));
    return true;
}

// The common path of the plain on/off settings; `member` is the field of this object that belongs
// to `key`. The field and the stored value are both in place before the notification, so an
// observer that reads back sees the new state.
void MosaqPreferences::setBoolean(bool& member, bool value, std::string_view key, Setting setting) {
    if (value == member) return;
    member = value;
    defaults_.set(key, PropertyValue(value));
    notify(setting);
}

void MosaqPreferences::setEnabled(bool enabled) { setBoolean(isEnabled_, enabled, Keys::enabled, Setting::isEnabled); }

// False means only that the identifier was refused. Asking for the state it already has answers
// true, without a write or a notification.
bool MosaqPreferences::setIgnored(const std::string& bundleID, bool ignored) {
    if (bundleID.empty() || !isStorableText(bundleID)) return false;
    const bool listed = std::find(ignoredApps_.begin(), ignoredApps_.end(), bundleID) != ignoredApps_.end();
    if (listed == ignored) return true;
    if (ignored) {
        ignoredApps_.push_back(bundleID);
    } else {
        // Removes every occurrence, since a list read from the defaults may hold the same
        // identifier twice.
        std::erase(ignoredApps_, bundleID);
    }
    platform::PropertyArray array;
    for (const auto& id : ignoredApps_)
        array.emplace_back(id);
    // The whole list is rewritten, so the elements that did not read must be added back or they
    // would be lost. They end up after the usable ones, whatever their place was before.
    array.insert(array.end(), unreadableIgnored_.begin(), unreadableIgnored_.end());
    store(Keys::ignoredApps, PropertyValue(std::move(array)));
    notify(Setting::ignoredApps);
    return true;
}

void MosaqPreferences::setGap(double points) {
    // Normalised before the comparison: with a gap of 8, a request for 7.6 rounds to 8 and neither
    // writes nor notifies.
    const double gap = normalisedGap(points);
    if (gap == gap_) return;
    gap_ = gap;
    defaults_.set(Keys::gap, PropertyValue(gap));
    notify(Setting::gap);
}

void MosaqPreferences::setRepeatMode(RepeatMode mode) {
    if (mode == repeatMode_) return;
    repeatMode_ = mode;
    defaults_.set(Keys::repeatMode, PropertyValue(mode.rawValue()));
    notify(Setting::repeatMode);
}

void MosaqPreferences::setAnimates(bool animates) {
    setBoolean(animates_, animates, Keys::animates, Setting::animates);
}

void MosaqPreferences::setSnapAreasOn(bool on) { setBoolean(snapAreasOn_, on, Keys::snapAreas, Setting::snapAreasOn); }

void MosaqPreferences::setSnapArea(const SnapAreaChoice& choice, SnapDirectional directional,
                                   ScreenOrientation orientation) {
    const bool portrait = orientation == ScreenOrientation::portrait;
    SnapAreaLayout& layout = portrait ? portraitAreas_ : landscapeAreas_;
    // Only the layout of the given orientation is compared and changed; the other keeps its own
    // choice for the same direction.
    if (layout.choice(directional) == choice) return;
    layout.setChoice(directional, choice);
    writeJson(portrait ? Keys::portraitAreas : Keys::landscapeAreas, layout.toJson());
    notify(portrait ? Setting::portraitAreas : Setting::landscapeAreas);
}

void MosaqPreferences::resetSnapAreas(ScreenOrientation orientation) {
    const bool portrait = orientation == ScreenOrientation::portrait;
    if (portrait) {
        portraitAreas_ = SnapAreaLayout::portrait();
    } else {
        landscapeAreas_ = SnapAreaLayout::landscape();
    }
    // The key is removed instead of storing the standard layout, so the next start finds nothing
    // and uses the built-in one. Unlike the setters, this notifies even when the layout was
    // already standard.
    defaults_.remove(portrait ? Keys::portraitAreas : Keys::landscapeAreas);
    notify(portrait ? Setting::portraitAreas : Setting::landscapeAreas);
}

void MosaqPreferences::setSkipKey(SnapSkipKey key) {
    if (key == skipKey_) return;
    skipKey_ = key;
    defaults_.set(Keys::skipKey, PropertyValue(key.rawValue()));
    notify(Setting::skipKey);
}

void MosaqPreferences::setShowsLabel(bool shows) {
    setBoolean(showsLabel_, shows, Keys::showsLabel, Setting::showsLabel);
}

bool MosaqPreferences::setTodoApp(const std::optional<std::string>& bundleID) {
    // An empty identifier means the same as none, so it clears the choice instead of being
    // refused.
    std::optional<std::string> app = bundleID && !bundleID->empty() ? bundleID : std::nullopt;
    if (app && !isStorableText(*app)) return false;
    if (app == todoApp_) return true;
    todoApp_ = app;
    if (app) {
        defaults_.set(Keys::todoApp, PropertyValue(*app));
    } else {
        defaults_.remove(Keys::todoApp);
    }
    // Both are in place before either is heard of: no observer sees Todo on
    // without an application.
    const bool endsTodo = !app && todoOn_;
    if (endsTodo) {
        todoOn_ = false;
        defaults_.set(Keys::todoOn, PropertyValue(false));
    }
    notify(Setting::todoApp);
    if (endsTodo) notify(Setting::todoOn);
    return true;
}

void MosaqPreferences::setTodoOn(bool on) {
    const bool value = on && todoApp_.has_value();
    if (value == todoOn_) return;
    todoOn_ = value;
    defaults_.set(Keys::todoOn, PropertyValue(value));
    notify(Setting::todoOn);
}

void MosaqPreferences::setTodoStrip(TodoStrip::Side side, double width) {
    // The width is compared exactly and kept as given, with no rounding of the kind setGap does.
    if (todoStrip_.side == side && todoStrip_.width == width) return;
    todoStrip_ = TodoStrip{side, width};
    writeJson(Keys::todoStrip, nlohmann::json(todoStrip_));
    notify(Setting::todoStrip);
}

void MosaqPreferences::setAnywhere(bool isOn, KeyModifiers modifiers) {
    // Checked before `isOn` is looked at, so switching off with an empty or unknown modifier set
    // changes nothing either.
    if (!isKnownModifierSet(modifiers)) return;
    if (anywhere_.isOn == isOn && anywhere_.modifiers == modifiers) return;
    anywhere_ = AnywhereSettings{isOn, modifiers};
    // The two halves have keys of their own but are announced together, after both are written.
    defaults_.set(Keys::anywhere, PropertyValue(isOn));
    defaults_.set(Keys::anywhereModifiers, PropertyValue(modifiers.rawValue()));
    notify(Setting::anywhere);
}

void MosaqPreferences::setMacTilingHandover(bool handover) {
    setBoolean(macTilingHandover_, handover, Keys::macTilingHandover, Setting::macTilingHandover);
}

void MosaqPreferences::setPickerGrid(int columns, int rows) {
    // Compared as kept: a side out of range that clamps to the current grid
    // is no change.
    const PickerGrid grid(columns, rows);
    if (grid == pickerGrid_) return;
    pickerGrid_ = grid;
    defaults_.set(Keys::pickerGrid, PropertyValue(pickerGrid_.storageValue()));
    notify(Setting::pickerGrid);
}

// Goes one way: once the flag is set, later calls return at once and no operation of this class
// clears it.
void MosaqPreferences::markWelcomeFinished() {
    if (welcomeFinished_) return;
    welcomeFinished_ = true;
    defaults_.set(Keys::welcomeFinished, PropertyValue(true));
    notify(Setting::welcomeFinished);
}

std::optional<TodoStrip> MosaqPreferences::activeTodoStrip() const {
    if (todoOn_ && todoApp_) return todoStrip_;
    return std::nullopt;
}

const SnapAreaLayout& MosaqPreferences::snapAreaLayout(ScreenOrientation orientation) const {
    return orientation == ScreenOrientation::portrait ? portraitAreas_ : landscapeAreas_;
}

bool MosaqPreferences::isTargetAvailable(const ShortcutTarget& target) const {
    auto command = target.todoCommand();
    if (!command) return true;
    if (*command == TodoCommand::toggleTodo) return todoApp_.has_value();
    return todoApp_.has_value() && todoOn_;
}

platform::Result<void, platform::LoginItemError> MosaqPreferences::setUpLoginItemOnce() {
    if (defaults_.boolean(Keys::loginItemSetUp).value_or(false)) return {};
    const auto status = loginItem_.status();
    // In either of these states there is nothing to register, and control goes straight to setting
    // the flag.
    if (status != platform::LoginItemStatus::enabled && status != platform::LoginItemStatus::requiresApproval) {
        // A failed registration leaves the flag unset, so the next launch tries again.
        if (auto registered = loginItem_.registerItem(); !registered) return registered;
    }
    defaults_.set(Keys::loginItemSetUp, PropertyValue(true));
    return {};
}

platform::Result<void, platform::LoginItemError> MosaqPreferences::setOpensAtLogin(bool opens) {
    // Set before the service is called and whatever it answers. Otherwise someone who opts out
    // before the one-time set-up has run would be registered by it later.
    defaults_.set(Keys::loginItemSetUp, PropertyValue(true));
    return opens ? loginItem_.registerItem() : loginItem_.unregisterItem();
}

}  // namespace pellucor
