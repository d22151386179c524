#pragma once

// Windows and panels of this process on the simulated desktop. A window has a
// frame in the screens' space, a level, an alpha (which can be animated on
// the main run loop's clock), an order among the other windows of the window
// list and a content view hosted by the view layer. Pointer and key events
// that the window list routes here are handed to the view tree, in the
// window's own coordinates (top-left origin, y down).

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/desktop/screen.h"
#include "platform/desktop/window_list.h"
#include "platform/render/canvas.h"
#include "platform/render/damage_renderer.h"
#include "platform/render/renderer.h"
#include "platform/ui/animation.h"
#include "platform/ui/view_host.h"

namespace pellucor::platform::render {

// Style mask bits as the platform numbers them.
namespace WindowStyle {
inline constexpr unsigned borderless = 0;
inline constexpr unsigned titled = 1;
inline constexpr unsigned closable = 2;
inline constexpr unsigned miniaturizable = 4;
inline constexpr unsigned resizable = 8;
inline constexpr unsigned nonactivatingPanel = 128;
// The content fills the whole window, under a title bar that takes no room.
inline constexpr unsigned fullSizeContentView = 0x8000;
}  // namespace WindowStyle

// Collection behaviour bits as the platform numbers them.
namespace WindowCollectionBehavior {
inline constexpr unsigned moveToActiveSpace = 1u << 1;
inline constexpr unsigned ignoresCycle = 1u << 6;
inline constexpr unsigned fullScreenAuxiliary = 1u << 8;
inline constexpr unsigned fullScreenNone = 1u << 9;
}  // namespace WindowCollectionBehavior

enum class TitleVisibility { visible = 0, hidden = 1 };
// The buttons of a titled window's title bar, numbered as the platform does.
enum class StandardWindowButton { close = 0, miniaturize = 1, zoom = 2 };
enum class WindowTabbingMode { automatic = 0, preferred = 1, disallowed = 2 };
enum class WindowAnimationBehavior { automatic = 0, none = 2, documentWindow = 3, utilityWindow = 4, alertPanel = 5 };
enum class ToolbarStyle { automatic = 0, expanded = 1, preference = 2, unified = 3, unifiedCompact = 4 };
enum class TitlebarSeparatorStyle { automatic = 0, none = 1, line = 2, shadow = 3 };

// A window's toolbar, known by its identifier; items are the caller's.
struct Toolbar {
    std::string identifier;
};

class Window : public WindowDelegate {
  public:
    // The height a title bar adds above the content of a titled window.
    static constexpr double titleBarHeight = 28;

    // `contentRect` in the screens' space.
    Window(Rect contentRect, unsigned styleMask);
    ~Window() override;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    WindowNumber windowNumber() const { return number_; }
    unsigned styleMask() const { return styleMask_; }

    Rect frame() const;
    Rect contentRect() const;
    void setFrame(Rect frame);
    // Keeps the frame's bottom-left corner where it is.
    void setContentSize(Size size);
    void setFrameTopLeftPoint(Point topLeft);
    // The content rectangle a frame gives this window's style, and back.
    Rect contentRectForFrameRect(Rect frame) const;
    Rect frameRectForContentRect(Rect content) const;
    // The simulated displays are all drawn at 2x.
    double backingScaleFactor() const { return 2; }
    // `rect` with every edge moved to the nearest device pixel.
    Rect backingAlignedRect(Rect rect) const;
    // Where a frame set or animated to `frame` really goes, given the screen
    // that holds most of it (off every screen, the nearest; none without a
    // screen). A titled window keeps
    // its top edge below the top of the screen's visible frame, so its title
    // bar stays reachable; other windows go where they are put.
    virtual Rect constrainFrameRect(Rect frame, const Screen* screen) const;

    int level() const { return level_; }
    void setLevel(int level);
    double alphaValue() const;
    void setAlphaValue(double alpha);
    std::string title() const { return title_; }
    void setTitle(std::string title);

    // The title bar: see-through (content shows under it) and with or without
    // its title. The window's buttons stay either way.
    bool titlebarAppearsTransparent() const { return titlebarTransparent_; }
    void setTitlebarAppearsTransparent(bool transparent) { titlebarTransparent_ = transparent; }
    TitleVisibility titleVisibility() const { return titleVisibility_; }
    void setTitleVisibility(TitleVisibility visibility) { titleVisibility_ = visibility; }
    const std::optional<Toolbar>& toolbar() const { return toolbar_; }
    void setToolbar(std::optional<Toolbar> toolbar) { toolbar_ = std::move(toolbar); }
    ToolbarStyle toolbarStyle() const { return toolbarStyle_; }
    void setToolbarStyle(ToolbarStyle style) { toolbarStyle_ = style; }
    TitlebarSeparatorStyle titlebarSeparatorStyle() const { return separatorStyle_; }
    void setTitlebarSeparatorStyle(TitlebarSeparatorStyle style) { separatorStyle_ = style; }
    // A press on the background (on no control) and a drag move the window;
    // a titled window moves by its title bar and a resizable one resizes
    // from a press just inside an edge, either way.
    bool isMovableByWindowBackground() const { return movableByBackground_; }
    void setMovableByWindowBackground(bool movable) { movableByBackground_ = movable; }
    // The rounding of the window's corners.
    virtual double _cornerRadius() const;

    bool isOpaque() const { return opaque_; }
    void setOpaque(bool opaque) { opaque_ = opaque; }
    // None: clear.
    std::optional<RGBA> backgroundColor() const { return background_; }
    void setBackgroundColor(std::optional<RGBA> color) { background_ = color; }
    bool hasShadow() const { return hasShadow_; }
    void setHasShadow(bool shadow);
    bool ignoresMouseEvents() const { return ignoresMouse_; }
    void setIgnoresMouseEvents(bool ignores);
    bool hidesOnDeactivate() const { return hidesOnDeactivate_; }
    void setHidesOnDeactivate(bool hides) { hidesOnDeactivate_ = hides; }
    bool canHide() const { return canHide_; }
    void setCanHide(bool canHide) {
        canHide_ = canHide;
        sync();
    }
    // The smallest frame size the user can resize to (and other processes
    // can write); the window's own frame setters are not held to it.
    std::optional<Size> minSize() const { return minSize_; }
    void setMinSize(std::optional<Size> size);
    // A disabled title-bar button is drawn greyed and does nothing.
    bool isStandardButtonEnabled(StandardWindowButton button) const;
    void setStandardButtonEnabled(StandardWindowButton button, bool enabled);
    // Kept by its owner either way here; the flag is what the owner asked for.
    bool isReleasedWhenClosed() const { return releasedWhenClosed_; }
    void setReleasedWhenClosed(bool released) { releasedWhenClosed_ = released; }
    WindowTabbingMode tabbingMode() const { return tabbingMode_; }
    void setTabbingMode(WindowTabbingMode mode) { tabbingMode_ = mode; }
    WindowAnimationBehavior animationBehavior() const { return animationBehavior_; }
    void setAnimationBehavior(WindowAnimationBehavior behavior) { animationBehavior_ = behavior; }
    unsigned collectionBehavior() const { return collectionBehavior_; }
    void setCollectionBehavior(unsigned behavior) { collectionBehavior_ = behavior; }
    // The zoom button of the title bar.
    bool isZoomButtonEnabled() const { return isStandardButtonEnabled(StandardWindowButton::zoom); }
    void setZoomButtonEnabled(bool enabled) { setStandardButtonEnabled(StandardWindowButton::zoom, enabled); }

    // Ordering and key state.
    bool isVisible() const;
    void orderFront();
    // Orders the window front without making the application active.
    void orderFrontRegardless();
    void orderBack();
    void orderOut();
    void makeKeyAndOrderFront();
    void makeKey();
    // A miniaturised window is off screen and not visible; brought back, it
    // is key again. Every window can be; its title bar's button and
    // "performMiniaturize:" need the miniaturizable style.
    bool isMiniaturized() const { return miniaturized_; }
    void miniaturize();
    void deminiaturize();
    bool isKeyWindow() const;
    virtual bool canBecomeKeyWindow() const;
    // Orders out and, unlike `orderOut`, tells the close handler. An
    // attached sheet ends first.
    void close();
    std::function<void()> onClose;
    // Asked before "performClose:" (the close button) closes the window;
    // false keeps it open.
    std::function<bool()> shouldClose;

    // Animates the frame and/or the alpha over `duration` seconds along a
    // timing curve; `completion` runs on the main run loop once the duration
    // has passed (also when a later change interrupted the animation).
    void animate(double duration, ui::UnitCurve curve, std::optional<Rect> frame, std::optional<double> alpha,
                 std::function<void()> completion = nullptr);

    // The content view. With `sizesToFit`, the content takes the view's
    // fitting size (the frame's bottom-left corner stays put) every time the
    // view changes; without it, the view is laid out in the content size.
    void setContentView(ui::View view, bool sizesToFit = true);
    ui::ViewHost* host() { return host_.get(); }
    // Evaluates and lays the content out, and fits the window to it.
    void layoutIfNeeded();

    // Event delivery: the window list calls `deliver`, which passes the event
    // through `sendEvent`; a subclass may filter events there.
    void deliver(const DesktopEvent& event) final;
    // Its display went away: the window server put it on another.
    void windowServerMoved(Rect frame) override { setFrame(frame); }
    // A move or resize under way ends where the window stands; the rest of
    // its drag, to the release, is taken and dropped.
    void displaysChanged() override;
    virtual void sendEvent(const DesktopEvent& event);

    // Draws the window (chrome, background and content) with its top-left
    // corner at the canvas origin; its alpha is left to whoever composites it.
    void draw(Canvas& canvas, std::optional<Backdrop> backdrop = std::nullopt);
    // A picture of the window alone, at 1x or 2x.
    std::unique_ptr<Canvas> picture(double scale = 1);
    bool writePng(const std::string& path, double scale = 1);
    // What the last drawing painted anew, in the window's points (top left).
    std::vector<Rect> lastDamage() const { return drawing_ ? drawing_->lastDamage() : std::vector<Rect>{}; }

    void refresh() override;
    void resignedKey() override {}
    // "performClose:" closes a closable window, "performMiniaturize:"
    // miniaturises a miniaturizable one.
    bool performAction(const std::string& action) override;

    // Sheets: a window attached to the top of this one's content, which
    // keeps it alive while attached. One sheet at a time: asking for a
    // second while one is attached is refused (false).
    bool beginSheet(std::shared_ptr<Window> sheet);
    // Orders the attached sheet out and lets it go.
    void endSheet();
    Window* attachedSheet() const { return attachedSheet_.get(); }
    Window* sheetParent() const { return sheetParent_; }

  protected:
    // After every change of the frame made through the setters.
    virtual void frameDidChange() {}
    // What the window list keeps of this window, added again when the list
    // was replaced.
    WindowInfo& record() const;
    virtual bool activatesOnClick() const;

  private:
    struct Animation;
    void sync() const;
    void settle() const;
    Rect constrained(Rect frame) const;
    // How far the content starts below the window's top edge.
    double titleBarInset() const;
    bool pressIsOnBackground(ui::ViewHost& host, Point p) const;
    // Background, title bar and buttons around `content`.
    void drawChrome(Canvas& canvas, const std::function<void()>& content);

    WindowNumber number_ = 0;
    unsigned styleMask_;
    mutable Rect frame_;
    int level_ = WindowLevel::normal;
    mutable double alpha_ = 1;
    std::string title_;
    bool opaque_ = true;
    std::optional<RGBA> background_ = RGBA{0.96, 0.96, 0.96, 1};
    bool hasShadow_ = true;
    bool ignoresMouse_ = false;
    bool hidesOnDeactivate_ = false;
    bool canHide_ = true;
    std::optional<Size> minSize_;
    std::array<bool, 3> buttonsEnabled_{true, true, true};
    bool releasedWhenClosed_ = true;
    WindowTabbingMode tabbingMode_ = WindowTabbingMode::automatic;
    WindowAnimationBehavior animationBehavior_ = WindowAnimationBehavior::automatic;
    unsigned collectionBehavior_ = 0;
    bool visible_ = false;
    bool miniaturized_ = false;
    bool sizesToFit_ = true;
    bool pressed_ = false;
    bool titlebarTransparent_ = false;
    TitleVisibility titleVisibility_ = TitleVisibility::visible;
    std::optional<Toolbar> toolbar_;
    ToolbarStyle toolbarStyle_ = ToolbarStyle::automatic;
    TitlebarSeparatorStyle separatorStyle_ = TitlebarSeparatorStyle::automatic;
    bool movableByBackground_ = false;
    // Where a move by the background or the title bar started: the pointer
    // on the screen and the frame's origin.
    std::optional<std::pair<Point, Point>> backgroundDrag_;
    // A resize from the edges a press was near.
    static constexpr unsigned leftEdge = 1, rightEdge = 2, topEdge = 4, bottomEdge = 8;
    static constexpr double resizeMargin = 5;
    struct Resize {
        unsigned edges = 0;
        Point start;
        Rect frame;
    };
    std::optional<Resize> resize_;
    // A move or resize the displays ended: its drag and release go nowhere.
    bool endedGesture_ = false;
    // The edges within the margin of a point (top left, y down).
    unsigned edgesNear(Point p) const;
    // The frame a resize gives with the pointer at `pointer`, no smaller than the minimum.
    Rect resizedFrame(const Resize& resize, Point pointer) const;
    std::shared_ptr<ui::ViewHost> host_;
    // The window's picture, kept between drawings and redrawn where it changed.
    std::shared_ptr<DamageRenderer> drawing_;
    std::uint64_t chromeKey_ = 0;
    mutable std::shared_ptr<Animation> animation_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::shared_ptr<Window> attachedSheet_;
    Window* sheetParent_ = nullptr;
};

// A panel: becomes key only when it must (unless told otherwise), and with
// the non-activating style never makes the application active.
class Panel : public Window {
  public:
    Panel(Rect contentRect, unsigned styleMask) : Window(contentRect, styleMask) {}

    bool isFloatingPanel() const { return floating_; }
    void setFloatingPanel(bool floating);
    bool becomesKeyOnlyIfNeeded() const { return keyOnlyIfNeeded_; }
    void setBecomesKeyOnlyIfNeeded(bool v) { keyOnlyIfNeeded_ = v; }

  protected:
    bool activatesOnClick() const override;

  private:
    bool floating_ = false;
    bool keyOnlyIfNeeded_ = false;
};

}  // namespace pellucor::platform::render
