/*
 * Registers system-wide hot keys for a set of shortcuts and turns each press back into its target.
 * Registration gives every target a number; the system hands that number back in the event, and
 * dispatch() looks it up and calls onPress. Each registration replaces the one before, so the
 * tables describe the latest set only.
 */
#include "app/core/mosaq_hot_key_center.h"

#include <algorithm>
#include <cassert>
#include <string>
#include <vector>

#include "platform/foundation/run_loop.h"

namespace pellucor {

MosaqHotKeyCenter::~MosaqHotKeyCenter() {
    unregisterAll();
    // The handler was installed with this object as its user data, so it must not outlive it.
    if (handler_) platform::removeHotKeyEventHandler(*handler_);
}

std::uint32_t MosaqHotKeyCenter::carbonModifiers(KeyModifiers modifiers) {
    std::uint32_t bits = 0;
    if (modifiers.contains(KeyModifiers::control)) bits += platform::controlKey;
    if (modifiers.contains(KeyModifiers::option)) bits += platform::optionKey;
    if (modifiers.contains(KeyModifiers::shift)) bits += platform::shiftKey;
    if (modifiers.contains(KeyModifiers::command)) bits += platform::cmdKey;
    return bits;
}

void MosaqHotKeyCenter::registerShortcuts(const std::unordered_map<ShortcutTarget, KeyShortcut>& shortcuts) {
    unregisterAll();
    // Installed once and kept across later registrations; after a failure the next call tries
    // again.
    if (!handler_) {
        platform::EventHandlerRef ref = 0;
        if (platform::installHotKeyEventHandler(&MosaqHotKeyCenter::hotKeyEventHandler, this, &ref) == platform::noErr)
            handler_ = ref;
    }

    // Built-in targets keep fixed ids (the first action 1, the size picker
    // 45); layout targets follow in the order of their id texts.
    std::vector<ShortcutTarget> order = ShortcutTarget::all();
    std::vector<ShortcutTarget> extra;
    for (const auto& [target, shortcut] : shortcuts) {
        (void)shortcut;
        if (std::find(order.begin(), order.end(), target) == order.end()) extra.push_back(target);
    }
    // The map has no fixed order, so sorting makes the numbers the same for the same set of
    // targets.
    std::sort(extra.begin(), extra.end(),
              [](const ShortcutTarget& a, const ShortcutTarget& b) { return a.rawValue() < b.rawValue(); });
    order.insert(order.end(), extra.begin(), extra.end());

    for (std::size_t position = 0; position < order.size(); ++position) {
        const ShortcutTarget& target = order[position];
        auto found = shortcuts.find(target);
        if (found == shortcuts.end() || !found->second.isValid()) continue;
        // Targets without a valid shortcut still use up their position: if the third has none, the
        // fourth is registered as 4 all the same.
        const auto id = static_cast<std::uint32_t>(position + 1);
        platform::EventHotKeyRef ref = 0;
        platform::OSStatus result = platform::registerEventHotKey(
            found->second.key.rawValue(), carbonModifiers(found->second.modifiers), {signature, id}, 0, &ref);
        // The result is kept for failures too, while refs_ and actionsByID_ take successes only,
        // so unregisterAll() releases just what was registered.
        status_.insert_or_assign(target, result);
        if (result == platform::noErr && ref != 0) {
            refs_.insert_or_assign(target, ref);
            actionsByID_.insert_or_assign(id, target);
        }
    }
}

void MosaqHotKeyCenter::unregisterAll() {
    for (const auto& [target, ref] : refs_) {
        (void)target;
        platform::unregisterEventHotKey(ref);
    }
    refs_.clear();
    actionsByID_.clear();
    status_.clear();
}

void MosaqHotKeyCenter::dispatch(std::uint32_t id) {
    auto it = actionsByID_.find(id);
    if (it == actionsByID_.end() || !onPress) return;
    // The callback may re-register and so replace the table under us.
    ShortcutTarget target = it->second;
    onPress(target);
}

platform::OSStatus MosaqHotKeyCenter::hotKeyEventHandler(const platform::HotKeyEvent* event, void* userData) {
    if (!event || !userData) return platform::eventNotHandledErr;
    // Events with another signature are reported as not handled, since their ids could match
    // numbers used here.
    if (!event->directObject || event->directObject->signature != signature) return platform::eventNotHandledErr;
    // The application event target delivers on the main thread.
    assert(platform::RunLoop::isMainThread());
    static_cast<MosaqHotKeyCenter*>(userData)->dispatch(event->directObject->id);
    return platform::noErr;
}

}  // namespace pellucor
