/*
 * Answers window queries with the loosely typed dictionaries of the header, filled from the
 * records of the shared window list. Both copy functions first ask whether the window server
 * answers, then read the flip height once, so that the frames of one result are all flipped
 * against the same height.
 */
#include "platform/desktop/window_server.h"

#include "platform/desktop/window_list.h"

namespace pellucor::platform {

namespace {

PropertyDictionary describe(const WindowInfo& w, double height) {
    PropertyDictionary d;
    d[kWindowNumber] = PropertyValue(std::int64_t(w.number));
    d[kWindowOwnerPID] = PropertyValue(std::int64_t(w.ownerPID));
    // In y-up space the top edge is maxY, so that edge becomes Y: with a height of 900, a frame
    // from y 100 to y 300 gets Y = 900 - 300 = 600.
    d[kWindowBounds] =
        PropertyValue(boundsDictionary(w.frame.minX(), height - w.frame.maxY(), w.frame.width(), w.frame.height()));
    d[kWindowLayer] = PropertyValue(std::int64_t(w.level));
    d[kWindowIsOnscreen] = PropertyValue(w.onScreen);
    // The owner name and the title are left out when empty, so readers must cope with a missing
    // key.
    if (!w.ownerName.empty()) d[kWindowOwnerName] = PropertyValue(w.ownerName);
    d[kWindowAlpha] = PropertyValue(w.alpha);
    if (!w.title.empty()) d[kWindowName] = PropertyValue(w.title);
    return d;
}

}  // namespace

PropertyDictionary boundsDictionary(double x, double y, double width, double height) {
    return {{"X", PropertyValue(x)},
            {"Y", PropertyValue(y)},
            {"Width", PropertyValue(width)},
            {"Height", PropertyValue(height)}};
}

std::optional<std::vector<PropertyDictionary>> copyWindowListDescriptions(unsigned options) {
    auto& list = WindowList::current();
    if (!list.windowServerAnswers()) return std::nullopt;
    double height = list.flipHeight();
    std::vector<PropertyDictionary> out;
    // No window of this world lies below the normal levels, so leaving the
    // desktop's own elements out leaves nothing out.
    for (const auto& w : list.snapshot(!(options & WindowListOption::onScreenOnly)))
        out.push_back(describe(w, height));
    return out;
}

// A number that names no window is skipped, so the result can be shorter than the request; it
// keeps the request's order, and a repeated number is described twice. Each window is described
// under the list's lock.
std::optional<std::vector<PropertyDictionary>> copyWindowDescriptions(const std::vector<std::uint32_t>& windows) {
    auto& list = WindowList::current();
    if (!list.windowServerAnswers()) return std::nullopt;
    double height = list.flipHeight();
    std::vector<PropertyDictionary> out;
    for (auto number : windows)
        list.withWindow(static_cast<WindowNumber>(number), [&](WindowInfo& w) { out.push_back(describe(w, height)); });
    return out;
}

std::int64_t windowLevelForKey(WindowLevelKey key) {
    switch (key) {
        case WindowLevelKey::normal:
            return 0;
        case WindowLevelKey::floating:
            return 3;
        case WindowLevelKey::dock:
            return 20;
        case WindowLevelKey::mainMenu:
            return 24;
    }
    return 0;
}

}  // namespace pellucor::platform
