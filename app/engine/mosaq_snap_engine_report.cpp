// The screens the calculator sees, the published report, and how the engine
// follows preference changes: hot keys, animation, move from anywhere.

#include <algorithm>

#include "app/core/mosaq_preferences.h"
#include "app/engine/mosaq_snap_engine.h"
#include "app/engine/window_server_window.h"
#include "platform/foundation/preferences_storage.h"

namespace pellucor {

std::vector<SnapScreen> MosaqSnapEngine::snapScreens() {
    const std::vector<MosaqDisplay> displays = MosaqDisplay::current();
    const SpaceFlip flip = displayFlip().value_or(SpaceFlip());
    std::vector<Rect> frames;
    for (const auto& display : displays)
        frames.push_back(display.frame);
    const auto stage = visibleStageStrips(frames, flip, *platform::PreferencesStorage::shared());
    const auto vesk = MosaqTodo::veskStrips(frames, flip);
    std::optional<int> todoIndex;
    if (preferences_ && preferences_->activeTodoStrip()) todoIndex = todo_->todoScreenIndex(frames, flip);

    std::vector<SnapScreen> screens;
    for (std::size_t i = 0; i < displays.size(); ++i) {
        const int index = static_cast<int>(i);
        SnapScreen screen{.id = displays[i].uuid, .frame = displays[i].frame, .visibleFrame = displays[i].visibleFrame};
        if (auto it = stage.find(index); it != stage.end()) screen.stage = it->second;
        if (auto it = vesk.find(index); it != vesk.end()) screen.vesk = it->second;
        if (todoIndex == index && preferences_ && preferences_->todoOn() && preferences_->todoApp())
            screen.todo = preferences_->todoStrip();
        screens.push_back(std::move(screen));
    }
    updateReportStrips(screens);
    return screens;
}

void MosaqSnapEngine::updateReportStrips(const std::vector<SnapScreen>& screens) {
    MosaqEngineReport next = report_;
    next.veskStrips.clear();
    next.todoScreen.reset();
    for (const auto& screen : screens) {
        if (screen.vesk) next.veskStrips[screen.id] = *screen.vesk;
        if (screen.todo && !next.todoScreen) next.todoScreen = screen.id;
    }
    if (!(next == report_)) publishReport(std::move(next));
}

// Rereads the state of the hot keys, drags and anywhere, and carries the other fields over, so the
// last action and the strips survive.
void MosaqSnapEngine::updateReport() {
    MosaqEngineReport next = report_;
    next.shortcutsRegistered = !hotKeys_.refs().empty();
    std::vector<ShortcutTarget> taken;
    for (const auto& [target, status] : hotKeys_.status())
        if (status == platform::eventHotKeyExistsErr) taken.push_back(target);
    // Sorting makes the same set of taken shortcuts compare equal whatever order the status gave,
    // so publishReport doesn't announce a change that isn't one.
    std::sort(taken.begin(), taken.end(),
              [](const ShortcutTarget& a, const ShortcutTarget& b) { return a.rawValue() < b.rawValue(); });
    next.shortcutsTaken = std::move(taken);
    next.snapAreasWatching = drags_->monitorCount() > 0;
    next.anywhereListening = anywhere_->isListening();
    publishReport(std::move(next));
}

// The comparison must come before the move, which empties the argument. The new report is stored
// before the callback runs, so a listener that reads it back sees the new values.
void MosaqSnapEngine::publishReport(MosaqEngineReport report) {
    const bool changed = !(report == report_);
    report_ = std::move(report);
    if (changed && onReportChange_) onReportChange_();
}

void MosaqSnapEngine::preferencesChanged(MosaqPreferenceChange change, MosaqPreferences& preferences) {
    // Only the address is kept, so the preferences object must live for as long as the engine may
    // still use it.
    preferences_ = &preferences;
    appendLog("preferences: " + std::string(caseName(change)));
    switch (change) {
        case MosaqPreferenceChange::shortcuts:
        case MosaqPreferenceChange::layouts:
            registerHotKeys();
            break;
        case MosaqPreferenceChange::behaviour:
            animator_->enabled = preferences.animates();
            break;
        case MosaqPreferenceChange::todo:
            registerHotKeys();
            if (preferences.activeTodoStrip()) todo_->reflow();
            break;
        // The ignored apps are handed to anywhere_ in updateAnywhere, so a change has to be passed
        // on. frontConnection needs no such step, as it reads the list at every call.
        case MosaqPreferenceChange::ignoredApps:
        case MosaqPreferenceChange::anywhere:
            updateAnywhere();
            break;
        case MosaqPreferenceChange::snapAreas:
            updateDrags();
            break;
        case MosaqPreferenceChange::sizePicker:
            break;
        case MosaqPreferenceChange::all:
            animator_->enabled = preferences.animates();
            registerHotKeys();
            updateDrags();
            updateAnywhere();
            break;
    }
    // Some branches have already done this. A second run with nothing new calls no listener,
    // because publishReport compares first.
    updateReport();
}

// An inactive engine, suspended shortcuts and missing preferences are treated alike: every hot key
// is let go. Otherwise the whole wanted set is handed over, not just what changed.
void MosaqSnapEngine::registerHotKeys() {
    if (!isActive_ || shortcutsSuspended_ || !preferences_) {
        hotKeys_.unregisterAll();
        return updateReport();
    }
    std::unordered_map<ShortcutTarget, KeyShortcut> wanted;
    for (const auto& [target, shortcut] : preferences_->effectiveHotKeys())
        if (preferences_->isTargetAvailable(target)) wanted.emplace(target, shortcut);
    hotKeys_.registerShortcuts(wanted);
    std::vector<std::string> taken;
    for (const auto& [target, status] : hotKeys_.status())
        if (status == platform::eventHotKeyExistsErr) taken.push_back(target.rawValue());
    std::sort(taken.begin(), taken.end());
    // Only keys that really are registered count; the taken ones follow.
    std::string line = "hot keys: " + std::to_string(hotKeys_.refs().size()) + " registered";
    // With 11 keys held and one target refused, the line gives the count 11, then the words about
    // another app and that target's ID.
    if (!taken.empty()) {
        line += ", taken by another app:";
        for (const auto& id : taken)
            line += " " + id;
    }
    appendLog(line);
    updateReport();
}

void MosaqSnapEngine::updateAnywhere() {
    if (!preferences_) return;
    const AnywhereSettings& anywhere = preferences_->anywhere();
    // isActive_ is passed on instead of being tested first, so an engine that has been switched
    // off still reaches anywhere_ and can tell it so.
    anywhere_->apply(anywhere.isOn, anywhere.modifiers, isActive_, preferences_->ignoredApps());
    // The last word reflects isListening alone, so "refused" can also appear while the setting is
    // off.
    appendLog(std::string("anywhere: ") + (anywhere.isOn ? "on" : "off") + ", " + anywhere.modifiers.glyphs() +
              ", tap " + (anywhere_->isListening() ? "in" : "refused"));
    updateReport();
}

// Doesn't refresh the report, although snapAreasWatching depends on drags_. Callers follow up with
// updateReport, as preferencesChanged does.
void MosaqSnapEngine::updateDrags() {
    if (isActive_ && preferences_ && preferences_->snapAreasOn())
        drags_->start();
    else
        drags_->stop();
}

void MosaqSnapEngine::suspendShortcuts(bool suspended) {
    // The flag has to be set first, because registerHotKeys reads it to choose between letting go
    // and registering. It is no counter: one resume ends any number of suspends.
    shortcutsSuspended_ = suspended;
    registerHotKeys();
}

void MosaqSnapEngine::remakeEventTap() {
    appendLog("anywhere: the event tap is made again (Accessibility switched on in this copy, which won't relaunch)");
    // The old tap is stopped and a gesture under way is cancelled before updateAnywhere applies
    // the settings again, so no half-finished gesture carries over to the new tap.
    anywhere_->tap().stop();
    anywhere_->cancelGesture();
    updateAnywhere();
}

}  // namespace pellucor
