/*
 * Carries the welcome window from its first show to the hand-back of activation. show() notes the
 * application to return to, makes the window when there is none and activates;
 * contentSizeChanged() stores each page's size and queues place(), which moves the window to what
 * frameFor() works out; close() fades it out and ends in handBack(). A null window_ means closed,
 * and both the queued placement and the hand-back test it, so it must be cleared as soon as
 * closing starts. contentSize_ at zero marks a window whose page has not been measured yet.
 */
#include "app/lifecycle/mosaq_welcome_window_controller.h"

#include "app/core/previous_application.h"
#include "app/lifecycle/mosaq_welcome.h"
#include "app/lifecycle/mosaq_welcome_window.h"
#include "kit/lifecycle/house_welcome_placement.h"
#include "kit/lifecycle/house_welcome_stage.h"
#include "platform/desktop/application.h"
#include "platform/desktop/screen.h"
#include "platform/desktop/workspace.h"
#include "platform/foundation/run_loop.h"

namespace pellucor {

using platform::ActivationPolicy;
using platform::Application;
using platform::RunningApplicationPtr;

namespace {

// The screen holding most of `frame`, else the first one.
std::optional<platform::Screen> screenOf(const Rect& frame, const std::vector<platform::Screen>& screens) {
    const platform::Screen* best = nullptr;
    double most = 0;
    for (const platform::Screen& screen : screens) {
        const Rect common = screen.frame.intersection(frame);
        const double area = common.isNull() ? 0 : common.width() * common.height();
        // Strictly greater, so a screen sharing no area is never picked and a tie stays with the
        // earlier screen. Overlaps of 600 by 400 and 200 by 400 compare as 240000 against 80000.
        if (area > most) most = area, best = &screen;
    }
    if (best) return *best;
    if (!screens.empty()) return screens.front();
    return std::nullopt;
}

}  // namespace

MosaqWelcomeWindowController& MosaqWelcomeWindowController::shared() {
    // The owning pointer is on the heap and never deleted, so the controller is not torn down with
    // the other statics at exit.
    static auto* const controller = new std::shared_ptr<MosaqWelcomeWindowController>(make());
    return **controller;
}

std::shared_ptr<MosaqWelcomeWindowController> MosaqWelcomeWindowController::make(Surroundings surroundings) {
    // The constructor is private, which rules out make_shared. A shared owner is required because
    // the callbacks here use weak_from_this().
    return std::shared_ptr<MosaqWelcomeWindowController>(new MosaqWelcomeWindowController(std::move(surroundings)));
}

void MosaqWelcomeWindowController::show() {
    ++timesShown_;
    if (surroundings_.closePanel) surroundings_.closePanel();
    // Read before activate() below, while another application can still be the one in front.
    lastOtherApp_ = PreviousApplication::remembered(lastOtherApp_);
    const bool isNew = !window_;
    if (isNew) window_ = makeWindow();
    std::shared_ptr<HouseWelcomeWindow> window = window_;
    becomeRegular();
    Application& application = Application::shared();
    if (application.isHidden()) application.unhideWithoutActivation();
    if (isNew) {
        // Transparent before it is ordered front, so the new window does not flash. The fade is
        // queued and so starts after the ordering below; a reused window skips both.
        window->setAlphaValue(0);
        std::weak_ptr<HouseWelcomeWindow> weak = window;
        platform::RunLoop::main().async([weak] {
            if (auto window = weak.lock())
                window->animate(fadeInDuration, platform::ui::UnitCurve{0, 0, 0.58, 1}, std::nullopt, 1.0);
        });
    }
    if (window->isMiniaturized()) window->deminiaturize();
    window->makeKeyAndOrderFront();
    application.activate();
}

std::shared_ptr<HouseWelcomeWindow> MosaqWelcomeWindowController::makeWindow() {
    auto window = std::make_shared<MosaqWelcomeWindow>(windowTitle);
    std::weak_ptr<MosaqWelcomeWindowController> weak = weak_from_this();
    // The controller owns the window and the window owns this closure, so a strong pointer here
    // would keep both alive for ever. With the controller gone, the window may simply close.
    window->shouldClose = [weak] {
        auto self = weak.lock();
        return self ? self->windowShouldClose() : true;
    };
    platform::ui::View content = surroundings_.content ? surroundings_.content() : platform::ui::EmptyView();
    platform::ui::View card = surroundings_.card ? surroundings_.card() : platform::ui::EmptyView();
    window->setContentStage(std::make_shared<HouseWelcomeStage>(content, card, std::nullopt, std::nullopt,
                                                                accessorySize, MosaqWelcomeWindow::cornerRadius));
    if (debugAppearance && window->host()) {
        const platform::ui::Appearance appearance = *debugAppearance;
        window->host()->setEnvironment(
            [appearance](platform::ui::EnvironmentValues& env) { env.appearance = appearance; });
    }
    mover_ = std::make_unique<HouseWelcomeResizer>(window, [] {});
    // A size reported before the window existed places it at once.
    if (contentSize_.width != 0 || contentSize_.height != 0) {
        // Set ahead of show()'s own assignment, because frameFor() answers with a bare frame at
        // the origin while window_ is null.
        window_ = window;
        mover_->move(frameFor(true, contentSize_), false);
    }
    return window;
}

// Updates the squeeze, stores the size and leaves the move to a later pass of the main loop. The
// negated comparisons also turn away NaN.
void MosaqWelcomeWindowController::contentSizeChanged(double width, double height) {
    // A page that has not laid out yet.
    if (!(width > 1) || !(height > 1)) return;
    // The room of the screen it is on (the menu bar's at first); the page
    // reported is already squeezed by what was asked before.
    const std::vector<platform::Screen> screens = platform::Screen::screens();
    std::optional<platform::Screen> screen =
        window_ && window_->isVisible() ? screenOf(window_->frame(), screens) : std::nullopt;
    if (!screen && !screens.empty()) screen = screens.front();
    const double room = HouseWelcomePlacement::available(screen).height;
    // Only the hello step gives way; the others fit every room there is.
    if (MosaqWelcome::shared().step() == MosaqWelcomeStep::hello) {
        // Adding the present squeeze back gives the page's full height. With 700 reported, a
        // squeeze of 50 and room for 720, the full height is 750 and the new squeeze 30; the page
        // then reports 720, which gives 30 again and settles. Changes under half a point are
        // dropped.
        const double squeeze = std::max(0.0, height + squeeze_.value() - room);
        if (std::abs(squeeze - squeeze_.value()) >= 0.5) squeeze_.set(squeeze);
    }
    const Size size{width, height};
    if (size == contentSize_) return;
    // Must be worked out before contentSize_ is overwritten on the next line.
    const bool first = contentSize_.width == 0 && contentSize_.height == 0;
    contentSize_ = size;
    std::weak_ptr<MosaqWelcomeWindowController> weak = weak_from_this();
    // place() reads contentSize_ when it runs, so several reports in one pass all use the latest
    // size.
    platform::RunLoop::main().async([weak, first] {
        if (auto self = weak.lock()) self->place(first);
    });
}

// A first or hidden placement is centred without animation; a visible window glides and keeps its
// top edge. After close() this does nothing.
void MosaqWelcomeWindowController::place(bool first) {
    const bool visible = !first && window_ && window_->isVisible();
    if (!window_ || (contentSize_.width == 0 && contentSize_.height == 0) || !mover_) return;
    mover_->move(frameFor(!visible, contentSize_), visible);
}

Rect MosaqWelcomeWindowController::frameFor(bool initial, Size size) {
    if (MosaqWelcome::shared().step() == MosaqWelcomeStep::tryIt && sentTo) {
        // Keeps the middle and top edge of the place the window was sent to. A place 800 wide and
        // 900 high at the origin and a page of 600 by 500 give x 400 - 300 = 100 and y 900 - 500 =
        // 400.
        return Rect(sentTo->midX() - size.width / 2, sentTo->maxY() - size.height, size.width, size.height);
    }
    // Outside the try-it step the old place is forgotten, so returning to that step does not bring
    // it back.
    sentTo.reset();
    const Rect bare(0, 0, size.width, size.height);
    if (!window_) return bare;
    const std::vector<platform::Screen> screens = platform::Screen::screens();
    // The first screen is the one with the menu bar.
    std::optional<platform::Screen> screen;
    if (initial) {
        if (!screens.empty()) screen = screens.front();
    } else {
        screen = screenOf(window_->frame(), screens);
    }
    if (!screen) return bare;
    if (initial) return HouseWelcomePlacement::centredFrame(size, screen->visibleFrame);
    return HouseWelcomePlacement::keptTopFrame(size, window_->frame(), screen->visibleFrame);
}

// Refuses the direct close, since finishing the flow is what takes the window down.
bool MosaqWelcomeWindowController::windowShouldClose() {
    MosaqWelcome::shared().finish();
    return false;
}

void MosaqWelcomeWindowController::close() {
    if (!window_) return;
    // The members are emptied before the fade begins, so a show() during the fade makes a new
    // window and handBack() can tell that it did.
    std::shared_ptr<HouseWelcomeWindow> window = std::move(window_);
    window_.reset();
    if (mover_) mover_->stop();
    mover_.reset();
    contentSize_ = Size{0, 0};
    sentTo.reset();
    std::weak_ptr<MosaqWelcomeWindowController> weak = weak_from_this();
    // The closure holds the window strongly, because nothing else here keeps it alive until the
    // fade ends.
    window->animate(fadeOutDuration, platform::ui::UnitCurve{0.42, 0, 0.58, 1}, std::nullopt, 0.0, [weak, window] {
        window->orderOut();
        window->setContentStage(nullptr);
        if (auto self = weak.lock()) self->handBack();
    });
}

void MosaqWelcomeWindowController::handBack() {
    // Shown again during the fade.
    if (window_) return;
    // The settings window keeps the application regular; its own hand-back ends that.
    if (surroundings_.settingsWindowIsUp && surroundings_.settingsWindowIsUp()) return;
    Application& application = Application::shared();
    if (application.activationPolicy() != ActivationPolicy::regular) return;
    // If the user has already moved to another application, activation is left where it is.
    if (application.isActive()) {
        if (RunningApplicationPtr previous = PreviousApplication::toHandBackTo(lastOtherApp_))
            PreviousApplication::handActivationTo(previous);
    }
    application.setActivationPolicy(ActivationPolicy::accessory);
    application.setMainMenu(nullptr);
}

void MosaqWelcomeWindowController::becomeRegular() {
    Application& application = Application::shared();
    // Already regular means that the menu in place is kept too.
    if (application.activationPolicy() == ActivationPolicy::regular) return;
    if (surroundings_.mainMenu) application.setMainMenu(surroundings_.mainMenu());
    application.setActivationPolicy(ActivationPolicy::regular);
}

// Skips the fade and handBack(), so the activation policy and main menu stay as they are.
void MosaqWelcomeWindowController::reset() {
    if (window_) {
        window_->orderOut();
        window_->setContentStage(nullptr);
    }
    window_.reset();
    mover_.reset();
    contentSize_ = Size{0, 0};
    sentTo.reset();
    lastOtherApp_.reset();
    timesShown_ = 0;
}

}  // namespace pellucor
