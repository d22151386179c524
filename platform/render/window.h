#pragma once

// Windows and panels of this process on the simulated desktop. A window has a
// frame in the screens' space, a level, an alpha (which can be animated on
// the main run loop's clock), an order among the other windows of the window
// list and a content view hosted by the view layer. Pointer and key events
// that the window list routes here are handed to the view tree, in the
// window's own coordinates (top-left origin, y down).

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/desktop/window_list.h"
#include "platform/render/canvas.h"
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
}  // namespace WindowStyle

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

    int level() const { return level_; }
    void setLevel(int level);
    double alphaValue() const;
    void setAlphaValue(double alpha);
    std::string title() const { return title_; }
    void setTitle(std::string title);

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
    void setCanHide(bool canHide) { canHide_ = canHide; }

    // Ordering and key state.
    bool isVisible() const;
    void orderFront();
    // Orders the window front without making the application active.
    void orderFrontRegardless();
    void orderBack();
    void orderOut();
    void makeKeyAndOrderFront();
    void makeKey();
    bool isKeyWindow() const;
    virtual bool canBecomeKeyWindow() const;
    // Orders out and, unlike `orderOut`, tells the close handler.
    void close();
    std::function<void()> onClose;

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
    virtual void sendEvent(const DesktopEvent& event);

    // Draws the window (chrome, background and content) with its top-left
    // corner at the canvas origin; its alpha is left to whoever composites it.
    void draw(Canvas& canvas, std::optional<Backdrop> backdrop = std::nullopt);
    // A picture of the window alone, at 1x or 2x.
    std::unique_ptr<Canvas> picture(double scale = 1);
    bool writePng(const std::string& path, double scale = 1);

    void refresh() override;
    void resignedKey() override {}

  protected:
    // What the window list keeps of this window, added again when the list
    // was replaced.
    WindowInfo& record() const;
    virtual bool activatesOnClick() const;

  private:
    struct Animation;
    void sync() const;
    void settle() const;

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
    bool visible_ = false;
    bool sizesToFit_ = true;
    bool pressed_ = false;
    std::shared_ptr<ui::ViewHost> host_;
    mutable std::shared_ptr<Animation> animation_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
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
