#include "platform/desktop/mouse.h"

#include <algorithm>

#include "platform/desktop/desktop.h"
#include "platform/desktop/event_monitor.h"
#include "platform/desktop/event_tap.h"
#include "platform/foundation/clock.h"

namespace pellucor::platform {

namespace {

using Type = DesktopEvent::Type;

// Another application dragging one of its windows by the title bar or an edge.
struct ForeignDrag {
    WindowNumber window = 0;
    Rect startFrame;
    Point start;
    // A move goes by each step, so a frame written meanwhile (a window
    // manager's) is kept.
    Point last;
    bool moves = false;
    // How far below the pointer's way the window is held, its title bar
    // kept under the menu bar; given back as the pointer comes down.
    double heldDown = 0;
    // Which edges follow the pointer in a resize.
    bool left = false, right = false, bottom = false, top = false;
};

struct MouseState {
    Point location;
    unsigned buttons = 0;
    unsigned flags = 0;
    // Whether the press that started the held button went to another application.
    bool pressWentAbroad = false;
    std::optional<ForeignDrag> drag;
};

MouseState& state() {
    static MouseState shared;
    return shared;
}

bool isPress(Type type) { return type == Type::leftMouseDown || type == Type::rightMouseDown; }
bool isRelease(Type type) { return type == Type::leftMouseUp || type == Type::rightMouseUp; }
unsigned buttonOf(Type type) {
    return type == Type::rightMouseDown || type == Type::rightMouseUp || type == Type::rightMouseDragged ? Mouse::right
                                                                                                         : Mouse::left;
}

std::optional<ForeignDrag> foreignGrip(const WindowInfo& w, Point p) {
    ForeignDrag drag{w.number, w.frame, p, p};
    const Rect& f = w.frame;
    drag.left = p.x - f.minX() < Mouse::edgeGrip;
    drag.right = f.maxX() - p.x < Mouse::edgeGrip;
    drag.bottom = p.y - f.minY() < Mouse::edgeGrip;
    drag.top = f.maxY() - p.y < Mouse::edgeGrip;
    if (drag.left || drag.right || drag.bottom || drag.top) return drag;
    if (f.maxY() - p.y < Mouse::titleBarHeight) {
        drag.moves = true;
        return drag;
    }
    return std::nullopt;
}

// The top a moved window may reach with the pointer at `p`: the bottom of
// the menu bar of the display the pointer is on. Off every display (where
// the window server would have kept the pointer on one) it is that of the
// nearest display above or below the pointer, else of the nearest; none
// without a display.
std::optional<double> titleBarCeiling(Point p) {
    std::optional<double> ceiling;
    std::pair<bool, double> nearest;
    for (const DisplayConfig& display : Desktop::current().displays()) {
        const Rect& f = display.frame;
        const double dx = std::max({f.minX() - p.x, 0.0, p.x - f.maxX()});
        const double dy = std::max({f.minY() - p.y, 0.0, p.y - f.maxY()});
        const std::pair<bool, double> distance{dx > 0, dx * dx + dy * dy};
        if (!ceiling || distance < nearest) {
            ceiling = display.visibleFrame.maxY();
            nearest = distance;
        }
    }
    return ceiling;
}

Rect followed(ForeignDrag& drag, Point p, const WindowInfo& w) {
    if (drag.moves) {
        const double wanted = w.frame.minY() + drag.heldDown + p.y - drag.last.y;
        const auto ceiling = titleBarCeiling(p);
        const double y = ceiling ? std::min(wanted, *ceiling - w.frame.height()) : wanted;
        drag.heldDown = wanted - y;
        return {w.frame.minX() + p.x - drag.last.x, y, w.frame.width(), w.frame.height()};
    }
    const double dx = p.x - drag.start.x, dy = p.y - drag.start.y;
    const Rect& f = drag.startFrame;
    const Size minimum = w.minimumSize.value_or(Size{1, 1});
    double minX = f.minX(), maxX = f.maxX(), minY = f.minY(), maxY = f.maxY();
    if (drag.left) minX = std::min(minX + dx, maxX - minimum.width);
    if (drag.right) maxX = std::max(maxX + dx, minX + minimum.width);
    if (drag.bottom) minY = std::min(minY + dy, maxY - minimum.height);
    if (drag.top) maxY = std::max(maxY + dy, minY + minimum.height);
    return {minX, minY, maxX - minX, maxY - minY};
}

void followForeignDrag(WindowList& windows, const DesktopEvent& event) {
    auto& s = state();
    if (isPress(event.type)) {
        s.drag.reset();
        const WindowInfo* hit = windows.windowAt(event.location);
        if (event.type == Type::leftMouseDown && hit && !hit->delegate && hit->level == WindowLevel::normal)
            s.drag = foreignGrip(*hit, event.location);
        return;
    }
    if (!s.drag) return;
    if (isRelease(event.type)) {
        s.drag.reset();
        return;
    }
    if (event.type != Type::leftMouseDragged) return;
    ForeignDrag& drag = *s.drag;
    windows.withWindow(drag.window, [&](WindowInfo& w) { w.frame = followed(drag, event.location, w); });
    drag.last = event.location;
}

}  // namespace

Point Mouse::location() { return state().location; }
unsigned Mouse::pressedButtons() { return state().buttons; }
unsigned Mouse::modifierFlags() { return state().flags; }
void Mouse::setModifierFlags(unsigned flags) { state().flags = flags; }

bool Mouse::post(DesktopEvent event) {
    auto& s = state();
    if (event.timestamp == 0) event.timestamp = Clock::current().uptime();
    s.location = event.location;
    s.flags = event.modifierFlags;
    if (isPress(event.type)) s.buttons |= buttonOf(event.type);
    if (isRelease(event.type)) s.buttons &= ~buttonOf(event.type);
    WindowList& windows = WindowList::current();
    windows.trackPointer(event);

    if (!EventTap::deliver(event)) return false;

    if (isPress(event.type)) {
        const WindowInfo* hit = windows.windowAt(event.location);
        s.pressWentAbroad = !hit || !hit->delegate;
    }
    const bool abroad = isPress(event.type) || isRelease(event.type) || event.type == Type::leftMouseDragged ||
                                event.type == Type::rightMouseDragged
                            ? s.pressWentAbroad
                            : !windows.windowAt(event.location) || !windows.windowAt(event.location)->delegate;
    if (abroad) EventMonitor::postGlobal(event);
    windows.post(event);
    followForeignDrag(windows, event);
    return true;
}

bool Mouse::post(DesktopEvent::Type type, Point location, unsigned modifierFlags) {
    DesktopEvent event;
    event.type = type;
    event.location = location;
    event.modifierFlags = modifierFlags;
    return post(event);
}

void Mouse::reset() { state() = {}; }

}  // namespace pellucor::platform
