/*
 * Turns the shortcuts in the preferences into registered hot keys and carries out what a pressed
 * one stands for. Keys are held only while the engine is started, active and not suspended, and
 * has preferences; registerHotKeys tests all four and releases everything if one fails. Changes to
 * these conditions end in updateReport, which copies the state of the registrations into the
 * published report.
 */
#include "app/core/mosaq_snap_engine.h"

#include <algorithm>

#include "app/core/accessibility_access.h"
#include "app/core/mosaq_preferences.h"

namespace pellucor {

// Connects key presses but registers nothing yet; that follows from setActive, suspendShortcuts or
// a preference change. The preferences are kept by pointer and must outlive their use here.
void MosaqSnapEngine::start(const std::vector<MosaqDisplay>& displays, MosaqPreferences& preferences) {
    if (started_) return;
    started_ = true;
    preferences_ = &preferences;
    hotKeys_.onPress = [this](const ShortcutTarget& target) { shortcutPressed(target); };
    appendLog("start: " + std::to_string(displays.size()) + (displays.size() == 1 ? " display" : " displays") +
              ", accessibility " + (AccessibilityAccess::isGranted() ? "granted" : "missing"));
    updateReport();
}

void MosaqSnapEngine::stop() {
    if (!started_) return;
    // Cleared first, so a registerHotKeys reached from here on can only release keys.
    started_ = false;
    hotKeys_.unregisterAll();
    MosaqStubEngine::stop();
    updateReport();
}

void MosaqSnapEngine::setActive(bool active, std::optional<MosaqPause> pause) {
    // The base call goes first because registerHotKeys tests isActive_, which is not set here.
    MosaqStubEngine::setActive(active, pause);
    if (active) {
        registerHotKeys();
    } else {
        hotKeys_.unregisterAll();
        updateReport();
    }
}

void MosaqSnapEngine::preferencesChanged(MosaqPreferenceChange change, MosaqPreferences& preferences) {
    preferences_ = &preferences;
    MosaqStubEngine::preferencesChanged(change, preferences);
    switch (change) {
        case MosaqPreferenceChange::shortcuts:
        case MosaqPreferenceChange::todo:
        case MosaqPreferenceChange::layouts:
        case MosaqPreferenceChange::all:
            // These changes can alter which keys are wanted, so the whole set is registered anew;
            // the others only refresh the report.
            registerHotKeys();
            break;
        default:
            updateReport();
    }
}

void MosaqSnapEngine::suspendShortcuts(bool suspended) {
    MosaqStubEngine::suspendShortcuts(suspended);
    suspended_ = suspended;
    registerHotKeys();
}

void MosaqSnapEngine::registerHotKeys() {
    // A stopped engine holds no global keys, whatever it was told last.
    if (started_ && isActive_ && !suspended_ && preferences_) {
        std::unordered_map<ShortcutTarget, KeyShortcut> wanted;
        // A target that is not available keeps its shortcut in the preferences, but its keys are
        // not claimed.
        for (const auto& [target, shortcut] : preferences_->effectiveHotKeys())
            if (preferences_->isTargetAvailable(target)) wanted.emplace(target, shortcut);
        hotKeys_.registerShortcuts(wanted);
        std::string line = "hot keys: " + std::to_string(hotKeys_.status().size()) + " registered";
        std::vector<std::string> taken;
        for (const auto& [target, status] : hotKeys_.status())
            if (status == platform::eventHotKeyExistsErr) taken.push_back(target.rawValue());
        // Sorted so that the log line does not depend on the order in which the statuses come.
        std::sort(taken.begin(), taken.end());
        if (!taken.empty()) {
            line += ", taken by another app:";
            for (const auto& id : taken)
                line += " " + id;
        }
        appendLog(line);
    } else {
        hotKeys_.unregisterAll();
    }
    updateReport();
}

void MosaqSnapEngine::updateReport() {
    // Starts from the current report, so the fields not concerned with shortcuts keep their
    // values.
    MosaqEngineReport next = report_;
    next.shortcutsRegistered = !hotKeys_.refs().empty();
    std::vector<ShortcutTarget> taken;
    for (const auto& [target, status] : hotKeys_.status())
        if (status == platform::eventHotKeyExistsErr) taken.push_back(target);
    std::sort(taken.begin(), taken.end(),
              [](const ShortcutTarget& a, const ShortcutTarget& b) { return a.rawValue() < b.rawValue(); });
    next.shortcutsTaken = std::move(taken);
    publishReport(std::move(next));
}

void MosaqSnapEngine::shortcutPressed(const ShortcutTarget& target) {
    // A filter that returns true has dealt with the press, which is then neither logged nor
    // carried out.
    if (shortcutFilter_ && shortcutFilter_(target)) return;
    appendLog("shortcut " + target.rawValue());
    if (auto action = target.action()) {
        perform(*action);
    } else if (auto command = target.todoCommand()) {
        if (*command == TodoCommand::toggleTodo && onToggleTodo_)
            onToggleTodo_();
        else
            todoCommand(*command);
    } else if (auto layoutID = target.layoutID()) {
        if (preferences_) {
            // Looked up at the time of the press, so a layout deleted since then is passed over.
            if (auto layout = preferences_->layout(*layoutID)) restoreLayout(*layout, std::nullopt, "shortcut");
        }
    } else {
        openSizePicker();
    }
}

}  // namespace pellucor
