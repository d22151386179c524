#pragma once

// The simulated window server: every window on the simulated screens (ours
// and other applications'), in level and front-to-back order, the key
// window, the menu bar's status items, and the routing of pointer and key
// events to the window they belong to.
//
// Frames are in the screens' space (bottom-left origin, y up), as the
// display frames are.
//
// Other applications' windows are also what the accessibility stand-in reads
// and writes from connection threads, so the list is guarded by one lock:
// every method takes it, and readers off the main thread (or readers that
// must not race with those threads) use `snapshot` or `withWindow`.

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/geometry/geometry.h"

namespace pellucor::platform {

using WindowNumber = int;

// Window levels as the platform numbers them.
namespace WindowLevel {
inline constexpr int normal = 0;
inline constexpr int floating = 3;
inline constexpr int dock = 20;
inline constexpr int mainMenu = 24;
inline constexpr int statusBar = 25;
inline constexpr int popUpMenu = 101;
inline constexpr int screenSaver = 1000;
// Above everything, the lock screen included.
inline constexpr int shielding = 2147483628;
}  // namespace WindowLevel

struct DesktopEvent {
    // Raw values as the platform numbers its event types.
    enum class Type {
        leftMouseDown = 1,
        leftMouseUp = 2,
        rightMouseDown = 3,
        rightMouseUp = 4,
        mouseMoved = 5,
        leftMouseDragged = 6,
        rightMouseDragged = 7,
        mouseExited = 9,
        keyDown = 10,
        keyUp = 11,
        flagsChanged = 12,
        scrollWheel = 22,
    };
    // Modifier flag bits as the platform sets them.
    static constexpr unsigned shiftFlag = 1u << 17, controlFlag = 1u << 18, optionFlag = 1u << 19,
                              commandFlag = 1u << 20;

    Type type = Type::leftMouseDown;
    Point location;  // screen space
    unsigned modifierFlags = 0;
    std::uint16_t keyCode = 0;
    std::string characters;
    int clickCount = 1;
    double deltaX = 0, deltaY = 0;
    double timestamp = 0;
    // Filled in on delivery.
    WindowNumber windowNumber = 0;
    Point locationInWindow;  // from the window's top-left corner, y down

    bool isMouse() const { return type != Type::keyDown && type != Type::keyUp && type != Type::flagsChanged; }
};

// What the window server calls on a window that belongs to this process.
class WindowDelegate {
  public:
    virtual ~WindowDelegate() = default;
    virtual void deliver(const DesktopEvent& event) = 0;
    // Brings the record up to date (an animated frame or alpha) before it is read.
    virtual void refresh() {}
    // Told when the window stopped being the key window.
    virtual void resignedKey() {}
    // A menu action sent to the first responder while the window is key
    // ("performClose:"…); false when the window does not handle it.
    virtual bool performAction(const std::string& action) {
        (void)action;
        return false;
    }
    // The window server moved the window (its display went away): the
    // window takes `frame` as if it had been set.
    virtual void windowServerMoved(Rect frame) { (void)frame; }
    // The displays changed (after any gathering): a gesture on the window
    // ends, a transient window on a gone display closes.
    virtual void displaysChanged() {}
};

struct WindowInfo {
    WindowNumber number = 0;
    pid_t ownerPID = 0;
    std::string ownerName;
    std::string title;
    Rect frame;
    int level = WindowLevel::normal;
    double alpha = 1;
    bool onScreen = false;
    bool ignoresMouseEvents = false;
    bool canBecomeKey = true;
    // A click makes the owner the front application (not for non-activating panels).
    bool activatesOwner = true;
    bool hasShadow = true;
    // Ordered out while the application is hidden.
    bool canHide = true;
    // A palette: off screen while its application is not the active one,
    // back on screen when it is again (`hiddenInactive` meanwhile).
    bool hidesOnDeactivate = false;
    bool hiddenInactive = false;
    WindowDelegate* delegate = nullptr;  // windows of this process

    // What accessibility reads of another application's window.
    std::string role = "AXWindow";
    std::string subrole = "AXStandardWindow";
    bool minimized = false;  // minimised windows are off screen
    bool fullScreen = false;
    bool positionSettable = true;
    bool sizeSettable = true;
    // Attributes the application answers with an error value.
    std::vector<std::string> failingAttributes;
    // The element's window number cannot be read (reads as 0).
    bool hidesWindowNumber = false;

    // The application's own rules for a write of its frame.
    std::optional<Size> minimumSize;
    std::optional<Size> maximumSize;
    // Sizes come in whole steps from the minimum (a terminal's cell grid).
    std::optional<Size> sizeStep;
    enum class WriteRule { takes, refuses, nudges };
    WriteRule writeRule = WriteRule::takes;
    // How far a `nudges` window moves after each position write.
    Point nudge{0, 0};
    // Bumped when the application recreates the window: elements made
    // before then are stale.
    int generation = 0;
};

// `frame` moved into `room` as little as it takes, cut to the room first
// where it is larger (not below the window's minimum, and not at all when
// its size is fixed); a window still larger keeps its top-left corner in.
Rect fittedInside(Rect frame, Rect room, const WindowInfo& window);

// A drawn image's pixels: straight (not premultiplied) RGBA rows.
struct ImagePixels {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
};

// What a status item's button shows: a system symbol by name, or an image
// drawn on demand at each scale it is wanted.
struct StatusItemImage {
    std::string symbolName;
    Size size;
    // Only a template's opacity counts: the menu bar draws it in its own ink.
    bool isTemplate = true;
    // The image at `scale` pixels a point; none when it could not be drawn.
    std::function<std::optional<ImagePixels>(double scale)> draw;
};

struct StatusItemInfo {
    int identifier = 0;
    double length = 24;
    std::string title;
    StatusItemImage image;
    std::string toolTip;
    bool appearsDisabled = false;
    bool highlighted = false;
    std::function<void(const DesktopEvent&)> onMouse;  // presses and releases inside the item
};

class WindowList {
  public:
    static WindowList& current();
    // Replaces the list with an empty one (windows of this process stay
    // registered with the old one only until they are ordered again).
    static WindowList& reset();

    // Adds a window (off screen unless `onScreen`); a number of 0 gets a new one.
    WindowNumber add(WindowInfo info);
    void remove(WindowNumber number);
    // For windows of this process and for setting up the world on the main
    // thread; another application's fields may change under a connection.
    WindowInfo* window(WindowNumber number);
    const WindowInfo* window(WindowNumber number) const;
    // Runs `change` on the window under the lock; false when there is none.
    bool withWindow(WindowNumber number, const std::function<void(WindowInfo&)>& change);
    // Copies of the on-screen windows, front to back (with `all`, the
    // off-screen ones follow in list order).
    std::vector<WindowInfo> snapshot(bool all = false) const;
    // The application recreated the window: same number, new generation.
    void recreate(WindowNumber number);
    // Brings an application's on-screen windows above every other window of
    // their level, keeping their own order (its front window stays first).
    void raiseWindowsOf(pid_t pid);
    // The height that turns the screens' space into the top-left space of
    // accessibility and the window server: the top of the first display.
    double flipHeight() const;
    void setFlipHeight(double height);
    // The window server's list and description calls fail while this is false.
    void setWindowServerAnswers(bool answers);
    bool windowServerAnswers() const;

    // The active application (0: none): other applications' palettes hide.
    void setActiveApplication(pid_t pid);
    // Ordering within a level; ordering in puts the window on screen (a
    // palette of an inactive application only once it is active).
    void orderFront(WindowNumber number);
    void orderBack(WindowNumber number);
    void orderOut(WindowNumber number);
    // On-screen windows, front to back: higher levels first, then by order.
    std::vector<const WindowInfo*> orderedWindows() const;
    std::vector<const WindowInfo*> windowsOf(pid_t pid) const;

    std::optional<WindowNumber> keyWindow() const { return key_; }
    // Makes the window key (when it can be); the previous key window resigns.
    bool makeKey(WindowNumber number);
    void resignKey();

    // The front-most on-screen window under a point that takes the mouse.
    const WindowInfo* windowAt(Point screenPoint) const;

    // Status items of the menu bar, laid out from the right end of the main
    // display's menu bar leftwards, in the order they were added.
    int addStatusItem(StatusItemInfo item);
    void removeStatusItem(int identifier);
    StatusItemInfo* statusItem(int identifier);
    const std::vector<StatusItemInfo>& statusItems() const { return statusItems_; }
    // The item's frame in screen space; null when it is not there.
    Rect statusItemFrame(int identifier) const;
    // The menu bar of the main display, in screen space (null without a display).
    Rect menuBarFrame() const;

    // While a menu is open it tracks the mouse: every press goes to its
    // window, wherever it lands (a press outside closes it), and the window
    // under the pointer is neither made key nor activated.
    void setMenuTracking(std::optional<WindowNumber> menu) { tracking_ = menu; }
    std::optional<WindowNumber> menuTracking() const { return tracking_; }
    // Presses in the menu bar that land on no status item (the menus'
    // titles) are offered here first, process-wide; true takes the press.
    static void setMenuBarPressHandler(std::function<bool(const DesktopEvent&)> handler);

    // Delivers an event of the pointer or the keyboard: presses go to the
    // window (or status item) under the pointer, drags and releases to where
    // the press went, moves to the window under the pointer (with an exit to
    // the one it left), keys to the key window. Answers whether a window or
    // item of this process took it.
    bool post(DesktopEvent event);
    // Takes the pointer's place and buttons from a mouse event, as the
    // hardware reports them: before any tap, monitor or window sees it.
    void trackPointer(const DesktopEvent& event);
    Point mouseLocation() const { return mouse_; }
    // Bits (1 << press type) of the mouse buttons held down.
    unsigned pressedMouseButtons() const { return pressedButtons_; }
    // Windows of other applications that received clicks, in order (their
    // owners would have handled them).
    const std::vector<WindowNumber>& foreignClicks() const { return foreignClicks_; }

    // The lock over the windows (recursive: delegates refreshing their own
    // record call back in).
    std::recursive_mutex& lock() const { return mutex_; }

  private:
    bool deliverTo(WindowInfo& w, DesktopEvent event);
    std::vector<const WindowInfo*> orderedLocked() const;
    // Takes a palette of an inactive application off screen.
    void holdBackIfInactive(WindowInfo& w);

    mutable std::recursive_mutex mutex_;
    double flipHeight_ = 0;
    bool windowServerAnswers_ = true;
    std::vector<WindowInfo> windows_;  // back to front within the whole list
    std::optional<WindowNumber> key_;
    pid_t active_ = 0;
    WindowNumber next_ = 100;
    std::vector<StatusItemInfo> statusItems_;
    int nextItem_ = 1;
    Point mouse_;
    unsigned pressedButtons_ = 0;
    std::optional<WindowNumber> pressedWindow_;
    std::optional<int> pressedItem_;
    std::optional<WindowNumber> hoverWindow_;
    std::optional<WindowNumber> tracking_;
    std::vector<WindowNumber> foreignClicks_;
};

}  // namespace pellucor::platform
