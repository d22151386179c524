/*
 * Keeps a window's geometry, look and content, publishes them as a record in the shared
 * WindowList, and turns desktop events into window gestures or calls on the content's ViewHost.
 * Setters change the members and then call sync, which copies them into the record; running
 * animations are brought up to date by settle when the frame or alpha is read. Layout comes before
 * ordering, event delivery and drawing, since content that sizes its window can change the frame.
 * Frames have y upwards, while event points within the window and drawing have y downwards from
 * its top. Work left for the run loop holds a weak reference to the alive_ flag and checks it
 * before touching the window.
 */
#include "platform/render/window.h"

#include <algorithm>

#include "platform/desktop/current_event.h"
#include "platform/desktop/desktop.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/run_loop.h"
#include "platform/render/confirmation_sheet.h"
#include "platform/render/mix_hash.h"
#include "platform/render/pango_text_measurer.h"
#include "platform/render/pop_up_menu_window.h"
#include "platform/render/text_engine.h"

namespace pellucor::platform::render {

namespace {

// Two codes, 36 and 76, give the same return key. A code not listed becomes Key::character, and
// the text then comes from the event's characters, which sendEvent passes along.
ui::Key keyFor(std::uint16_t keyCode) {
    switch (keyCode) {
        case 36:
        case 76:
            return ui::Key::returnKey;
        case 53:
            return ui::Key::escape;
        case 51:
            return ui::Key::deleteKey;
        case 117:
            return ui::Key::forwardDelete;
        case 48:
            return ui::Key::tab;
        case 49:
            return ui::Key::space;
        case 123:
            return ui::Key::leftArrow;
        case 124:
            return ui::Key::rightArrow;
        case 125:
            return ui::Key::downArrow;
        case 126:
            return ui::Key::upArrow;
        case 115:
            return ui::Key::home;
        case 119:
            return ui::Key::end;
        default:
            return ui::Key::character;
    }
}

// Each flag is tested by itself, so modifiers held together add up; flags other than these four
// are dropped.
ui::EventModifiers modifiersFor(unsigned flags) {
    ui::EventModifiers m;
    if (flags & DesktopEvent::shiftFlag) m = m | ui::EventModifiers::shift();
    if (flags & DesktopEvent::controlFlag) m = m | ui::EventModifiers::control();
    if (flags & DesktopEvent::optionFlag) m = m | ui::EventModifiers::option();
    if (flags & DesktopEvent::commandFlag) m = m | ui::EventModifiers::command();
    return m;
}

double lerp(double a, double b, double t) { return a + (b - a) * t; }

// Where a titled window's close, minimise and zoom buttons sit (top left, y down).
// The screen holding the most of `frame`; off every screen, the nearest.
const Screen* screenHolding(Rect frame, const std::vector<Screen>& screens) {
    // Stays null through the first loop unless some screen shares a real area with the frame. The
    // function answers null only when the list of screens is empty.
    const Screen* best = nullptr;
    double most = 0;
    for (const Screen& screen : screens) {
        Rect common = screen.frame.intersection(frame);
        double area = common.isNull() ? 0 : common.width() * common.height();
        // The strict comparison gives a tie to the earlier screen, and a frame that merely touches
        // a screen, with area 0, falls through to the nearest-screen search.
        if (area > most) most = area, best = &screen;
    }
    if (best) return best;
    double nearest = 0;
    for (const Screen& screen : screens) {
        const Rect& f = screen.frame;
        // The gap between the two spans, 0 where they overlap. A screen from 0 to 1000 and a frame
        // from 1200 to 1500 give max(-1500, 0, 200) = 200.
        const double dx = std::max({f.minX() - frame.maxX(), 0.0, frame.minX() - f.maxX()});
        const double dy = std::max({f.minY() - frame.maxY(), 0.0, frame.minY() - f.maxY()});
        // Squared distances order the screens just as true distances would, so no square root is
        // needed.
        if (!best || dx * dx + dy * dy < nearest) best = &screen, nearest = dx * dx + dy * dy;
    }
    return best;
}

// In the window's top-left space: the buttons start at x 14, 34 and 54, each 12 wide, centred on
// the title bar's height. Hit testing and drawing both use this, so a press lands where the dot is
// shown.
Rect titleBarButtonRect(int index) { return Rect(14 + index * 20, Window::titleBarHeight / 2 - 6, 12, 12); }

// What this window shows for its views outside their tree: their menus as
// pop-up menus under the menu's button, their confirmations as its sheet.
class Presenter : public ui::WindowPresenter {
  public:
    Presenter(Window* window, std::weak_ptr<bool> alive) : window_(window), alive_(std::move(alive)) {}

    void presentMenu(ui::MenuPresentation menu) override {
        Window* window = live();
        if (!window) return;
        // From the content's top-left space to the screens' (y up).
        const Rect content = window->contentRect();
        const double top = content.maxY();
        // Flips the anchor into y-up space and leaves a gap of 2 points. With the content's top at
        // 700 and the anchor's lower edge at 40, the menu's top is at 658.
        const Point topLeft{content.minX() + menu.anchor.minX(), top - menu.anchor.maxY() - 2};
        PopUpMenuWindow::open(PopUpMenuWindow::entriesOf(menu.items), topLeft, menu.anchor.width());
    }
    void presentConfirmation(ui::ConfirmationPresentation confirmation) override {
        if (Window* window = live()) ConfirmationSheet::show(*window, std::move(confirmation));
    }
    void dismissConfirmation() override {
        Window* window = live();
        // The cast limits this to a confirmation: another kind of sheet attached in the meantime
        // stays up.
        if (window && dynamic_cast<ConfirmationSheet*>(window->attachedSheet())) window->endSheet();
    }

  private:
    // The presenter belongs to the host, which can outlive the window during an event, so window_
    // may be used only after this check. It answers null once the flag is gone or false.
    Window* live() const {
        auto ok = alive_.lock();
        return ok && *ok ? window_ : nullptr;
    }
    Window* window_;
    std::weak_ptr<bool> alive_;
};

}  // namespace

// One run of an animation, timed from `start` on the clock's uptime. Each from/to pair is filled
// together, and an empty `to` value means that property is not animated; setFrame and
// setAlphaValue clear it to stop their half.
struct Window::Animation {
    double start = 0;
    double duration = 0;
    ui::UnitCurve curve;
    std::optional<Rect> fromFrame, toFrame;
    std::optional<double> fromAlpha, toAlpha;
};

// Takes the content's rectangle and grows it by the title bar. As y points up, the origin stays
// and the bar is added above the content. The list hands out number_, which has to exist before
// sync can look up the record.
Window::Window(Rect contentRect, unsigned styleMask) : styleMask_(styleMask) {
    frame_ = contentRect;
    frame_.size.height += titleBarInset();
    WindowInfo info;
    auto self = Desktop::current().self();
    if (self) {
        info.ownerPID = self->processIdentifier();
        info.ownerName = self->localizedName().value_or("");
    }
    info.delegate = this;
    number_ = WindowList::current().add(info);
    sync();
}

// The flag goes false first, so that deferred blocks and the presenter stop using this window. A
// sheet may have other owners and live on, so its plain back pointer is cleared. The record is
// removed only if it still names this window as its delegate.
Window::~Window() {
    *alive_ = false;
    if (attachedSheet_) attachedSheet_->sheetParent_ = nullptr;
    if (auto w = WindowList::current().window(number_); w && w->delegate == this) WindowList::current().remove(number_);
}

// Refuses a null sheet, a second sheet, the window itself and a sheet that already hangs from a
// window. On success the parent shares ownership of the sheet, while the sheet holds only a plain
// pointer back.
bool Window::beginSheet(std::shared_ptr<Window> sheet) {
    if (!sheet || attachedSheet_ || sheet.get() == this || sheet->sheetParent_) return false;
    attachedSheet_ = std::move(sheet);
    attachedSheet_->sheetParent_ = this;
    // Hangs from the top of the content, centred across it.
    Rect content = contentRect();
    Rect f = attachedSheet_->frame();
    // Content starting at x 100 and 600 wide puts a sheet 400 wide at x 200, with its top on the
    // content's top edge.
    attachedSheet_->setFrameTopLeftPoint(
        {content.origin.x + (content.width() - f.width()) / 2, content.origin.y + content.height()});
    attachedSheet_->setLevel(level_);
    attachedSheet_->makeKeyAndOrderFront();
    return true;
}

void Window::endSheet() {
    if (!attachedSheet_) return;
    // Moving the pointer out leaves attachedSheet_ empty before anything else runs, so a nested
    // endSheet returns at once and a new sheet can be attached.
    std::shared_ptr<Window> ending = std::move(attachedSheet_);
    ending->sheetParent_ = nullptr;
    ending->orderOut();
    // A hidden parent is not made key; close, for one, ends the sheet while the window may still
    // be on screen and orders it out afterwards.
    if (isVisible()) makeKey();
    // Let go on the next turn: the sheet's own content may be asking.
    RunLoop::main().async([ending] {});
}

// Finds this window's record, or adds it again under the same number when the list has none that
// names this window as delegate. The new record holds just the identity; sync fills in the rest.
WindowInfo& Window::record() const {
    auto& list = WindowList::current();
    if (auto w = list.window(number_); w && w->delegate == this) return *w;
    WindowInfo info;
    info.number = number_;
    info.delegate = const_cast<Window*>(this);
    if (auto self = Desktop::current().self()) info.ownerPID = self->processIdentifier();
    list.add(info);
    return *list.window(number_);
}

// Publishes the members as they stand without advancing an animation; refresh does both.
void Window::sync() const {
    // Other threads read the record under the list's lock.
    std::lock_guard lock(WindowList::current().lock());
    WindowInfo& r = record();
    r.frame = frame_;
    r.level = level_;
    r.alpha = alpha_;
    r.title = title_;
    r.ignoresMouseEvents = ignoresMouse_;
    r.canBecomeKey = canBecomeKeyWindow();
    r.activatesOwner = activatesOnClick();
    r.hasShadow = hasShadow_;
    r.canHide = canHide_;
    r.minimumSize = minSize_;
}

// Moves frame_ and alpha_ to where the animation should be now, working from the clock, so the
// result does not depend on how often it is called. It changes the members but not the list's
// record. An alpha going from 0 to 1 over 0.4 s is, after 0.1 s on a straight curve, 0.25.
void Window::settle() const {
    if (!animation_) return;
    const Animation& a = *animation_;
    double elapsed = Clock::current().uptime() - a.start;
    // A duration of 0 counts as finished, which also avoids dividing by zero.
    double t = a.duration <= 0 ? 1 : std::clamp(elapsed / a.duration, 0.0, 1.0);
    // At the end the curve is left out, so the window lands on its target whatever the curve gives
    // for 1.
    double v = t >= 1 ? 1 : a.curve.value(t);
    if (a.toFrame) {
        const Rect& f = *a.fromFrame;
        const Rect& g = *a.toFrame;
        frame_ = Rect(lerp(f.minX(), g.minX(), v), lerp(f.minY(), g.minY(), v), lerp(f.width(), g.width(), v),
                      lerp(f.height(), g.height(), v));
    }
    if (a.toAlpha) alpha_ = lerp(*a.fromAlpha, *a.toAlpha, v);
    if (t >= 1) animation_.reset();
}

void Window::refresh() {
    settle();
    sync();
}

Rect Window::frame() const {
    settle();
    return frame_;
}

Rect Window::contentRect() const {
    Rect f = frame();
    // The title bar is at the top and y points up, so taking it off shortens the height and leaves
    // the origin alone. A frame shorter than the bar gives a height of 0.
    f.size.height = std::max(0.0, f.size.height - titleBarInset());
    return f;
}

void Window::setFrame(Rect frame) {
    // Without this the next settle would overwrite the new frame. An alpha animation under way
    // goes on.
    if (animation_) animation_->toFrame.reset();
    frame_ = constrained(frame.standardized());
    sync();
    // Content that sizes the window is not told the size, since there the size flows the other
    // way, from host to window in layoutIfNeeded.
    if (host_ && !sizesToFit_) host_->setSize(contentRect().size);
    frameDidChange();
}

void Window::setMinSize(std::optional<Size> size) {
    minSize_ = size;
    sync();
}

bool Window::isStandardButtonEnabled(StandardWindowButton button) const {
    return buttonsEnabled_[static_cast<std::size_t>(button)];
}

// The enum's value is the index, and the title bar uses the same indices from left to right, so
// the enum's order must match close, minimise, zoom.
void Window::setStandardButtonEnabled(StandardWindowButton button, bool enabled) {
    buttonsEnabled_[static_cast<std::size_t>(button)] = enabled;
    refresh();
}

Rect Window::contentRectForFrameRect(Rect frame) const {
    frame = frame.standardized();
    frame.size.height = std::max(0.0, frame.size.height - titleBarInset());
    return frame;
}

Rect Window::frameRectForContentRect(Rect content) const {
    content = content.standardized();
    content.size.height += titleBarInset();
    return content;
}

Rect Window::backingAlignedRect(Rect rect) const {
    rect = rect.standardized();
    double scale = backingScaleFactor();
    auto nearest = [scale](double v) { return std::round(v * scale) / scale; };
    double left = nearest(rect.minX()), right = nearest(rect.maxX());
    double bottom = nearest(rect.minY()), top = nearest(rect.maxY());
    return Rect(left, bottom, right - left, top - bottom);
}

// Only the top edge is held back, by moving the frame down at its full size. With the visible top
// at 800, a frame 300 high reaching up to 820 gets y 500. An untitled window or a null screen
// leaves the frame as it is.
Rect Window::constrainFrameRect(Rect frame, const Screen* screen) const {
    if (!screen || !(styleMask_ & WindowStyle::titled)) return frame;
    double top = screen->visibleFrame.maxY();
    if (frame.maxY() > top) frame.origin.y = top - frame.height();
    return frame;
}

Rect Window::constrained(Rect frame) const {
    // Only windows on screen are kept there, as the platform does.
    if (!isVisible() || frame.isNull()) return frame;
    std::vector<Screen> screens = Screen::screens();
    return constrainFrameRect(frame, screenHolding(frame, screens));
}

void Window::setContentSize(Size size) {
    Rect f = frame();
    f.size = size;
    f.size.height += titleBarInset();
    setFrame(f);
}

// Turns the top-left corner into the bottom-left origin that frames use: a top at 700 and a height
// of 200 give y 500.
void Window::setFrameTopLeftPoint(Point topLeft) {
    Rect f = frame();
    setFrame(Rect(topLeft.x, topLeft.y - f.height(), f.width(), f.height()));
}

void Window::setLevel(int level) {
    level_ = level;
    sync();
}

double Window::alphaValue() const {
    settle();
    return alpha_;
}

void Window::setAlphaValue(double alpha) {
    // Ends the fade so that settle does not replace the value set here; a frame animation goes on.
    if (animation_) animation_->toAlpha.reset();
    alpha_ = std::clamp(alpha, 0.0, 1.0);
    sync();
}

void Window::setTitle(std::string title) {
    title_ = std::move(title);
    sync();
}

void Window::setHasShadow(bool shadow) {
    hasShadow_ = shadow;
    sync();
}

void Window::setIgnoresMouseEvents(bool ignores) {
    ignoresMouse_ = ignores;
    sync();
}

// The number alone is not enough: the record must also name this window as its delegate.
bool Window::isVisible() const {
    auto w = WindowList::current().window(number_);
    return w && w->delegate == this && w->onScreen;
}

// Layout first, so a window sized by its content appears at its final size; then sync, which also
// makes sure the list has a record to order.
void Window::orderFront() {
    layoutIfNeeded();
    sync();
    WindowList::current().orderFront(number_);
}

void Window::orderFrontRegardless() { orderFront(); }

void Window::orderBack() {
    layoutIfNeeded();
    sync();
    WindowList::current().orderBack(number_);
}

void Window::orderOut() {
    // Called for its side effect: it puts the record back in the list if it is missing, before the
    // list is asked to order it out.
    record();
    WindowList::current().orderOut(number_);
}

void Window::makeKey() {
    sync();
    WindowList::current().makeKey(number_);
}

void Window::makeKeyAndOrderFront() {
    orderFront();
    makeKey();
}

void Window::miniaturize() {
    if (miniaturized_) return;
    miniaturized_ = true;
    orderOut();
    // Set after orderOut, whose call to record ensures there is an entry to mark.
    WindowList::current().withWindow(number_, [](WindowInfo& info) { info.minimized = true; });
}

void Window::deminiaturize() {
    if (!miniaturized_) return;
    miniaturized_ = false;
    WindowList::current().withWindow(number_, [](WindowInfo& info) { info.minimized = false; });
    makeKeyAndOrderFront();
}

bool Window::isKeyWindow() const { return WindowList::current().keyWindow() == number_; }

bool Window::canBecomeKeyWindow() const { return (styleMask_ & WindowStyle::titled) != 0; }

bool Window::activatesOnClick() const { return true; }

// True means the action was taken up, even if shouldClose then refused to close. False means this
// window has no such action or its style does not allow it.
bool Window::performAction(const std::string& action) {
    if (action == "performClose:" && (styleMask_ & WindowStyle::closable)) {
        if (!shouldClose || shouldClose()) close();
        return true;
    }
    if (action == "performMiniaturize:" && (styleMask_ & WindowStyle::miniaturizable)) {
        miniaturize();
        return true;
    }
    return false;
}

// The sheet goes first, while its parent is still in place. onClose comes last because the owner
// may drop the window there, and nothing here uses the window afterwards.
void Window::close() {
    endSheet();
    orderOut();
    if (onClose) onClose();
}

void Window::animate(double duration, ui::UnitCurve curve, std::optional<Rect> frame, std::optional<double> alpha,
                     std::function<void()> completion) {
    // Brings the members to their present values, so the new animation starts from where the
    // window is now and does not jump.
    settle();
    auto a = std::make_shared<Animation>();
    a->start = Clock::current().uptime();
    a->duration = std::max(0.0, duration);
    a->curve = curve;
    // The target is constrained once, here; the steps in between are not.
    if (frame) a->fromFrame = frame_, a->toFrame = constrained(frame->standardized());
    if (alpha) a->fromAlpha = alpha_, a->toAlpha = std::clamp(*alpha, 0.0, 1.0);
    // A new animation takes over the properties it animates; one it leaves
    // alone keeps running towards its own target.
    if (animation_) {
        // The property carried over restarts from its present value with the new duration and
        // curve. An alpha at 0.5 on its way to 1, when a 0.3 s move begins, covers the remaining
        // half in those 0.3 s.
        if (!a->toFrame && animation_->toFrame) {
            a->fromFrame = frame_;
            a->toFrame = animation_->toFrame;
        }
        if (!a->toAlpha && animation_->toAlpha) {
            a->fromAlpha = alpha_;
            a->toAlpha = animation_->toAlpha;
        }
    }
    animation_ = a;
    std::weak_ptr<bool> alive = alive_;
    // The timer is not cancelled when another animation takes over, and refresh then just settles
    // whichever is current. The completion runs in either case, even if the window is gone, so it
    // must not assume that the window exists.
    RunLoop::main().after(a->duration, [this, alive, completion = std::move(completion)] {
        if (auto ok = alive.lock(); ok && *ok) {
            refresh();
            if (host_ && !sizesToFit_) host_->setSize(contentRect().size);
        }
        if (completion) completion();
    });
    sync();
}

void Window::setContentView(ui::View view, bool sizesToFit) {
    sizesToFit_ = sizesToFit;
    // With no size given, the host finds its own and layoutIfNeeded fits the window to it;
    // otherwise the content gets the window's size.
    host_ = std::make_shared<ui::ViewHost>(std::move(view),
                                           sizesToFit ? std::nullopt : std::optional<Size>(contentRect().size));
    host_->setTextMeasurer(std::make_shared<PangoTextMeasurer>());
    host_->setPresenter(std::make_shared<Presenter>(this, alive_));
    std::weak_ptr<bool> alive = alive_;
    host_->onNeedsUpdate = [this, alive] {
        // Waits for the next turn rather than laying out inside the host's own notification. The
        // flag is checked when the block runs, as the window may have gone by then.
        RunLoop::main().async([this, alive] {
            if (auto ok = alive.lock(); ok && *ok) layoutIfNeeded();
        });
    };
    layoutIfNeeded();
}

void Window::layoutIfNeeded() {
    if (!host_) return;
    host_->update();
    if (sizesToFit_) {
        Size fitting = host_->size();
        Rect content = contentRect();
        // Only a real difference sets the frame. The origin is the bottom-left corner, so the top
        // edge moves when the height changes.
        if (fitting != content.size) setContentSize(fitting);
    }
}

void Window::deliver(const DesktopEvent& event) {
    // The scope lasts until sendEvent returns, so code run by the event can look it up as the
    // current one.
    CurrentEvent::Scope current(event);
    sendEvent(event);
}

// Events pass through in order: the rest of a cancelled gesture is swallowed, a move or resize
// under way takes its drags, a press on the chrome may start one, and what remains goes to the
// content.
void Window::sendEvent(const DesktopEvent& event) {
    using T = DesktopEvent::Type;
    if (endedGesture_ && (event.type == T::leftMouseDragged || event.type == T::leftMouseUp)) {
        if (event.type == T::leftMouseUp) endedGesture_ = false;
        return;
    }
    // A new press begins a new gesture, even if the release of the cancelled one never arrived.
    if (event.type == T::leftMouseDown) endedGesture_ = false;
    // A move or resize under way takes the drag and its release.
    if (backgroundDrag_ || resize_) {
        // Both cases measure from the press, so no error builds up over many drags. Pressed at
        // (500, 400) with the origin at (300, 200), a pointer now at (520, 390) puts the origin at
        // (320, 190).
        if (event.type == T::leftMouseDragged) {
            if (resize_)
                setFrame(resizedFrame(*resize_, event.location));
            else
                setFrame(Rect(backgroundDrag_->second.x + event.location.x - backgroundDrag_->first.x,
                              backgroundDrag_->second.y + event.location.y - backgroundDrag_->first.y, frame().width(),
                              frame().height()));
            return;
        }
        if (event.type == T::leftMouseUp) {
            backgroundDrag_.reset();
            resize_.reset();
            return;
        }
    }
    if (event.type == T::leftMouseDown && (styleMask_ & WindowStyle::titled)) {
        static constexpr const char* buttonActions[] = {"performClose:", "performMiniaturize:", "performZoom:"};
        for (int i = 0; i < (sheetParent_ ? 0 : 3); ++i) {
            if (!titleBarButtonRect(i).containsHalfOpen(event.locationInWindow)) continue;
            // A disabled button still uses up the press, so it neither drags the window nor
            // reaches the content. Returning straight away matters too, since closing may have
            // dropped the window.
            if (buttonsEnabled_[static_cast<std::size_t>(i)]) performAction(buttonActions[i]);
            return;
        }
        // A press just inside an edge of a resizable window resizes it from there.
        if (styleMask_ & WindowStyle::resizable) {
            // Tested after the buttons and before the title bar, so the margin along the top
            // resizes where the rest of the bar moves the window.
            if (unsigned edges = edgesNear(event.locationInWindow)) {
                resize_ = Resize{edges, event.location, frame()};
                return;
            }
        }
        // The title bar moves the window, where no control of the content lies under it.
        if (event.locationInWindow.y < titleBarHeight) {
            Point inContent = event.locationInWindow;
            inContent.y -= titleBarInset();
            // With a separate title bar, a point on it has a negative y in the content and starts
            // a move. With full-size content the inset is 0, so the elements under the pointer
            // decide.
            if (!host_ || inContent.y < 0 || pressIsOnBackground(*host_, inContent)) {
                backgroundDrag_.emplace(event.location, frame().origin);
                return;
            }
        }
    }
    if (!host_) return;
    layoutIfNeeded();
    // An action may close and drop this window (or replace its content)
    // while the event is being handled: the host lives on to the end of the
    // call, and the window is not touched once it is gone.
    std::shared_ptr<ui::ViewHost> host = host_;
    std::weak_ptr<bool> alive = alive_;
    Point p = event.locationInWindow;
    // From here on the point is in the content's space, whose y starts below the title bar.
    p.y -= titleBarInset();
    if (movableByBackground_) {
        // The screens' space has y upwards, as the frame has.
        if (event.type == T::leftMouseDown && pressIsOnBackground(*host, p)) {
            // Keeps the press and the frame's origin at that moment; later drags are worked out
            // from this pair.
            backgroundDrag_.emplace(event.location, frame().origin);
            return;
        }
    }
    switch (event.type) {
        case T::leftMouseDown:
            host->mouseDown(p);
            break;
        case T::leftMouseDragged:
            host->mouseDragged(p);
            break;
        case T::leftMouseUp:
            host->mouseUp(p);
            break;
        case T::mouseMoved:
            host->mouseMoved(p);
            break;
        case T::mouseExited:
            host->mouseExited();
            break;
        case T::scrollWheel:
            host->scrollWheel(p, event.deltaX, event.deltaY);
            break;
        case T::keyDown: {
            ui::KeyEvent key;
            key.key = keyFor(event.keyCode);
            key.characters = event.characters;
            key.modifiers = modifiersFor(event.modifierFlags);
            host->keyDown(key);
            break;
        }
        default:
            break;
    }
    // The handler may have destroyed the window, so the flag is checked before any member is used
    // again.
    if (auto ok = alive.lock(); ok && *ok) layoutIfNeeded();
}

// Paints from back to front: background, title bar, content, buttons. The caller passes the
// content in as a function so that it falls between the bar and the buttons.
void Window::drawChrome(Canvas& canvas, const std::function<void()>& content) {
    Rect f = frame();
    Rect bounds(0, 0, f.width(), f.height());
    bool titled = styleMask_ & WindowStyle::titled;
    canvas.save();
    // The clip stays in force until the restore at the end, so the content is rounded off along
    // with the chrome.
    if (double radius = _cornerRadius(); radius > 0) canvas.clip(Path().addRoundedRect(bounds, radius));
    if (background_ && background_->alpha > 0) canvas.fill(Path().addRect(bounds), Paint::solid(*background_));
    if (titled && !titlebarTransparent_) {
        Rect bar(0, 0, f.width(), titleBarHeight);
        canvas.fill(Path().addRect(bar),
                    Paint::linear({{{0.93, 0.93, 0.93, 1}, 0}, {{0.88, 0.88, 0.88, 1}, 1}}, {0.5, 0}, {0.5, 1}));
        canvas.fill(Path().addRect({0, titleBarHeight - 0.5, f.width(), 0.5}), Paint::solid({0, 0, 0, 0.15}));
        if (!title_.empty() && titleVisibility_ == TitleVisibility::visible) {
            FontSpec font;
            font.size = 13;
            font.weight = 600;
            auto& engine = TextEngine::shared();
            std::string shown = engine.ellipsized(title_, font, std::max(0.0, f.width() - 80), Truncation::tail);
            // A title that fits is drawn as it is; the shortened text is kept only when the title
            // is wider than the frame less 80 points.
            if (engine.lineWidth(title_, font) <= f.width() - 80) shown = title_;
            double w = engine.lineWidth(shown, font);
            // Centres on the whole width, not on the space beside the buttons: a title 120 wide in
            // a window 400 wide starts at x 140.
            engine.drawLine(canvas, shown, font, {0.2, 0.2, 0.2, 1}, {(f.width() - w) / 2, 18.5});
        }
    }
    content();
    // A sheet has no buttons of its own: it ends through its content.
    if (titled && !sheetParent_) {
        // Close, minimise and zoom, over whatever lies under the title bar.
        static constexpr RGBA buttons[] = {{1, 0.37, 0.34, 1}, {1, 0.74, 0.18, 1}, {0.16, 0.79, 0.25, 1}};
        for (int i = 0; i < 3; ++i) {
            Rect dot = titleBarButtonRect(i);
            const bool enabled = buttonsEnabled_[static_cast<std::size_t>(i)];
            canvas.fill(Path().addEllipse(dot), Paint::solid(enabled ? buttons[i] : RGBA{0.8, 0.8, 0.8, 1}));
            canvas.stroke(Path().addEllipse(dot.insetBy(0.25, 0.25)), StrokeStyle{0.5}, Paint::solid({0, 0, 0, 0.12}));
        }
    }
    canvas.restore();
}

void Window::draw(Canvas& canvas, std::optional<Backdrop> backdrop) {
    // A window whose frame is animating lays its content out at the size it
    // has now, as the platform resizes a view on every frame.
    if (host_ && !sizesToFit_ && host_->size() != contentRect().size) host_->setSize(contentRect().size);
    // Must come before the sizes are read below, as it may change the frame.
    layoutIfNeeded();
    double top = titleBarInset();
    std::optional<Backdrop> behind = backdrop;
    // The tree is drawn `top` lower than the window's own origin, so the backdrop's origin moves
    // by the same amount.
    if (behind) behind->origin.y += top;
    const ui::Element* root = host_ ? host_->root() : nullptr;
    // A canvas of another size than the window is drawn in full, directly; the DamageRenderer kept
    // between calls serves only canvases that match the frame.
    if (canvas.size() != frame().size) {
        drawChrome(canvas, [&] {
            if (!root) return;
            canvas.save();
            canvas.translate(0, top);
            Renderer(canvas, behind).draw(*root);
            canvas.restore();
        });
        return;
    }
    // The chrome is not in the tree: a change to it draws everything again.
    std::uint64_t chrome = mixHash(0, std::uint64_t(std::hash<std::string>{}(title_)));
    // What drawChrome shows apart from the tree goes into this key, so anything new it draws from
    // must be added here. The value -1 stands for no background, and the buttons pack into one
    // number: close and zoom enabled give 1 + 4 = 5.
    for (double v : {double(styleMask_), double(titlebarTransparent_), double(titleVisibility_), top,
                     background_ ? background_->red : -1, background_ ? background_->green : -1,
                     background_ ? background_->blue : -1, background_ ? background_->alpha : -1,
                     double(buttonsEnabled_[0] + 2 * buttonsEnabled_[1] + 4 * buttonsEnabled_[2]),
                     double(sheetParent_ != nullptr)})
        chrome = mixHash(chrome, v);
    if (!drawing_) drawing_ = std::make_shared<DamageRenderer>();
    // Has to happen before the draw below, or the old title bar could stay in the kept picture.
    if (chrome != chromeKey_) drawing_->invalidate();
    chromeKey_ = chrome;
    DamageRenderer::Frame f{frame().size,
                            canvas.scale(),
                            {0, top},
                            behind,
                            std::nullopt,
                            _cornerRadius() > 0,
                            [&](Canvas& kept, const std::function<void()>& drawTree) { drawChrome(kept, drawTree); },
                            chrome};
    canvas.drawCanvas(drawing_->draw(root, f), {0, 0});
}

// Takes a point in the window's top-left space. Near a corner two bits are set, which lets
// resizedFrame change width and height together; 0 means no edge is near.
unsigned Window::edgesNear(Point p) const {
    const Rect f = frame();
    unsigned edges = 0;
    if (p.x < resizeMargin) edges |= leftEdge;
    if (p.x >= f.width() - resizeMargin) edges |= rightEdge;
    if (p.y < resizeMargin) edges |= topEdge;
    if (p.y >= f.height() - resizeMargin) edges |= bottomEdge;
    return edges;
}

void Window::displaysChanged() {
    // Both work from the frame at the press, which the window server may
    // just have moved off a gone display: going on would put it back there.
    if (!backgroundDrag_ && !resize_) return;
    backgroundDrag_.reset();
    resize_.reset();
    // Makes sendEvent swallow the remaining drags and the release, so the content does not get the
    // tail of a gesture whose press it never saw.
    endedGesture_ = true;
}

// Works from the frame and pointer at the press, not from the current frame, so a drag past a
// limit and back again follows the pointer exactly.
Rect Window::resizedFrame(const Resize& resize, Point pointer) const {
    const Rect& from = resize.frame;
    const double dx = pointer.x - resize.start.x, dy = pointer.y - resize.start.y;
    // The screens' space has y upwards: the top edge is the frame's maxY.
    double width = from.width(), height = from.height();
    if (resize.edges & rightEdge) width += dx;
    if (resize.edges & leftEdge) width -= dx;
    if (resize.edges & topEdge) {
        height += dy;
        // The top edge stops at the menu bar; kept there afterwards, the
        // frame would move down instead and take the bottom edge along.
        const std::vector<Screen> screens = Screen::screens();
        // Applies only if the frame was below the limit when pressed. With the visible top at 800
        // and the bottom edge at 300, the height stops at 500.
        if (const Screen* screen = screenHolding(from, screens); screen && from.maxY() <= screen->visibleFrame.maxY())
            height = std::min(height, screen->visibleFrame.maxY() - from.minY());
    }
    if (resize.edges & bottomEdge) height -= dy;
    const Size least = minSize_.value_or(Size{titleBarHeight * 2, titleBarHeight});
    // The minimum is applied after the top limit and so wins over it.
    width = std::max(width, least.width);
    height = std::max(height, least.height);
    // Placing the frame from its far edge keeps that edge still when the minimum takes hold. A
    // frame from 100 to 500 with its left edge dragged 350 to the right and a least width of 200
    // ends at x 300, not 450.
    const double x = resize.edges & leftEdge ? from.maxX() - width : from.minX();
    const double y = resize.edges & bottomEdge ? from.maxY() - height : from.minY();
    return Rect(x, y, width, height);
}

// The height the title bar takes from the content: 0 without a title bar, and also when the
// content extends beneath it.
double Window::titleBarInset() const {
    bool titled = styleMask_ & WindowStyle::titled;
    return titled && !(styleMask_ & WindowStyle::fullSizeContentView) ? titleBarHeight : 0;
}

double Window::_cornerRadius() const { return styleMask_ & WindowStyle::titled ? 10 : 0; }

// Climbs from the element hit to the root, because a press on a label inside a button belongs to
// the button. A point that hits nothing counts as background.
bool Window::pressIsOnBackground(ui::ViewHost& host, Point p) const {
    namespace d = ui::detail;
    // On no control: nothing of the content under the pointer takes presses.
    for (const ui::Element* e = host.hitTest(p); e; e = e->parent) {
        if (e->kind == d::NodeKind::button || e->kind == d::NodeKind::textField || e->kind == d::NodeKind::menu)
            return false;
        if (e->effectAs<d::TapEffect>() || e->effectAs<d::DragEffect>()) return false;
    }
    return true;
}

std::unique_ptr<Canvas> Window::picture(double scale) {
    // Comes before the canvas is made, since layout can change the frame that the canvas takes its
    // size from.
    layoutIfNeeded();
    auto canvas = std::make_unique<Canvas>(frame().size, scale);
    draw(*canvas);
    return canvas;
}

bool Window::writePng(const std::string& path, double scale) { return picture(scale)->writePng(path); }

void Panel::setFloatingPanel(bool floating) {
    floating_ = floating;
    setLevel(floating ? WindowLevel::floating : WindowLevel::normal);
}

// sync copies this answer into the record's activatesOwner, so the list knows it without asking
// the panel.
bool Panel::activatesOnClick() const { return (styleMask() & WindowStyle::nonactivatingPanel) == 0; }

}  // namespace pellucor::platform::render
