/*
 * Keeps each status item in step with its record in the window list: showing an item adds the
 * record, hiding or destroying it removes the record, and `sync` copies the button's look into it.
 * Mouse events come back through the record's handler into `mouse`, which opens an
 * expanded-interface session or runs the button's highlight and action, depending on the system
 * version. The items are also held weakly in one process-wide list, so that a press can be checked
 * against each open session.
 */
#include "platform/desktop/status_bar.h"

#include <algorithm>
#include <vector>

#include "platform/desktop/operating_system.h"

namespace pellucor::platform {

namespace {

constexpr OperatingSystemVersion firstSessionSystem{27, 0, 0};

// Weak references, so the list does not keep an item alive; `make` sweeps out the expired ones.
std::vector<std::weak_ptr<StatusItem>>& liveItems() {
    static std::vector<std::weak_ptr<StatusItem>> items;
    return items;
}

bool usesSessions() { return OperatingSystem::isAtLeast(firstSessionSystem); }

}  // namespace

StatusItem::StatusItem(double length) : length_(length) {}

std::shared_ptr<StatusItem> StatusItem::make(double length) {
    std::shared_ptr<StatusItem> item(new StatusItem(length));
    std::erase_if(liveItems(), [](const auto& weak) { return weak.expired(); });
    liveItems().push_back(item);
    // Shown here and not in the constructor: `setVisible` needs `weak_from_this`, which is empty
    // until a shared pointer owns the item.
    item->setVisible(true);
    return item;
}

StatusItem::~StatusItem() {
    if (identifier_) WindowList::current().removeStatusItem(identifier_);
}

std::optional<StatusItemWindow> StatusItem::buttonWindow() const {
    if (!button_ || !identifier_) return std::nullopt;
    Rect frame = WindowList::current().statusItemFrame(identifier_);
    if (frame.isNull()) return std::nullopt;
    return StatusItemWindow{frame};
}

void StatusItem::setVisible(bool visible) {
    if (visible == visible_) return;
    visible_ = visible;
    auto& list = WindowList::current();
    if (visible) {
        StatusItemInfo info;
        const double barHeight = list.menuBarFrame().isNull() ? 24 : list.menuBarFrame().height();
        // The square length, -2, becomes the bar's height, or 24 without a menu bar; other
        // negative lengths become 0.
        info.length = length_ == squareStatusItemLength ? barHeight : std::max(0.0, length_);
        // A strong reference in the record's handler would keep the item alive, and its destructor
        // would not run to remove the record.
        std::weak_ptr<StatusItem> weak = weak_from_this();
        info.onMouse = [weak](const DesktopEvent& event) {
            if (auto self = weak.lock()) self->mouse(event);
        };
        identifier_ = list.addStatusItem(std::move(info));
        sync();
    } else {
        // Ends the session while the identifier still stands, so the delegate can still ask for
        // the button's frame.
        if (inSession_) endSession(false);
        list.removeStatusItem(identifier_);
        identifier_ = 0;
    }
    visibilityChanges_.send(visible);
}

bool StatusItem::removeByCommandDrag() {
    if (!removalAllowed || !visible_) return false;
    setVisible(false);
    return true;
}

void StatusItem::sync() {
    auto* info = identifier_ ? WindowList::current().statusItem(identifier_) : nullptr;
    if (!info) return;
    if (!button_) {
        info->image = {};
        return;
    }
    info->image = button_->image;
    info->toolTip = button_->toolTip;
    info->appearsDisabled = button_->appearsDisabled;
    info->highlighted = button_->highlighted;
}

void StatusItem::cancelExpandedInterfaceSession() {
    if (inSession_) endSession(true);
}

void StatusItem::endSession(bool animated) {
    // Cleared before the delegate is told, so a delegate that cancels from inside its notice finds
    // no session and does not recurse.
    inSession_ = false;
    if (auto delegate = expandedInterfaceDelegate.lock()) delegate->sessionDidEnd(*this, animated);
}

void StatusItem::pressWillBeDelivered(const DesktopEvent& press) {
    // Collected first, with strong references: the delegates called below may make or drop items,
    // which would disturb a walk over the live list.
    std::vector<std::shared_ptr<StatusItem>> ending;
    for (const auto& weak : liveItems()) {
        auto item = weak.lock();
        if (!item || !item->inSession_) continue;
        Rect frame = WindowList::current().statusItemFrame(item->identifier_);
        if (frame.isNull() || !frame.containsHalfOpen(press.location)) ending.push_back(item);
    }
    for (const auto& item : ending)
        item->endSession(true);
}

void StatusItem::mouse(const DesktopEvent& event) {
    using T = DesktopEvent::Type;
    const bool press = event.type == T::leftMouseDown || event.type == T::rightMouseDown;
    const bool release = event.type == T::leftMouseUp || event.type == T::rightMouseUp;
    auto self = shared_from_this();  // a handler may drop the item
    if (usesSessions()) {
        auto delegate = expandedInterfaceDelegate.lock();
        if (!press || !delegate) return;
        // A press on an item already in session gives the delegate an end and then a new begin.
        if (inSession_) endSession(true);
        inSession_ = true;
        delegate->sessionDidBegin(*this);
        return;
    }
    if (!button_) return;
    if (press) {
        // A button without a button cell counts as push-in and lights up; a mask of 0 keeps it
        // dark.
        if (button_->cellHighlightsBy.value_or(pushInCellMask) != 0) button_->highlighted = true;
        sync();
        return;
    }
    if (!release) return;
    button_->highlighted = false;
    sync();
    const Rect frame = WindowList::current().statusItemFrame(identifier_);
    const bool inside = !frame.isNull() && frame.containsHalfOpen(event.location);
    const EventMask bit = EventMask{1} << static_cast<unsigned>(event.type);
    if (inside && (button_->sendActionOn & bit) && button_->action) {
        // Runs from a copy, since the action may replace itself or drop the button.
        auto action = button_->action;
        action();
    }
}

}  // namespace pellucor::platform
