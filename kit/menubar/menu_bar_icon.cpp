/*
 * Ties a status item to three things: the click logic that opens and closes the owner's panel, the
 * item's own visibility, and a stored default. A change of visibility on the item is written to
 * the default, and a change of the default comes back through followDefault to the item; each
 * direction compares first, so the loop settles. The callbacks set up in make hold the icon
 * weakly, so its life depends on whoever keeps the returned pointer.
 */
#include "kit/menubar/menu_bar_icon.h"

#include <algorithm>

#include "platform/desktop/alert.h"
#include "platform/desktop/desktop.h"
#include "platform/foundation/user_defaults.h"

namespace pellucor {

std::function<void(const std::string&)> MenuBarIcon::log;

std::shared_ptr<MenuBarIcon> MenuBarIcon::make(platform::StatusItemImage image, std::string title,
                                               std::optional<std::string> autosaveName, OpenAction open,
                                               std::function<void()> close) {
    std::shared_ptr<MenuBarIcon> icon(new MenuBarIcon());
    icon->item_ = platform::StatusItem::make(platform::squareStatusItemLength);
    icon->open_ = std::move(open);
    icon->close_ = std::move(close);
    if (autosaveName) icon->item_->autosaveName = *autosaveName;
    if (auto* button = icon->item_->button()) {
        button->image = std::move(image);
        button->accessibilityLabel = std::move(title);
        icon->item_->sync();
    }

    // The icon owns the click logic, which owns these actions. A strong pointer in them would form
    // a cycle, and the destructor would never run.
    std::weak_ptr<MenuBarIcon> weak = icon;
    MenuBarItemClicks::Actions actions;
    actions.open = [weak] {
        auto self = weak.lock();
        auto* button = self ? self->item_->button() : nullptr;
        if (!button || !self->open_) return false;
        // The owner's answer, so a panel that failed to show is not counted as open.
        return self->open_(*button);
    };
    actions.close = [weak] {
        if (auto self = weak.lock(); self && self->close_) self->close_();
    };
    actions.pointerIsInPanel = [weak] {
        auto self = weak.lock();
        return self && self->pointerIsInPanel();
    };
    icon->clicks_ = MenuBarItemClicks::make(icon->item_, std::move(actions));
    icon->clicks_->log = [](const std::string& line) {
        if (MenuBarIcon::log) MenuBarIcon::log(line);
    };

    icon->item_->removalAllowed = true;
    // The stored value is applied before the subscription below exists, so this first setting
    // isn't taken for a user's change.
    icon->item_->setVisible(showsIcon());
    icon->visibility_ = icon->item_->visibilityChanges().subscribe([weak](const bool& visible) {
        // Written only on a difference: when followDefault hides the item, the default is already
        // false, so nothing is written back.
        if (weak.lock() && visible != showsIcon()) setShowsIcon(visible);
    });
    icon->defaultsObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
        std::string(platform::UserDefaults::didChangeNotification), nullptr, [weak](const platform::Notification&) {
            if (auto self = weak.lock()) self->followDefault();
        });
    return icon;
}

MenuBarIcon::~MenuBarIcon() {
    if (defaultsObserver_) platform::NotificationCenter::defaultCenter().removeObserver(*defaultsObserver_);
}

bool MenuBarIcon::showsIcon() {
    // A missing value and one of another type both leave a null pointer here, which falls through
    // to true.
    auto value = platform::UserDefaults::standard().object(visibilityKey);
    const bool* shows = value ? value->asBool() : nullptr;
    return shows ? *shows : true;
}

void MenuBarIcon::setShowsIcon(bool shows) { platform::UserDefaults::standard().set(visibilityKey, shows); }

void MenuBarIcon::followDefault() {
    const bool shows = showsIcon();
    // The notification isn't tied to this one key, so an unrelated write must stop here without
    // closing the panel.
    if (item_->isVisible() == shows) return;
    // Closing runs the owner's callback, which may drop its last reference; this one keeps item_
    // valid for the line after.
    auto keep = shared_from_this();
    if (!shows) clicks_->close();
    item_->setVisible(shows);
}

bool MenuBarIcon::pointerIsOverItem() const {
    auto window = item_->buttonWindow();
    // Written as a negated comparison so that a NaN width is refused along with zero and negative
    // ones.
    if (!window || !(window->frame.width() > 0)) return false;
    const Point p = platform::WindowList::current().mouseLocation();
    const Rect& f = window->frame;
    // Edges count as inside, with one point more at maxY: a frame whose maxY is 900 still accepts
    // y = 901.
    return f.minX() <= p.x && p.x <= f.maxX() && f.minY() <= p.y && p.y <= f.maxY() + 1;
}

bool MenuBarIcon::pointerIsInPanel() const {
    auto window = panel.lock();
    if (!window || !window->isVisible()) return false;
    const Rect f = window->frame();
    // The room is cut off each side: a 300-wide window with 20 leading and 20 trailing leaves 260.
    // Insets larger than the window give a size of zero, not a negative one.
    const Rect inner(f.minX() + panelRoom.leading, f.minY() + panelRoom.bottom,
                     std::max(0.0, f.width() - panelRoom.leading - panelRoom.trailing),
                     std::max(0.0, f.height() - panelRoom.top - panelRoom.bottom));
    return inner.containsHalfOpen(platform::WindowList::current().mouseLocation());
}

void MenuBarIcon::confirmHide(const std::string& appName) {
    auto keep = shared_from_this();
    clicks_->close();
    platform::Alert alert;
    alert.messageText = "Hide the menu bar icon?";
    alert.informativeText = appName + " keeps running. To show the icon again, open " + appName +
                            " from Applications or Spotlight: Settings opens, with the switch in General.";
    // The order of the buttons matters: the test on the modal's result takes the first one added
    // as consent.
    alert.addButton("Hide Icon");
    alert.addButton("Cancel");
    auto& desktop = platform::Desktop::current();
    if (auto self = desktop.self()) desktop.activate(self->processIdentifier());
    // Only the default is written; the item itself is hidden by followDefault when the change is
    // announced.
    if (alert.runModal() == platform::alertFirstButtonReturn) setShowsIcon(false);
}

}  // namespace pellucor
