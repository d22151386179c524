/*
 * Puts the product's item in the menu bar and runs the life of the panel under it. Showing
 * refreshes the core, builds a new window with its root view, measures and places it, then starts
 * the event monitors and the screen observer; closing undoes these and tells the icon. `panel_`
 * marks a panel as up, and handlers that may run late check it first. The content reports its size
 * changes back through `fitPanel`, which needs the top edge `placePanel` recorded. Callbacks given
 * to the icon, the monitors and the view hold the controller weakly and do nothing of their own
 * once it is gone.
 */
#include "app/menubar/menu_bar_controller.h"

#include <algorithm>
#include <cmath>

#include "app/core/mosaq_system_watch.h"
#include "app/core/settings_window_opener.h"
#include "app/menubar/menu_bar_panel_view.h"
#include "app/menubar/mosaq_mark.h"
#include "platform/desktop/application.h"
#include "platform/desktop/desktop.h"
#include "platform/desktop/event_monitor.h"
#include "platform/desktop/local_event_monitor.h"
#include "platform/desktop/workspace.h"
#include "platform/foundation/run_loop.h"

namespace pellucor {

namespace {

using Type = platform::DesktopEvent::Type;
// Keeps the upper 16 bits of the modifier flags, so that device-specific low bits cannot spoil the
// comparison with Command in `handleLocalEvent`.
constexpr unsigned deviceIndependentFlags = 0xffff0000u;

platform::StatusItemImage markImage() { return MosaqMark::statusImage().statusItemImage(); }

// The visible frame of the display holding the point; else the main display's.
std::optional<Rect> visibleFrameAt(Point p) {
    const auto& desktop = platform::Desktop::current();
    // The test is inclusive, so a point on an edge shared by two displays goes to whichever is
    // listed first.
    for (const auto& d : desktop.displays())
        if (d.frame.containsInclusive(p)) return d.visibleFrame;
    for (const auto& d : desktop.displays())
        if (d.id == desktop.mainDisplay()) return d.visibleFrame;
    return std::nullopt;
}

}  // namespace

MenuBarController::MenuBarController() {
    showSettings = [] { SettingsWindowOpener::shared().show(); };
    terminate = [] { platform::Application::shared().terminate(); };
}

// The controller has to be owned by a shared_ptr, because `weak_from_this` and `shared_from_this`
// are used throughout. The constructor is private, which rules out `std::make_shared`.
MenuBarController& MenuBarController::shared() {
    // Never released (it outlives the window list and the notification
    // centres it talks to); blocks hold it weakly all the same.
    static auto* controller = new std::shared_ptr<MenuBarController>(new MenuBarController());
    return **controller;
}

void MenuBarController::install() {
    // A second call changes nothing; after `reset` has dropped the icon, installing works again.
    if (icon_) return;
    std::weak_ptr<MenuBarController> weak = weak_from_this();
    icon_ = MenuBarIcon::make(
        markImage(), title, std::nullopt,
        [weak](platform::StatusBarButton& button) {
            auto self = weak.lock();
            return self && self->showPanel(button);
        },
        [weak] {
            if (auto self = weak.lock()) self->closePanel();
        });
    stateWatch_ = MosaqController::shared().state().subscribe([weak](const MosaqState& state) {
        if (auto self = weak.lock()) self->showState(state);
    });
}

void MenuBarController::showState(const MosaqState& state) {
    auto* button = icon_ ? icon_->button() : nullptr;
    if (!button) return;
    // All three must hold for the undimmed look: switched on, access granted and not locked.
    const bool active = state.isEnabled && state.hasAccessibility && !state.isLocked;
    if (button->appearsDisabled != !active) button->appearsDisabled = !active;
    button->toolTip = std::string(title) + ": " + state.statusText();
    button->accessibilityValue = state.statusText();
    icon_->item().sync();
}

// Works from the item's window rather than the button passed in. Without an icon or a window there
// is nothing to hang the panel from, and it answers false before touching a panel already up.
bool MenuBarController::showPanel(platform::StatusBarButton&) {
    auto itemWindow = icon_ ? icon_->item().buttonWindow() : std::nullopt;
    if (!itemWindow) return false;
    // A panel still up (shown without the click logic) gives way to the new one.
    if (panel_) {
        // The old monitors must go first, since `watchEvents` appends to the list. `closePanel` is
        // not used here because it would also report the panel closed to the icon.
        unwatch();
        panel_->orderOut();
    }

    MosaqController& core = MosaqController::shared();
    // These come before `makePanel`, because the view is built and measured there from the core's
    // state.
    core.system().recheck();
    core.readMacTiling();
    core.refresh();

    const Rect frame = itemWindow->frame;
    const std::optional<Rect> visible = visibleFrameAt({frame.midX(), frame.midY()});
    auto panel = makePanel(roomBelow(visible, frame));
    placePanel(*panel, visible, frame);
    // Made transparent before it is ordered front, so the panel does not flash at full strength
    // before the fade from 0 to 1.
    panel->setAlphaValue(0);
    panel->makeKeyAndOrderFront();
    panel->animate(fadeInDuration, platform::ui::UnitCurve{}, std::nullopt, 1.0);

    // Set before the watchers start: their handlers take a missing `panel_` to mean that nothing
    // is shown.
    panel_ = panel;
    icon_->panel = panel;
    icon_->panelRoom = panelRoom;
    watchEvents(*itemWindow);
    watchScreens(frame);
    return true;
}

void MenuBarController::watchScreens(Rect itemWindowFrame) {
    std::weak_ptr<MenuBarController> weak = weak_from_this();
    screensWatch_ = platform::NotificationCenter::defaultCenter().addObserver(
        platform::NSApplicationDidChangeScreenParametersNotification, nullptr,
        [weak, itemWindowFrame](const platform::Notification&) {
            auto self = weak.lock();
            if (!self || !self->panel_) return;
            // The item left the menu bar the panel hangs from (its display
            // went, or another display took the menu bar): the panel goes
            // with it, and the next click opens it under the item again.
            auto now = self->icon_ ? self->icon_->item().buttonWindow() : std::nullopt;
            // The frames are compared exactly, so an item that merely slid along the same menu bar
            // during a screen change closes the panel too.
            if (!now || now->frame != itemWindowFrame) self->closePanel();
        });
}

// Each token goes back to the kind of monitor that issued it, which `local` records. The
// observer's token is swapped for an empty one, so a repeated call does not hand back the same
// token twice.
void MenuBarController::unwatch() {
    for (const auto& m : monitors_)
        m.local ? platform::LocalEventMonitor::remove(m.token) : platform::EventMonitor::removeMonitor(m.token);
    monitors_.clear();
    platform::NotificationCenter::defaultCenter().removeObserver(std::exchange(screensWatch_, {}));
}

std::optional<double> MenuBarController::roomBelow(std::optional<Rect> screenVisibleFrame, Rect itemWindowFrame) {
    if (!screenVisibleFrame) return std::nullopt;
    // Coordinates grow upwards. With the item's bottom at 876 and the visible frame's bottom at
    // 80, the room is 876 - 6 - 80 - 8 = 782. It never goes below zero.
    return std::max(0.0, itemWindowFrame.minY() - gapBelowItem - screenVisibleFrame->minY() - edgeInset);
}

std::shared_ptr<MenuBarPanelWindow> MenuBarController::makePanel(std::optional<double> maxPanelHeight) {
    std::weak_ptr<MenuBarController> weak = weak_from_this();
    // Wraps a step as a callback for the view. The steps capture nothing, so they convert to plain
    // function pointers, and the controller is locked for the length of the call.
    auto with = [weak](void (*step)(MenuBarController&)) {
        return [weak, step] {
            if (auto self = weak.lock()) step(*self);
        };
    };
    MenuBarPanelView root{
        with([](MenuBarController& c) {
            // The panel goes before the settings window comes, in the same order as for
            // Command-comma in `handleLocalEvent`.
            c.closePanel();
            if (c.showSettings) c.showSettings();
        }),
        with([](MenuBarController& c) {
            if (c.icon_) c.icon_->confirmHide(title);
        }),
        with([](MenuBarController& c) {
            if (c.terminate) c.terminate();
        }),
        with([](MenuBarController& c) { c.closePanel(); }),
        with([](MenuBarController& c) { c.fitPanel(); }),
        nullptr,
        maxPanelHeight,
    };
    // The starting size is a placeholder: the content has to be in the window before its host can
    // measure the fitting size.
    auto panel = std::make_shared<MenuBarPanelWindow>(1, 1);
    // The controller fits the window itself, keeping its top under the item.
    panel->setContentView(root, false);
    const Size fitting = panel->host()->fittingSize();
    panel->setContentSize(fitting);
    return panel;
}

void MenuBarController::placePanel(MenuBarPanelWindow& panel, std::optional<Rect> screenVisibleFrame,
                                   Rect itemWindowFrame) {
    const Rect visible = screenVisibleFrame.value_or(Rect(0, 0, 0, 0));
    const Rect frame = panel.frame();
    const double contentWidth = frame.width() - panelRoom.leading - panelRoom.trailing;
    // Centres the visible panel, not the window. For an item centred at 1400 and 364 points of
    // content, x starts at 1218; a visible frame ending at 1440 pulls it back to 1440 - 364 - 8 =
    // 1068. The window then starts at 1020, and its transparent margin may reach past the screen.
    double x = itemWindowFrame.midX() - contentWidth / 2;
    if (x <= visible.minX() + edgeInset) x = visible.minX() + edgeInset;
    // The right edge wins when the screen is too narrow for both.
    x = std::min(x, visible.maxX() - contentWidth - edgeInset);
    // The window's top is raised by its transparent margin so that the visible edge lands 6 points
    // under the item: a bottom at 876 gives 894, with the glass starting at 870.
    const double top = itemWindowFrame.minY() - gapBelowItem + panelRoom.top;
    panelTop_ = top;
    panel.setFrame(Rect(x - panelRoom.leading, top - frame.height(), frame.width(), frame.height()));
}

// Keeps the left and top edges and lets the bottom move: with the top at 894, growing from 600 to
// 660 points takes the bottom from 294 to 234. The view posts this call to the run loop, so the
// panel may be closed by the time it runs.
void MenuBarController::fitPanel() {
    if (!panel_ || !panelTop_ || !panel_->host()) return;
    const Size size = panel_->host()->fittingSize();
    const Rect current = panel_->frame();
    const Rect next(current.minX(), *panelTop_ - size.height, size.width, size.height);
    // A change of width alone does not refit.
    if (std::abs(next.minY() - current.minY()) > 0.5 || std::abs(size.height - current.height()) > 0.5) {
        panel_->setFrame(next);
        panel_->layoutIfNeeded();
    }
}

void MenuBarController::watchEvents(platform::StatusItemWindow itemWindow) {
    std::weak_ptr<MenuBarController> weak = weak_from_this();
    const platform::EventMask presses =
        platform::eventMask(Type::leftMouseDown) | platform::eventMask(Type::rightMouseDown);
    // The global monitor reports presses that go to other applications, the local one below those
    // sent to this one, so both are needed. Adding may yield no token, and then nothing is stored
    // for `unwatch`.
    if (auto token = platform::EventMonitor::addGlobalMonitor(presses, [weak](platform::MouseEventType) {
            if (auto self = weak.lock()) self->handleOutsideClick();
        }))
        monitors_.push_back({false, *token});
    if (auto token = platform::LocalEventMonitor::add(
            presses | platform::eventMask(Type::keyDown),
            [weak, itemWindow](const platform::DesktopEvent& event) -> std::optional<platform::DesktopEvent> {
                auto self = weak.lock();
                return self ? self->handleLocalEvent(event, itemWindow) : std::optional(event);
            }))
        monitors_.push_back({true, *token});
}

void MenuBarController::handleOutsideClick() {
    // A press on the item is left to the icon's own click handling.
    if (!icon_ || !icon_->pointerIsInItemOrPanel()) closePanel();
}

std::optional<platform::DesktopEvent> MenuBarController::handleLocalEvent(const platform::DesktopEvent& event,
                                                                          platform::StatusItemWindow itemWindow) {
    if (!panel_) return event;
    auto keep = shared_from_this();
    if (event.type == Type::leftMouseDown || event.type == Type::rightMouseDown) {
        // Uses the item's frame from when the panel opened. A press there must not close the panel
        // here, or the same click could open it again.
        const bool onItem = itemWindow.frame.containsHalfOpen(event.location);
        // The panel's transparent margin counts as outside.
        if (!onItem && (!icon_ || !icon_->pointerIsInItemOrPanel())) closePanel();
        return event;
    }
    if (event.type != Type::keyDown) return event;
    // Escape closes the panel whatever modifiers are held, and the event is swallowed.
    if (event.keyCode == escapeKeyCode) {
        closePanel();
        return std::nullopt;
    }
    // Command must be the sole flag left after masking, so Shift-Command-Q passes through
    // untouched.
    if ((event.modifierFlags & deviceIndependentFlags) != platform::DesktopEvent::commandFlag) return event;
    if (event.characters == ",") {
        closePanel();
        if (showSettings) showSettings();
        return std::nullopt;
    }
    if (event.characters == "q") {
        if (terminate) terminate();
        return std::nullopt;
    }
    return event;
}

// `panel_` is emptied before the window is ordered out, so a nested call finds no panel to close
// again. The local reference keeps the controller alive to the end, and the icon is told even when
// no panel was up.
void MenuBarController::closePanel() {
    auto keep = shared_from_this();
    unwatch();
    if (auto panel = std::exchange(panel_, nullptr)) panel->orderOut();
    if (icon_) icon_->panelClosed();
}

void MenuBarController::reset() {
    // Has to come first, while the icon is still there to be told.
    closePanel();
    stateWatch_.cancel();
    icon_.reset();
    panelTop_.reset();
    showSettings = [] { SettingsWindowOpener::shared().show(); };
    terminate = [] { platform::Application::shared().terminate(); };
}

}  // namespace pellucor
