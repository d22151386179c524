// The saved layouts: one ordered list, with at most one layout per display
// restored when that display connects.

#include "app/core/mosaq_preferences.h"
#include "app/core/mosaq_window_engine.h"
#include "platform/foundation/clock.h"

namespace pellucor {

const SavedLayout* MosaqPreferences::findLayout(std::string_view id) const {
    for (const auto& layout : layouts_) {
        if (layout.id == id) return &layout;
    }
    return nullptr;
}

std::optional<SavedLayout> MosaqPreferences::layout(std::string_view id) const {
    if (const SavedLayout* found = findLayout(id)) return *found;
    return std::nullopt;
}

template <typename Update>
void MosaqPreferences::updateLayout(std::string_view id, Update update) {
    auto found = std::find_if(layouts_.begin(), layouts_.end(), [&](const SavedLayout& l) { return l.id == id; });
    if (found == layouts_.end()) return;
    SavedLayout copy = *found;
    update(copy);
    if (copy == *found) return;
    *found = copy;
    if (copy.restoresOnConnect) {
        for (auto it = layouts_.begin(); it != layouts_.end(); ++it) {
            if (it != found && it->display.id == copy.display.id) it->restoresOnConnect = false;
        }
    }
    notify(Setting::layouts);
    saveLayouts();
}

void MosaqPreferences::addLayout(SavedLayout layout) {
    std::erase_if(layouts_, [&](const SavedLayout& l) { return l.id == layout.id; });
    layouts_.push_back(std::move(layout));
    notify(Setting::layouts);
    saveLayouts();
}

void MosaqPreferences::renameLayout(std::string_view id, const std::string& name) {
    updateLayout(id, [&](SavedLayout& l) { l.name = name; });
}

void MosaqPreferences::setLayoutShortcut(std::string_view id, const std::optional<KeyShortcut>& shortcut) {
    updateLayout(id, [&](SavedLayout& l) { l.shortcut = shortcut; });
}

void MosaqPreferences::clearLayoutShortcut(std::string_view id) {
    updateLayout(id, [](SavedLayout& l) { l.shortcut.reset(); });
}

void MosaqPreferences::recaptureLayout(std::string_view id, const LayoutCapture& capture) {
    updateLayout(id, [&](SavedLayout& l) {
        if (capture.display.id != l.display.id) l.restoresOnConnect = false;
        l.display = capture.display;
        l.windows = capture.windows;
        l.savedAt = platform::Clock::current().now().timeIntervalSinceReferenceDate();
    });
}

void MosaqPreferences::setRestoresOnConnect(std::string_view id, bool restores) {
    updateLayout(id, [&](SavedLayout& l) { l.restoresOnConnect = restores; });
}

void MosaqPreferences::deleteLayout(std::string_view id) {
    if (!findLayout(id)) return;
    std::erase_if(layouts_, [&](const SavedLayout& l) { return l.id == id; });
    notify(Setting::layouts);
    saveLayouts();
}

std::optional<SavedLayout> MosaqPreferences::restoreOnConnectLayout(std::string_view displayID) const {
    for (const auto& layout : layouts_) {
        if (layout.restoresOnConnect && layout.display.id == displayID) return layout;
    }
    return std::nullopt;
}

void MosaqPreferences::saveLayouts() {
    if (layouts_.empty() && unreadableLayouts_.empty()) {
        defaults_.remove(Keys::layouts);
        return;
    }
    nlohmann::json list = nlohmann::json::array();
    for (const auto& layout : layouts_)
        list.push_back(layout.toJson());
    for (const auto& element : unreadableLayouts_)
        list.push_back(element);
    writeJson(Keys::layouts, list);
}

}  // namespace pellucor
