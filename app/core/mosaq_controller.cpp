/*
 * Turns system events, preference changes and engine reports into one published state and steers
 * the engine by it. Notifications, the system watch and the engine's report callback lead to
 * refresh(), which rebuilds the whole snapshot and tells the engine when the pause changes.
 * Preference changes first collect as pending flags, which applyPreferenceChanges() takes out and
 * carries to macOS's tiling, the snapshot and the engine, in that order. While the controller is
 * not started, refresh() still publishes but does not activate or pause the engine. Callbacks and
 * delayed work hold the controller weakly, so it has to be owned by a shared_ptr.
 */
#include "app/core/mosaq_controller.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cassert>
#include <set>
#include <utility>

#include "app/core/mosaq_mac_tiling.h"
#include "app/core/mosaq_preferences.h"
#include "app/core/mosaq_stub_engine.h"
#include "layout/unicode_text.h"
#include "platform/desktop/desktop_notifications.h"
#include "platform/desktop/workspace.h"
#include "platform/foundation/date.h"
#include "platform/foundation/uuid.h"

namespace pellucor {

namespace {

using Setting = MosaqPreferences::Setting;

// What each setting touches: the group of settings the engine hears of, if
// it follows the setting at all, and whether macOS's tiling is handed over
// again (the hand-over depends on the product, snap areas and the choice).
struct SettingEffect {
    Setting setting;
    std::optional<MosaqPreferenceChange> change;
    bool handsOverTiling = false;
};

// settingChanged() indexes this table with the setting's numeric value, so a row's place matters
// as much as its content. A new setting needs its row at the position it has in the enum.
constexpr SettingEffect settingEffects[] = {
    {Setting::isEnabled, std::nullopt, true},
    {Setting::shortcutOverrides, MosaqPreferenceChange::shortcuts},
    {Setting::gap, MosaqPreferenceChange::behaviour},
    {Setting::repeatMode, MosaqPreferenceChange::behaviour},
    {Setting::animates, MosaqPreferenceChange::behaviour},
    {Setting::ignoredApps, MosaqPreferenceChange::ignoredApps},
    {Setting::snapAreasOn, MosaqPreferenceChange::snapAreas, true},
    {Setting::landscapeAreas, MosaqPreferenceChange::snapAreas},
    {Setting::portraitAreas, MosaqPreferenceChange::snapAreas},
    {Setting::skipKey, MosaqPreferenceChange::snapAreas},
    {Setting::showsLabel, MosaqPreferenceChange::snapAreas},
    {Setting::todoApp, MosaqPreferenceChange::todo},
    {Setting::todoOn, MosaqPreferenceChange::todo},
    {Setting::todoStrip, MosaqPreferenceChange::todo},
    {Setting::anywhere, MosaqPreferenceChange::anywhere},
    {Setting::macTilingHandover, std::nullopt, true},
    {Setting::welcomeFinished, std::nullopt},
    {Setting::pickerGrid, MosaqPreferenceChange::sizePicker},
    {Setting::layouts, MosaqPreferenceChange::layouts},
};

constexpr bool effectsInSettingOrder() {
    for (std::size_t i = 0; i < std::size(settingEffects); ++i)
        if (static_cast<std::size_t>(settingEffects[i].setting) != i) return false;
    // The layouts setting counts as the last one here, so a setting added behind it moves this
    // bound.
    return std::size(settingEffects) == static_cast<std::size_t>(Setting::layouts) + 1;
}
static_assert(effectsInSettingOrder(), "one effect per setting, in the order of the settings");
// settingChanged() shifts 1u by a group's ordinal, and 31 is the highest shift a 32-bit word
// allows.
static_assert(MosaqPreferenceChange::rawValues.size() <= 32, "pending groups are bits of a word");

// Gives null both when the notification carries no application under the key and when the pointer
// stored there is null, so callers have one case to check.
platform::RunningApplicationPtr applicationOf(const platform::Notification& notification) {
    const auto* app = notification.value<platform::RunningApplicationPtr>(platform::NSWorkspaceApplicationKey);
    return app ? *app : nullptr;
}

}  // namespace

// Walks inward from both ends by whole code points and cuts at byte offsets, so no multi-byte
// character is split. For a space, an "a" and a line break, begin stops at 1 and end at 2, which
// leaves "a". Text of white space alone ends with begin equal to end and gives an empty string.
std::string trimmedWhitespaceAndNewlines(const std::string& text) {
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t begin = 0;
    while (begin < length) {
        std::int32_t next = begin;
        UChar32 c;
        U8_NEXT(s, next, length, c);
        // A malformed sequence yields a negative c. It counts as content, so trimming stops there
        // and the bytes are kept.
        if (c < 0 || !u_isUWhiteSpace(c)) break;
        begin = next;
    }
    std::int32_t end = length;
    while (end > begin) {
        std::int32_t previous = end;
        UChar32 c;
        U8_PREV(s, 0, previous, c);
        if (c < 0 || !u_isUWhiteSpace(c)) break;
        end = previous;
    }
    return text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
}

std::string MosaqState::statusText() const {
    if (!isEnabled) return "Off for now";
    if (!hasAccessibility) return "Needs Accessibility";
    if (isLocked) return "Paused while the screen is locked";
    if (engine.shortcutsTaken.size() == 1) return "1 shortcut is another app\u2019s";
    if (engine.shortcutsTaken.size() >= 2)
        return std::to_string(engine.shortcutsTaken.size()) + " shortcuts are another app\u2019s";
    if (todoOn && snapAreasOn) return "Shortcuts, snap areas and Todo on";
    if (todoOn) return "Shortcuts and Todo on";
    if (snapAreasOn) return "Shortcuts and snap areas on";
    return "Shortcuts on";
}

// ---- Creation

MosaqController::MosaqController(Services services)
    : preferences_(services.preferences ? services.preferences : &MosaqPreferences::shared()),
      macTiling_(services.macTiling ? services.macTiling : &MosaqMacTiling::shared()),
      workspace_(services.workspace ? services.workspace : &platform::NotificationCenter::workspaceCenter()),
      application_(services.application ? services.application : &platform::NotificationCenter::defaultCenter()),
      engine_(std::make_shared<MosaqStubEngine>()),
      system_(MosaqSystemWatch::make(
          services.distributed ? *services.distributed : platform::distributedNotificationCenter(), *workspace_,
          services.storage)) {}

// Controllers have to come from here or another shared_ptr: weak_from_this() is empty for an
// object no shared_ptr owns, and the callbacks built on it would then do nothing.
std::shared_ptr<MosaqController> MosaqController::make(Services services) {
    return std::make_shared<MosaqController>(services);
}

std::shared_ptr<MosaqController> MosaqController::sharedPointer() {
    static std::shared_ptr<MosaqController> controller = make({});
    return controller;
}

MosaqController& MosaqController::shared() { return *sharedPointer(); }

// ---- Start and stop

void MosaqController::start(std::shared_ptr<MosaqWindowEngine> engine) {
    if (started_) return;
    started_ = true;
    // Without an engine passed in, the stub from the constructor stays, so engine_ is never null.
    // The exchange comes before the callbacks are set, or they would go to the engine being
    // replaced.
    if (engine) engine_ = std::move(engine);

    // The controller owns the engine and the engine keeps these callbacks, so a strong pointer in
    // them would form a cycle that keeps both alive.
    std::weak_ptr<MosaqController> weak = weak_from_this();
    engine_->setOnReportChange([weak] {
        if (auto self = weak.lock()) self->refresh();
    });
    engine_->setOnToggleTodo([weak] {
        if (auto self = weak.lock()) self->toggleTodo();
    });

    // Read before the watch and the observers can cause a refresh, so that even the earliest
    // snapshot has the displays and the front application.
    displays_ = MosaqDisplay::current();
    updateFrontApp(platform::Workspace::shared().frontmostApplication());

    // Set before the watch starts, so a change it reports while starting is not missed.
    system_->onChange = [weak] {
        if (auto self = weak.lock()) self->refresh();
    };
    system_->start();

    observe(*workspace_, platform::NSWorkspaceDidActivateApplicationNotification,
            [](MosaqController& c, const platform::Notification& n) { c.appActivated(n); });
    observe(*workspace_, platform::NSWorkspaceDidTerminateApplicationNotification,
            [](MosaqController& c, const platform::Notification& n) { c.appTerminated(n); });
    observe(*application_, platform::NSApplicationDidChangeScreenParametersNotification,
            [](MosaqController& c, const platform::Notification&) { c.screensChanged(); });

    preferenceChanges_ = preferences_->changed().subscribe([weak](const Setting& setting) {
        if (auto self = weak.lock()) self->settingChanged(setting);
    });

    engine_->start(displays_, *preferences_);
    // The sync comes before the refresh because the snapshot copies macTilingOn_ and
    // macTilingHeld_, which the sync reads anew. The other way round, the published state would
    // show their old values.
    syncMacTiling();
    refresh();
}

void MosaqController::stop() {
    // Stands before the check of started_, so macOS's tiling is restored even by a controller that
    // was never started or has already stopped.
    macTiling_->restoreMacTiling(true);
    if (!started_) return;
    started_ = false;
    preferenceChanges_.cancel();
    // Flags gathered before the stop must not be applied after a later start. The block queued for
    // an open turn may still run; if the controller is still stopped then, it applies nothing.
    pendingChanges_ = 0;
    pendingTilingSync_ = false;
    pendingRefresh_ = false;
    turnOpen_ = false;
    system_->stop();
    observers_.removeAll();
    engine_->stop();
}

// The handler receives the controller as an argument instead of capturing it, so a registered
// handler neither keeps the controller alive nor runs once it is gone. The token goes into
// observers_, which stop() empties.
void MosaqController::observe(platform::NotificationCenter& centre, std::string name,
                              std::function<void(MosaqController&, const platform::Notification&)> handler) {
    std::weak_ptr<MosaqController> weak = weak_from_this();
    auto token = centre.addObserver(std::move(name), nullptr, [weak, handler](const platform::Notification& n) {
        auto self = weak.lock();
        if (!self) return;
        // The controller's members have no lock, so notifications have to arrive on the main
        // thread.
        assert(platform::RunLoop::isMainThread());
        handler(*self, n);
    });
    observers_.add(centre, token);
}

// ---- Refresh

void MosaqController::refresh() {
    // A complete new value is built instead of changing the published one in place, so that one
    // comparison below can tell whether subscribers need to hear of it.
    MosaqState next;
    next.isEnabled = preferences_->isEnabled();
    next.hasAccessibility = system_->hasAccessibility();
    next.stageManagerOn = system_->stageManagerOn();
    // One of the three is enough: with the screens asleep but not locked, the engine is paused as
    // well.
    next.isLocked = system_->screenLocked() || system_->screensAsleep() || system_->sessionInactive();
    next.displays = displays_;
    next.frontApp = frontApp_;
    const auto& ignored = preferences_->ignoredApps();
    // Without a front application this is false, and the list is not searched.
    next.frontAppIgnored = frontApp_ && std::find(ignored.begin(), ignored.end(), frontApp_->bundleID) != ignored.end();
    next.snapAreasOn = preferences_->snapAreasOn();
    next.engine = engine_->report();
    next.macTilingOn = macTilingOn_;
    next.macTilingHeld = macTilingHeld_;
    next.todoOn = preferences_->activeTodoStrip().has_value();

    // Many calls change nothing, such as an activation of the application already in front, and
    // subscribers are spared those.
    if (!(next == state_.value())) state_.set(next);
    if (!started_) return;

    // An empty pause means the engine may act. When several reasons hold the first one counts:
    // switched off and locked at once gives off.
    std::optional<MosaqPause> pause;
    if (!next.isEnabled)
        pause = MosaqPause::off;
    else if (!next.hasAccessibility)
        pause = MosaqPause::noAccessibility;
    else if (next.isLocked)
        pause = MosaqPause::locked;

    // The reason is compared as well as the fact of being paused. Going from off to locked calls
    // setActive(false, locked), locked to locked calls nothing, and locked to active calls
    // setActive(true) with an empty pause. The first started refresh tells the engine in any case,
    // since toldPause_ is still empty.
    if (!toldPause_ || *toldPause_ != pause) {
        // Recorded before the call, so a refresh the engine causes from inside setActive() already
        // compares with the new pause and does not tell it again.
        toldPause_ = pause;
        engine_->setActive(!pause.has_value(), pause);
    }
    if (onAccessibility) onAccessibility(next.hasAccessibility);
}

void MosaqController::syncMacTiling() {
    // The three settings read here are the ones marked for the tiling hand-over in settingEffects.
    // A further condition needs its mark there too, or a change to it would not lead here.
    const bool want = preferences_->macTilingHandover() && preferences_->snapAreasOn() && preferences_->isEnabled();
    macTiling_->takeOverMacTiling(want);
    readMacTiling();
}

void MosaqController::readMacTiling() {
    macTilingOn_ = MacTilingHandover::anyOn(macTiling_->store());
    macTilingHeld_ = macTiling_->loadSavedMacTiling().has_value();
}

// ---- Preference changes

void MosaqController::settingChanged(Setting setting) {
    const SettingEffect& effect = settingEffects[static_cast<std::size_t>(setting)];
    // Settings of one group share a bit: a gap and a repeatMode changed while the turn is open
    // both set the behaviour bit, and the engine hears of that group once.
    if (effect.change) pendingChanges_ |= 1u << effect.change->ordinal();
    pendingTilingSync_ = pendingTilingSync_ || effect.handsOverTiling;
    // Set even for a setting with neither a group nor a hand-over, such as welcomeFinished, which
    // still gets its refresh.
    pendingRefresh_ = true;
    if (turnOpen_) return;
    // The first change of a turn applies at once; the rest of the turn is
    // gathered and applied once when it ends.
    turnOpen_ = true;
    std::weak_ptr<MosaqController> weak = weak_from_this();
    platform::RunLoop::main().async([weak] {
        auto self = weak.lock();
        if (!self) return;
        self->turnOpen_ = false;
        self->applyPreferenceChanges();
    });
    // The turn is already marked open here, so a setting changed in reaction to this call only
    // joins the pending flags and waits for the block above instead of starting a nested round.
    applyPreferenceChanges();
}

void MosaqController::applyPreferenceChanges() {
    // While stopped, the flags are left untouched. Once started, a call with nothing gathered
    // returns here, so the commands can call this after a setter whose change has already been
    // applied.
    if (!started_ || !std::exchange(pendingRefresh_, false)) return;
    // Taken out before the calls below, so a change made during them is kept for the next round
    // and not wiped at the end of this one.
    const std::uint32_t changes = std::exchange(pendingChanges_, 0);
    // The sync goes first because the refresh copies the tiling values, and the refresh precedes
    // the engine's groups so that the engine knows whether it is paused before it hears of
    // settings. A change of snapAreasOn goes through all three steps, one of isEnabled through the
    // first two, as it has no group.
    if (std::exchange(pendingTilingSync_, false)) syncMacTiling();
    refresh();
    for (MosaqPreferenceChange change : MosaqPreferenceChange::allCases())
        if (changes & (1u << change.ordinal())) engine_->preferencesChanged(change, *preferences_);
}

void MosaqController::toggleTodo() {
    preferences_->setTodoOn(!preferences_->todoOn());
    // Asked for by the user: the engine looks again even when nothing changed
    // (no Todo application chosen).
    pendingChanges_ |= 1u << MosaqPreferenceChange(MosaqPreferenceChange::todo).ordinal();
    // Without this flag applyPreferenceChanges() would return before it looks at the bit set
    // above.
    pendingRefresh_ = true;
    applyPreferenceChanges();
}

// Each early return keeps the previous frontApp_. While this process or an application without the
// regular activation policy is in front, the state goes on naming the application used before it.
void MosaqController::updateFrontApp(const platform::RunningApplicationPtr& application) {
    if (!application) return;
    if (application->processIdentifier() == platform::RunningApplication::current()->processIdentifier()) return;
    if (application->activationPolicy() != platform::ActivationPolicy::regular) return;
    if (!application->bundleIdentifier()) return;
    const std::string& bundleID = *application->bundleIdentifier();
    // An application without a localized name goes by its bundle identifier.
    frontApp_ = MosaqFrontApp{bundleID, application->localizedName().value_or(bundleID),
                              static_cast<std::int32_t>(application->processIdentifier())};
}

// ---- Observers

void MosaqController::appActivated(const platform::Notification& notification) {
    updateFrontApp(applicationOf(notification));
    refresh();
}

void MosaqController::appTerminated(const platform::Notification& notification) {
    auto app = applicationOf(notification);
    if (!app) return;
    // Matched by process and not by bundle identifier, so the end of another instance of the same
    // application leaves the front one in place.
    if (frontApp_ && frontApp_->pid == static_cast<std::int32_t>(app->processIdentifier())) {
        frontApp_.reset();
        refresh();
    }
}

// Each notification cancels the waiting work and starts the delay again, so a burst leads to one
// reading: notifications at 0, 0.1 and 0.2 seconds bring displaysSettled() at about 0.5.
void MosaqController::screensChanged() {
    displaysSettle_.cancel();
    std::weak_ptr<MosaqController> weak = weak_from_this();
    displaysSettle_ = platform::RunLoop::main().after(displaySettleDelay, [weak] {
        if (auto self = weak.lock()) self->displaysSettled();
    });
}

void MosaqController::displaysSettled() {
    // Work left over from before a stop must not reach a stopped engine.
    if (!started_) return;
    auto current = MosaqDisplay::current();
    // All fields are compared, so a display that only moved or changed its size still reaches the
    // engine, although it counts as neither added nor gone below.
    if (current == displays_) return;

    // Only the UUIDs decide what came and went. From {A, B} to {B, C}, C is added, a restore still
    // waiting for A is cancelled, and B is left alone.
    std::set<std::string> before, after;
    for (const auto& d : displays_)
        before.insert(d.uuid);
    for (const auto& d : current)
        after.insert(d.uuid);
    std::set<std::string> added;
    for (const auto& uuid : after)
        if (!before.count(uuid)) added.insert(uuid);
    // A layout must not be brought back onto a display that has gone again.
    for (const auto& uuid : before) {
        if (after.count(uuid)) continue;
        auto pending = pendingConnects_.find(uuid);
        if (pending == pendingConnects_.end()) continue;
        pending->second.cancel();
        pendingConnects_.erase(pending);
    }

    // Replaced before the refresh, which copies displays_ into the snapshot; the engine then hears
    // of the displays with the new state already published.
    displays_ = current;
    refresh();
    engine_->displaysChanged(displays_);

    std::weak_ptr<MosaqController> weak = weak_from_this();
    for (const std::string& uuid : added) {
        auto layout = preferences_->restoreOnConnectLayout(uuid);
        if (!layout) continue;
        auto pending = pendingConnects_.find(uuid);
        if (pending != pendingConnects_.end()) pending->second.cancel();
        // The layout is copied into the work so that restoreOnConnect() can compare its id with
        // the choice that holds after the delay.
        pendingConnects_[uuid] = platform::RunLoop::main().after(restoreOnConnectDelay, [weak, uuid, found = *layout] {
            if (auto self = weak.lock()) self->restoreOnConnect(uuid, found);
        });
    }
}

void MosaqController::restoreOnConnect(const std::string& uuid, const SavedLayout& found) {
    pendingConnects_.erase(uuid);
    if (!started_) return;
    if (!state_->mayAct()) return;
    // The choice is read again because it may have changed during the delay. If another layout or
    // none is set for this display now, nothing is restored. With the same id the fresh copy is
    // used, so changes made to the layout meanwhile count.
    auto now = preferences_->restoreOnConnectLayout(uuid);
    if (!now || now->id != found.id) return;
    engine_->restoreLayout(*now, uuid, "display connected");
}

// ---- Layout commands

void MosaqController::saveNewLayout(std::optional<std::string> name, std::optional<std::string> displayUUID,
                                    std::function<void(std::optional<SavedLayout>)> completion) {
    // Judged by the last published state. Each path that saves nothing, here and in
    // saveCapturedLayout(), calls the completion with an empty value, so the caller learns of the
    // failure.
    if (!state_->mayAct()) {
        if (completion) completion(std::nullopt);
        return;
    }
    std::weak_ptr<MosaqController> weak = weak_from_this();
    engine_->captureLayout(std::move(displayUUID), [weak, name, completion](std::optional<LayoutCapture> capture) {
        auto self = weak.lock();
        if (!self) {
            if (completion) completion(std::nullopt);
            return;
        }
        self->saveCapturedLayout(capture, name, completion);
    });
}

void MosaqController::saveCapturedLayout(const std::optional<LayoutCapture>& capture, std::optional<std::string> name,
                                         const std::function<void(std::optional<SavedLayout>)>& completion) {
    // A capture without windows is refused even if some application did not answer: unlike in
    // storeRecapture(), a new layout has no older windows to keep.
    if (!capture || capture->windows.empty()) {
        if (completion) completion(std::nullopt);
        return;
    }
    SavedLayout layout;
    layout.id = platform::UUID::random().uuidString();
    layout.display = capture->display;
    layout.windows = capture->windows;
    std::string trimmed = name ? trimmedWhitespaceAndNewlines(*name) : std::string();
    // A missing name is treated like a text that trims to nothing, and the default name is made
    // from the layout's applications. The windows are therefore filled in before this line.
    layout.name = showsNothing(trimmed) ? SavedLayout::defaultName(layout.appNames()) : trimmed;
    layout.restoresOnConnect = false;
    layout.savedAt = platform::Date::now().timeIntervalSinceReferenceDate();

    if (!preferences_->addLayout(layout)) {
        if (completion) completion(std::nullopt);
        return;
    }
    // Applied before the completion runs, so that the caller does not have to wait for the end of
    // the turn to find the change carried out.
    applyPreferenceChanges();
    if (completion) completion(layout);
}

void MosaqController::recaptureLayout(const std::string& id, std::function<void(bool)> completion) {
    auto layout = preferences_->layout(id);
    if (!state_->mayAct() || !layout) {
        if (completion) completion(false);
        return;
    }
    // Stays empty when the layout's display is not among the connected ones, so the engine is
    // given no display rather than the UUID of an absent one.
    std::optional<std::string> display;
    for (const auto& d : displays_)
        if (d.uuid == layout->display.id) display = d.uuid;
    std::weak_ptr<MosaqController> weak = weak_from_this();
    // Only the id is carried across the capture, not the layout read above, which may be out of
    // date by the time the engine answers.
    engine_->captureLayout(display, [weak, id, completion](std::optional<LayoutCapture> capture) {
        auto self = weak.lock();
        if (!self) {
            if (completion) completion(false);
            return;
        }
        self->storeRecapture(capture, id, completion);
    });
}

void MosaqController::storeRecapture(const std::optional<LayoutCapture>& capture, const std::string& id,
                                     const std::function<void(bool)>& completion) {
    // With an application that did not answer, its old windows are kept.
    if (!capture || (capture->windows.empty() && capture->unanswered.empty())) {
        // Reached without a capture, or with one that has neither windows nor unanswered
        // applications. No windows but one unanswered application goes on to the preferences.
        if (completion) completion(false);
        return;
    }
    const bool stored = preferences_->recaptureLayout(id, *capture);
    if (stored) applyPreferenceChanges();
    if (completion) completion(stored);
}

bool MosaqController::renameLayout(const std::string& id, const std::string& name) {
    std::string trimmed = trimmedWhitespaceAndNewlines(name);
    // A blank name is refused here, where saving a new layout would use the default name. The
    // preferences are not asked in that case.
    if (showsNothing(trimmed) || !preferences_->renameLayout(id, trimmed)) return false;
    applyPreferenceChanges();
    return true;
}

}  // namespace pellucor
