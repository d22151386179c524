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
    // How far beside the pointer's way the window is held, a grip of its
    // title bar kept over the display; given back as the pointer returns.
    double heldAside = 0;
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

// Where the window server keeps a pointer sent to `p`: `p` on a display;
// off every display, the nearest point of the display above or below it
// (a pointer pushed past a top or bottom edge stays over that edge), else
// of the nearest display; `p` itself without a display.
Point onDisplays(Point p) {
    std::optional<Point> kept;
    std::pair<bool, double> nearest;
    for (const DisplayConfig& display : Desktop::current().displays()) {
        const Rect& f = display.frame;
        const Point on{std::clamp(p.x, f.minX(), f.maxX()), std::clamp(p.y, f.minY(), f.maxY())};
        const double dx = on.x - p.x, dy = on.y - p.y;
        const std::pair<bool, double> distance{dx != 0, dx * dx + dy * dy};
        if (!kept || distance < nearest) kept = on, nearest = distance;
    }
    return kept.value_or(p);
}

// The top a moved window may reach with the pointer at `p`: the bottom of
// the menu bar of the display the pointer is on; none without a display.
std::optional<double> titleBarCeiling(Point p) {
    for (const DisplayConfig& display : Desktop::current().displays())
        if (display.frame.containsInclusive(p)) return display.visibleFrame.maxY();
    return std::nullopt;
}

// The left a moved window may take with the pointer at `p`: a grip of its
// title bar stays over the pointer's display, unless the window stood
// further out already (it is not pulled in); any left without a display.
double titleBarLeft(double wanted, const Rect& frame, Point p) {
    for (const DisplayConfig& display : Desktop::current().displays()) {
        const Rect& f = display.frame;
        if (!f.containsInclusive(p)) continue;
        const double lowest = std::min(f.minX() + Mouse::titleBarKept - frame.width(), frame.minX());
        const double highest = std::max(f.maxX() - Mouse::titleBarKept, frame.minX());
        return std::clamp(wanted, lowest, highest);
    }
    return wanted;
}

Rect followed(ForeignDrag& drag, Point p, const WindowInfo& w) {
    if (drag.moves) {
        const double wanted = w.frame.minY() + drag.heldDown + p.y - drag.last.y;
        const auto ceiling = titleBarCeiling(p);
        const double y = ceiling ? std::min(wanted, *ceiling - w.frame.height()) : wanted;
        drag.heldDown = wanted - y;
        const double wantedLeft = w.frame.minX() + drag.heldAside + p.x - drag.last.x;
        const double x = titleBarLeft(wantedLeft, w.frame, p);
        drag.heldAside = wantedLeft - x;
        return {x, y, w.frame.width(), w.frame.height()};
    }
    const double dx = p.x - drag.start.x, dy = p.y - drag.start.y;
    const Rect& f = drag.startFrame;
    const Size minimum = w.minimumSize.value_or(Size{1, 1});
    double minX = f.minX(), maxX = f.maxX(), minY = f.minY(), maxY = f.maxY();
    if (drag.left) minX = std::min(minX + dx, maxX - minimum.width);
    if (drag.right) maxX = std::max(maxX + dx, minX + minimum.width);
    if (drag.bottom) minY = std::min(minY + dy, maxY - minimum.height);
    if (drag.top) {
        // The top edge stops at the menu bar of the display it was gripped
        // on, the title bar kept under it.
        const auto ceiling = titleBarCeiling(drag.start);
        const double top = ceiling && f.maxY() <= *ceiling ? std::min(maxY + dy, *ceiling) : maxY + dy;
        maxY = std::max(top, minY + minimum.height);
    }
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
    event.location = onDisplays(event.location);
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

void Mouse::displaysChanged() {
    auto& s = state();
    const Point kept = onDisplays(s.location);
    if (kept == s.location) return;
    s.location = kept;
    // A window dragged by its title bar or an edge stays where it was gathered.
    s.drag.reset();
    DesktopEvent moved;
    moved.type = Type::mouseMoved;
    moved.location = kept;
    WindowList::current().trackPointer(moved);
}

void Mouse::reset() { state() = {}; }

}  // namespace pellucor::platform
