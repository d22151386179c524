/*
 * Keeps the records of the desktop's windows and status items and routes events to them. windows_
 * runs back to front; orderedLocked turns it round, drops what is off screen and sorts by level,
 * and windowAt searches in that order. A press stores its target in pressedWindow_ or
 * pressedItem_, and drags and the release follow that target wherever the pointer is. Methods that
 * hold mutex_ call others that lock it again, so it has to be a mutex the same thread can take
 * twice.
 */
#include "platform/desktop/window_list.h"

#include "platform/foundation/run_loop.h"

#include <algorithm>

#include "platform/desktop/application.h"
#include "platform/desktop/desktop.h"
#include "platform/desktop/local_event_monitor.h"
#include "platform/desktop/status_bar.h"

namespace pellucor::platform {

namespace {
// Handed out as the pointer itself so that reset can replace the list.
std::unique_ptr<WindowList>& instance() {
    static std::unique_ptr<WindowList> list = std::make_unique<WindowList>();
    return list;
}

// Room left at the right end of the menu bar for the clock.
constexpr double clockWidth = 90;
constexpr double itemSpacing = 4;

// Kept outside WindowList, so the handler survives a reset.
std::function<bool(const DesktopEvent&)>& menuBarPressHandler() {
    static std::function<bool(const DesktopEvent&)> handler;
    return handler;
}
}  // namespace

// Sizes the frame first, then moves it. With y upwards, a resizable window shrinks from below: in
// a room 800 high, a frame from -300 to 700 is cut to 800 from its top, giving -100 to 700, and
// then moved up to 0. The window's minimum size wins over the room.
Rect fittedInside(Rect frame, Rect room, const WindowInfo& window) {
    frame = frame.standardized();
    if (window.sizeSettable) {
        const Size minimum = window.minimumSize.value_or(Size(0, 0));
        frame.size.width = std::max(std::min(frame.width(), room.width()), minimum.width);
        const double top = frame.maxY();
        frame.size.height = std::max(std::min(frame.height(), room.height()), minimum.height);
        frame.origin.y = top - frame.height();
    }
    // The order of min and max decides what shows when the frame is larger than the room: here the
    // left edge stays in view, and on the next line the top edge.
    frame.origin.x = std::max(std::min(frame.minX(), room.maxX() - frame.width()), room.minX());
    frame.origin.y = std::min(std::max(frame.minY(), room.minY()), room.maxY() - frame.height());
    return frame;
}

WindowList& WindowList::current() { return *instance(); }

// Destroys the old list, so references taken from current() before this call must not be used
// after it.
WindowList& WindowList::reset() {
    instance() = std::make_unique<WindowList>();
    const auto& displays = Desktop::current().displays();
    if (!displays.empty()) instance()->setFlipHeight(displays.front().frame.maxY());
    return *instance();
}

double WindowList::flipHeight() const {
    std::lock_guard guard(mutex_);
    return flipHeight_;
}

void WindowList::setFlipHeight(double height) {
    std::lock_guard guard(mutex_);
    flipHeight_ = height;
}

void WindowList::setWindowServerAnswers(bool answers) {
    std::lock_guard guard(mutex_);
    windowServerAnswers_ = answers;
}

bool WindowList::windowServerAnswers() const {
    std::lock_guard guard(mutex_);
    return windowServerAnswers_;
}

// A number of 0 asks for the next free one. A number given by the caller moves the counter past
// it: adding 7 while next_ is 3 makes it 8, so later windows do not collide.
WindowNumber WindowList::add(WindowInfo info) {
    std::lock_guard guard(mutex_);
    if (info.number == 0)
        info.number = next_++;
    else
        next_ = std::max(next_, info.number + 1);
    // Adding a number that is already listed replaces its record, and the new one starts at the
    // front.
    remove(info.number);
    windows_.push_back(std::move(info));
    holdBackIfInactive(windows_.back());
    return windows_.back().number;
}

// Also clears the key, pressed and hover numbers that name the window, so later events are not
// aimed at it. Unlike resignKey, this does not tell the delegate.
void WindowList::remove(WindowNumber number) {
    std::lock_guard guard(mutex_);
    std::erase_if(windows_, [&](const WindowInfo& w) { return w.number == number; });
    if (key_ == number) key_.reset();
    if (pressedWindow_ == number) pressedWindow_.reset();
    if (hoverWindow_ == number) hoverWindow_.reset();
}

// The pointer leads into windows_ and the lock ends with this call. Adding, removing or reordering
// windows can invalidate it, so look the number up again after anything that may do so.
WindowInfo* WindowList::window(WindowNumber number) {
    std::lock_guard guard(mutex_);
    for (auto& w : windows_)
        if (w.number == number) return &w;
    return nullptr;
}

const WindowInfo* WindowList::window(WindowNumber number) const {
    return const_cast<WindowList*>(this)->window(number);
}

// Runs the change with the lock held, so other threads do not see it half done. The change must
// not use its reference after adding or reordering windows.
bool WindowList::withWindow(WindowNumber number, const std::function<void(WindowInfo&)>& change) {
    std::lock_guard guard(mutex_);
    WindowInfo* w = window(number);
    if (!w) return false;
    change(*w);
    return true;
}

// Copies, front to back; with `all`, the windows off screen follow in their stored order.
std::vector<WindowInfo> WindowList::snapshot(bool all) const {
    std::lock_guard guard(mutex_);
    std::vector<WindowInfo> out;
    for (auto w : orderedLocked())
        out.push_back(*w);
    if (all)
        for (const auto& w : windows_)
            if (!w.onScreen) out.push_back(w);
    return out;
}

void WindowList::recreate(WindowNumber number) {
    withWindow(number, [](WindowInfo& w) { ++w.generation; });
}

// Moves the application's visible windows to the front together, leaving alone those with a
// delegate. Stored back to front, A1 B1 A2 C1 becomes B1 C1 A1 A2 when A is raised.
void WindowList::raiseWindowsOf(pid_t pid) {
    std::lock_guard guard(mutex_);
    // Back to front, so moving them to the end in that order keeps their order.
    std::vector<WindowInfo> raised;
    for (auto it = windows_.begin(); it != windows_.end();) {
        if (it->ownerPID == pid && it->onScreen && !it->delegate) {
            raised.push_back(std::move(*it));
            it = windows_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& w : raised)
        windows_.push_back(std::move(w));
}

// The end of windows_ is the front, though a window of a higher level still lies above. This also
// shows a hidden window, unless it hides with its inactive owner.
void WindowList::orderFront(WindowNumber number) {
    std::lock_guard guard(mutex_);
    auto it = std::find_if(windows_.begin(), windows_.end(), [&](const WindowInfo& w) { return w.number == number; });
    if (it == windows_.end()) return;
    WindowInfo w = std::move(*it);
    windows_.erase(it);
    w.onScreen = true;
    windows_.push_back(std::move(w));
    holdBackIfInactive(windows_.back());
}

void WindowList::orderBack(WindowNumber number) {
    std::lock_guard guard(mutex_);
    auto it = std::find_if(windows_.begin(), windows_.end(), [&](const WindowInfo& w) { return w.number == number; });
    if (it == windows_.end()) return;
    WindowInfo w = std::move(*it);
    windows_.erase(it);
    w.onScreen = true;
    windows_.insert(windows_.begin(), std::move(w));
    holdBackIfInactive(windows_.front());
}

// Shows the windows held back for this application and hides those of the others that ask for it.
// active_ has to be set first, since holdBackIfInactive compares owners with it. Hiding only
// changes a record in place, so the loop over windows_ stays valid.
void WindowList::setActiveApplication(pid_t pid) {
    std::lock_guard guard(mutex_);
    active_ = pid;
    for (WindowInfo& w : windows_) {
        if (w.hiddenInactive && w.ownerPID == pid) {
            w.hiddenInactive = false;
            w.onScreen = true;
        }
        holdBackIfInactive(w);
    }
}

// hiddenInactive sets these windows apart from those ordered out for another reason;
// setActiveApplication brings back only the marked ones.
void WindowList::holdBackIfInactive(WindowInfo& w) {
    if (!w.hidesOnDeactivate || w.delegate || !w.onScreen || w.ownerPID == active_) return;
    w.hiddenInactive = true;
    orderOut(w.number);
}

void WindowList::orderOut(WindowNumber number) {
    std::lock_guard guard(mutex_);
    if (auto w = window(number)) {
        w->onScreen = false;
        if (key_ == number) resignKey();
        if (hoverWindow_ == number) hoverWindow_.reset();
    }
}

std::vector<const WindowInfo*> WindowList::orderedWindows() const {
    std::lock_guard guard(mutex_);
    return orderedLocked();
}

// Call with mutex_ held; the pointers lead into windows_ and last only until it changes. Delegates
// refresh before the visible windows are picked, so the list reflects what they update.
std::vector<const WindowInfo*> WindowList::orderedLocked() const {
    std::vector<const WindowInfo*> out;
    // This process's windows animate on the main thread; other threads (the
    // connections, the event tap) read their records as last brought up to date.
    if (RunLoop::isMainThread())
        for (auto it = windows_.rbegin(); it != windows_.rend(); ++it) {
            if (it->delegate) it->delegate->refresh();
        }
    for (auto it = windows_.rbegin(); it != windows_.rend(); ++it) {
        if (it->onScreen) out.push_back(&*it);
    }
    // Must be stable to keep the order within a level: A at 0, B at 3 and C at 0, stored back to
    // front, come out as B, C, A.
    std::stable_sort(out.begin(), out.end(), [](auto a, auto b) { return a->level > b->level; });
    return out;
}

std::vector<const WindowInfo*> WindowList::windowsOf(pid_t pid) const {
    std::lock_guard guard(mutex_);
    std::vector<const WindowInfo*> out;
    for (auto w : orderedWindows())
        if (w->ownerPID == pid) out.push_back(w);
    return out;
}

// A window that cannot become key leaves the present one in place. The old key window is told
// before the new one is recorded, and making the same window key again tells nobody.
bool WindowList::makeKey(WindowNumber number) {
    auto w = window(number);
    if (!w || !w->canBecomeKey) return false;
    if (key_ && *key_ != number) resignKey();
    key_ = number;
    return true;
}

void WindowList::resignKey() {
    if (!key_) return;
    auto previous = window(*key_);
    // Cleared before the delegate is called, so a delegate that asks or resigns again finds no key
    // window.
    key_.reset();
    if (previous && previous->delegate) previous->delegate->resignedKey();
}

// Windows that ignore the mouse or are fully transparent let the point through to the one below.
// The half-open test gives an edge shared by two adjoining windows to just one of them.
const WindowInfo* WindowList::windowAt(Point p) const {
    std::lock_guard guard(mutex_);
    for (auto w : orderedWindows()) {
        if (w->ignoresMouseEvents || w->alpha <= 0) continue;
        if (w->frame.containsHalfOpen(p)) return w;
    }
    return nullptr;
}

int WindowList::addStatusItem(StatusItemInfo item) {
    item.identifier = nextItem_++;
    statusItems_.push_back(std::move(item));
    return statusItems_.back().identifier;
}

void WindowList::removeStatusItem(int identifier) {
    std::erase_if(statusItems_, [&](const StatusItemInfo& i) { return i.identifier == identifier; });
    if (pressedItem_ == identifier) pressedItem_.reset();
}

StatusItemInfo* WindowList::statusItem(int identifier) {
    for (auto& i : statusItems_)
        if (i.identifier == identifier) return &i;
    return nullptr;
}

Rect WindowList::menuBarFrame() const {
    const auto& displays = Desktop::current().displays();
    if (displays.empty()) return Rect::null();
    const auto& d = displays.front();
    // The bar is what the visible frame leaves free at the top: 900 - 875 gives 25. A difference
    // of 0 or less, or above 60, is not taken for a menu bar and becomes 24.
    double height = d.frame.maxY() - d.visibleFrame.maxY();
    if (!(height > 0 && height <= 60)) height = 24;
    return Rect(d.frame.minX(), d.frame.maxY() - height, d.frame.width(), height);
}

// Items are laid out from right to left in the order they were added. With the bar ending at 1440,
// the first starts from 1440 - 90 = 1350; at length 30 its left edge is 1320, and the next item
// ends at 1316. An unknown identifier gives the null rectangle.
Rect WindowList::statusItemFrame(int identifier) const {
    Rect bar = menuBarFrame();
    if (bar.isNull()) return Rect::null();
    double right = bar.maxX() - clockWidth;
    for (const auto& item : statusItems_) {
        double x = right - item.length;
        if (item.identifier == identifier) return Rect(x, bar.minY(), item.length, bar.height());
        right = x - itemSpacing;
    }
    return Rect::null();
}

void WindowList::setMenuBarPressHandler(std::function<bool(const DesktopEvent&)> handler) {
    menuBarPressHandler() = std::move(handler);
}

bool WindowList::deliverTo(WindowInfo& w, DesktopEvent event) {
    // Other applications' windows handle their own events.
    if (!w.delegate) return false;
    event.windowNumber = w.number;
    // Window coordinates start at the top left with y downwards: in a frame from y 100 to 400, a
    // location at 390 becomes 10.
    event.locationInWindow = {event.location.x - w.frame.minX(), w.frame.maxY() - event.location.y};
    w.delegate->deliver(event);
    return true;
}

// The mask's bit is the number of the button's down type. Clearing it subtracts 1 from the up
// type, so each up enumerator must directly follow its down one.
void WindowList::trackPointer(const DesktopEvent& event) {
    using T = DesktopEvent::Type;
    if (!event.isMouse()) return;
    std::lock_guard guard(mutex_);
    mouse_ = event.location;
    if (event.type == T::leftMouseDown || event.type == T::rightMouseDown)
        pressedButtons_ |= 1u << static_cast<unsigned>(event.type);
    if (event.type == T::leftMouseUp || event.type == T::rightMouseUp)
        pressedButtons_ &= ~(1u << (static_cast<unsigned>(event.type) - 1));
}

// Returns true if something here took the event, which includes a local monitor swallowing it.
// Monitors, handlers and delegates can close windows or remove items, so targets are kept by
// number across the monitor calls and looked up again.
bool WindowList::post(DesktopEvent event) {
    using T = DesktopEvent::Type;
    if (!event.isMouse()) {
        // Command keys the local monitors pass are the main menu's first.
        auto menuTakes = [](const DesktopEvent& e) {
            return e.type == T::keyDown && (e.modifierFlags & DesktopEvent::commandFlag) &&
                   Application::shared().sendKeyEquivalent(e);
        };
        auto w = key_ ? window(*key_) : nullptr;
        // Without a visible key window of this process, only the main menu can take a key, and the
        // monitors are not asked.
        if (!w || !w->onScreen || !w->delegate) return menuTakes(event);
        const bool monitored = event.type == T::keyDown || event.type == T::flagsChanged;
        auto passed = monitored ? LocalEventMonitor::filter(event) : std::optional(event);
        if (passed && menuTakes(*passed)) return true;
        w = key_ ? window(*key_) : nullptr;  // a monitor or the menu may have closed it
        return !passed || (w && w->onScreen && deliverTo(*w, *passed));
    }
    trackPointer(event);
    bool press = event.type == T::leftMouseDown || event.type == T::rightMouseDown;
    bool release = event.type == T::leftMouseUp || event.type == T::rightMouseUp;
    if (press) StatusItem::pressWillBeDelivered(event);
    bool drag = event.type == T::leftMouseDragged || event.type == T::rightMouseDragged;

    if (press) {
        // Forgets a press whose release did not arrive, so drags cannot go to the old target.
        pressedWindow_.reset();
        pressedItem_.reset();
        // While a menu is tracked it gets each press, even one outside its frame. If it has gone,
        // tracking ends and the press is routed as usual.
        if (tracking_) {
            if (auto* menu = window(*tracking_); menu && menu->onScreen && menu->delegate) {
                pressedWindow_ = menu->number;
                return deliverTo(*menu, event);
            }
            tracking_.reset();
        }
        if (menuBarFrame().containsHalfOpen(event.location)) {
            // The menu bar lies above every window but the shielding ones.
            for (const auto& item : statusItems_) {
                if (statusItemFrame(item.identifier).containsHalfOpen(event.location)) {
                    // Copied because the monitor may remove the item, which would leave the loop's
                    // reference dangling; the return below also keeps the loop from going on over
                    // a changed list.
                    const int id = item.identifier;
                    pressedItem_ = id;
                    auto passed = LocalEventMonitor::filter(event);
                    auto* hitItem = statusItem(id);
                    if (passed && hitItem && hitItem->onMouse) hitItem->onMouse(*passed);
                    return true;
                }
            }
            if (auto& handler = menuBarPressHandler(); handler && handler(event)) return true;
        }
        const WindowInfo* hit = windowAt(event.location);
        if (!hit) return false;
        WindowInfo& w = *window(hit->number);
        pressedWindow_ = w.number;
        // Another application's window: the click is noted, a key window of this process resigns
        // and the owner is activated, but the event counts as not taken.
        if (!w.delegate) {
            foreignClicks_.push_back(w.number);
            if (key_ && window(*key_) && window(*key_)->delegate) resignKey();
            if (Desktop::current().application(w.ownerPID)) Desktop::current().activate(w.ownerPID);
            return false;
        }
        if (w.canBecomeKey) makeKey(w.number);
        if (w.activatesOwner && Desktop::current().application(w.ownerPID)) Desktop::current().activate(w.ownerPID);
        const WindowNumber number = w.number;
        auto passed = LocalEventMonitor::filter(event);
        auto* target = window(number);  // a monitor may have closed it
        return !passed || (target && deliverTo(*target, *passed));
    }
    if (release || drag) {
        // A release clears the stored target before delivering, so a handler that posts events of
        // its own starts without a pressed item or window.
        if (pressedItem_) {
            int id = *pressedItem_;
            if (release) pressedItem_.reset();
            auto item = statusItem(id);
            if (item && item->onMouse) item->onMouse(event);
            return item != nullptr;
        }
        if (!pressedWindow_) return false;
        WindowNumber n = *pressedWindow_;
        if (release) pressedWindow_.reset();
        auto w = window(n);
        return w && deliverTo(*w, event);
    }
    // Moves and scrolls go to the window under the pointer; a move tells the
    // window it left that the pointer is gone.
    const WindowInfo* hit = windowAt(event.location);
    // No window under the pointer is a value of its own, so moving from a window to the bare
    // desktop also counts as leaving it.
    std::optional<WindowNumber> now = hit ? std::optional(hit->number) : std::nullopt;
    if (event.type == T::mouseMoved && hoverWindow_ != now) {
        if (hoverWindow_) {
            if (auto left = window(*hoverWindow_)) {
                DesktopEvent exit = event;
                exit.type = T::mouseExited;
                deliverTo(*left, exit);
            }
        }
        hoverWindow_ = now;
    }
    if (!hit) return false;
    return deliverTo(*window(hit->number), event);
}

}  // namespace pellucor::platform
