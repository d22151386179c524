/*
 * Runs the welcome from launch to finish: it chooses whether to open, moves between steps, watches
 * for the Accessibility grant and lets the user try a window move. `begin` resets the state and
 * `go` is the one way to a step, clearing what the previous step left running. Delayed work holds
 * weak pointers and checks the state again when it runs, because the step, the window or the whole
 * object may have changed by then. A relaunch takes its step from `stepForRelaunch`, and the new
 * copy resumes there through `appDidLaunch`.
 */
#include "app/lifecycle/mosaq_welcome.h"

#include <unistd.h>

#include <algorithm>

#include "app/core/accessibility_access.h"
#include "app/core/mosaq_controller.h"
#include "app/core/mosaq_display.h"
#include "app/core/mosaq_preferences.h"
#include "app/lifecycle/mosaq_relaunch.h"
#include "app/lifecycle/mosaq_welcome_window_controller.h"
#include "kit/lifecycle/system_settings_guide.h"
#include "layout/snap_calculator.h"
#include "platform/desktop/accessibility.h"
#include "platform/desktop/desktop.h"

namespace pellucor {

namespace {

std::shared_ptr<MosaqWelcome>& sharedWelcome() {
    static std::shared_ptr<MosaqWelcome> welcome;
    return welcome;
}

// The controller's object-will-change: its state is sent again unchanged.
void announceControllerChange() {
    MosaqController& controller = MosaqController::shared();
    controller.state().set(controller.currentState());
}

}  // namespace

MosaqWelcome::MosaqWelcome() : accessibilityAllowed_(platform::accessibilityIsProcessTrusted()) {}

std::shared_ptr<MosaqWelcome> MosaqWelcome::sharedPointer() {
    auto& slot = sharedWelcome();
    if (!slot) slot.reset(new MosaqWelcome());
    return slot;
}

MosaqWelcome& MosaqWelcome::shared() { return *sharedPointer(); }

void MosaqWelcome::resetShared() {
    // The timer is stopped before the slot lets go of the object. Work already queued holds just a
    // weak pointer and does nothing once the object is gone.
    if (auto& slot = sharedWelcome()) slot->stopPoll();
    sharedWelcome().reset();
}

const std::vector<MosaqWelcomeStep>& MosaqWelcome::visibleSteps() {
    static constexpr auto all = MosaqWelcomeStep::allCases();
    static const std::vector<MosaqWelcomeStep> steps(all.begin(), all.end());
    return steps;
}

void MosaqWelcome::recheckController() {
    MosaqController& controller = MosaqController::shared();
    controller.system().recheck();
    controller.readMacTiling();
    controller.refresh();
}

bool MosaqWelcome::thisApplicationIsActive() {
    auto front = platform::Desktop::current().frontmost();
    return front && front->processIdentifier() == ::getpid();
}

void MosaqWelcome::setUpLoginItem() {
    MosaqPreferences& preferences = MosaqPreferences::shared();
    // An unset flag counts as not set up. Returning here also spares the controller's subscribers
    // a needless resend.
    if (preferences.defaults().boolean(loginItemSetUpKey).value_or(false)) return;
    (void)preferences.setUpLoginItemOnce();
    announceControllerChange();
}

void MosaqWelcome::appDidLaunch(bool showWelcome) {
    std::weak_ptr<MosaqWelcome> weak = weak_from_this();
    // A step left by a relaunch comes before the other conditions, so the welcome reopens even if
    // `showWelcome` is false. Both routes that open the welcome skip the login item, which
    // `finish` sets up in the end.
    if (std::optional<MosaqWelcomeStep> pending = MosaqRelaunch::shared().takePendingWelcomeStep()) {
        const MosaqWelcomeStep step = *pending;
        platform::RunLoop::main().async([weak, step] {
            auto self = weak.lock();
            if (!self || self->isShowing()) return;
            self->begin();
            // This must follow `begin`, which goes to the first step and would undo it.
            self->go(step, true);
            MosaqWelcomeWindowController::shared().show();
        });
        return;
    }
    if (showWelcome && !MosaqPreferences::shared().welcomeFinished()) {
        platform::RunLoop::main().after(showDelay, [weak] {
            auto self = weak.lock();
            // The conditions are tested again because the welcome may have been finished or opened
            // during the delay.
            if (!self || MosaqPreferences::shared().welcomeFinished() || self->isShowing()) return;
            self->begin();
            MosaqWelcomeWindowController::shared().show();
        });
        return;
    }
    setUpLoginItem();
}

void MosaqWelcome::begin() {
    recheckController();
    MosaqController& controller = MosaqController::shared();
    accessibilityAllowed_.set(platform::accessibilityIsProcessTrusted());
    waitingForAccessibility_.set(false);
    tryPhase_.set(TryPhase::waiting());
    // The choice starts switched on unless macOS's tiling is held while the handover preference is
    // off.
    handsOverTiling_.set(MosaqPreferences::shared().macTilingHandover() || !controller.macTilingHeld());
    // The first step is in place before `isShowing_` turns true, so its subscribers do not see the
    // step of an earlier run.
    go(visibleSteps().front(), true);
    isShowing_.set(true);
    if (controller.isStarted()) {
        std::weak_ptr<MosaqWelcome> weak = weak_from_this();
        controller.engine().setShortcutFilter([weak](const ShortcutTarget& target) {
            auto self = weak.lock();
            return self && self->takeShortcut(target);
        });
    }
}

void MosaqWelcome::go(MosaqWelcomeStep target, bool forward) {
    // Each change of step ends the poll, the guide and the waiting state, even when the target is
    // the access step again; that step then starts its poll afresh below.
    stopPoll();
    SystemSettingsGuide::shared().hide();
    waitingForAccessibility_.set(false);
    switch (target) {
        case MosaqWelcomeStep::access:
            accessibilityAllowed_.set(platform::accessibilityIsProcessTrusted());
            break;
        case MosaqWelcomeStep::macTiling:
            recheckController();
            break;
        case MosaqWelcomeStep::tryIt:
            tryPhase_.set(TryPhase::waiting());
            break;
        default:
            break;
    }
    // The direction is set before the step, so whoever reacts to the new step already reads the
    // right one.
    forward_.set(forward);
    step_.set(target);
    // The poll starts after `step_` is set, because a tick that finds another step stops it.
    if (target == MosaqWelcomeStep::access) startAccessPoll();
}

void MosaqWelcome::next() {
    // Only moving forward stores the step's choice; `back` leaves without saving it. This runs
    // before `finish` too, should the step be the last.
    leaveStep(step());
    const auto& steps = visibleSteps();
    // The first step with a larger raw value is the next one only while the list ascends; `back`
    // relies on the same order, searching from the end.
    auto later = std::find_if(steps.begin(), steps.end(),
                              [this](MosaqWelcomeStep candidate) { return candidate.rawValue() > step().rawValue(); });
    if (later == steps.end()) {
        finish();
        return;
    }
    go(*later, true);
}

void MosaqWelcome::leaveStep(MosaqWelcomeStep step) {
    if (step != MosaqWelcomeStep::macTiling) return;
    MosaqController& controller = MosaqController::shared();
    MosaqPreferences& preferences = MosaqPreferences::shared();
    // With macOS's tiling already off and nothing held, there is nothing to hand over.
    if (!controller.macTilingOn() && !controller.macTilingHeld() && !preferences.macTilingHandover()) return;
    preferences.setMacTilingHandover(handsOverTiling());
}

void MosaqWelcome::back() {
    const auto& steps = visibleSteps();
    auto earlier = std::find_if(steps.rbegin(), steps.rend(), [this](MosaqWelcomeStep candidate) {
        return candidate.rawValue() < step().rawValue();
    });
    if (earlier != steps.rend()) go(*earlier, false);
}

void MosaqWelcome::finish() {
    stopPoll();
    SystemSettingsGuide::shared().hide();
    MosaqController& controller = MosaqController::shared();
    if (controller.isStarted()) controller.engine().setShortcutFilter(nullptr);
    MosaqPreferences& preferences = MosaqPreferences::shared();
    if (!preferences.welcomeFinished()) {
        preferences.markWelcomeFinished();
        announceControllerChange();
    }
    setUpLoginItem();
    // The flag falls before the window closes, so code that runs during closing finds the welcome
    // no longer showing.
    isShowing_.set(false);
    MosaqWelcomeWindowController::shared().close();
}

void MosaqWelcome::openAccessibilitySettings() {
    // Without this flag `accessPollTick` would note the grant but not bring the welcome window
    // back.
    waitingForAccessibility_.set(true);
    AccessibilityAccess::request();
    AccessibilityAccess::openSettings();
    SystemSettingsGuide::shared().show(appName, "Turn on Pellucor Mosaq",
                                       "Switch it on in the list above. Not there? Drag this icon in.",
                                       "Pellucor Mosaq is on", SystemSettingsGuide::defaultGrantedDetail);
}

void MosaqWelcome::startAccessPoll() {
    // Stopping first keeps a second call from leaving two timers running.
    stopPoll();
    std::weak_ptr<MosaqWelcome> weak = weak_from_this();
    poll_ = platform::RunLoop::main().every(accessPollInterval, accessPollTolerance, [weak] {
        if (auto self = weak.lock()) self->accessPollTick();
    });
}

void MosaqWelcome::accessPollTick() {
    if (step() != MosaqWelcomeStep::access) {
        stopPoll();
        return;
    }
    // Only the first tick that finds the grant goes on. If access was already there when the step
    // opened, `go` has recorded it and the ticks do nothing.
    if (!platform::accessibilityIsProcessTrusted() || accessibilityAllowed()) return;
    accessibilityAllowed_.set(true);
    recheckController();
    if (!waitingForAccessibility()) return;
    SystemSettingsGuide::shared().markGranted();
    std::weak_ptr<MosaqWelcome> weak = weak_from_this();
    // The delay leaves the guide's granted message in view before the window returns.
    platform::RunLoop::main().after(comeBackDelay, [weak] {
        if (auto self = weak.lock()) self->comeBackAfterGrant();
    });
}

void MosaqWelcome::comeBackAfterGrant() {
    // A pending relaunch will replace this copy, so the window stays as it is; if that relaunch
    // fails, `relaunchFailed` brings it back.
    if (step() != MosaqWelcomeStep::access || MosaqRelaunch::shared().isPending()) return;
    waitingForAccessibility_.set(false);
    SystemSettingsGuide::shared().hide();
    MosaqWelcomeWindowController::shared().show();
}

std::optional<MosaqWelcomeStep> MosaqWelcome::stepForRelaunch() {
    if (!isShowing()) return std::nullopt;
    if (!accessibilityAllowed()) accessibilityAllowed_.set(true);
    if (SystemSettingsGuide::shared().isFollowing()) SystemSettingsGuide::shared().markGranted();
    // With access granted the new copy need not repeat the early steps: any step before
    // `shortcuts` becomes `shortcuts`, and a later one is kept.
    return step().rawValue() < MosaqWelcomeStep(MosaqWelcomeStep::shortcuts).rawValue()
               ? MosaqWelcomeStep(MosaqWelcomeStep::shortcuts)
               : step();
}

void MosaqWelcome::relaunchFailed() {
    if (!isShowing()) return;
    SystemSettingsGuide::shared().hide();
    waitingForAccessibility_.set(false);
    MosaqWelcomeWindowController::shared().show();
}

bool MosaqWelcome::takeShortcut(const ShortcutTarget& target) {
    // Shortcuts are taken only on the try step with this application in front. Otherwise, or if
    // the target has no action, the answer is false.
    if (!isShowing() || step() != MosaqWelcomeStep::tryIt || !thisApplicationIsActive()) return false;
    const std::optional<WindowAction> action = target.action();
    if (!action) return false;
    tryMove(*action);
    return true;
}

void MosaqWelcome::tryMove(WindowAction action) {
    MosaqWelcomeWindowController& window = MosaqWelcomeWindowController::shared();
    // The step is tested here as well, since a call need not come through `takeShortcut`, and the
    // calculation needs an existing window.
    if (!isShowing() || step() != MosaqWelcomeStep::tryIt || !window.window()) return;
    MosaqController& controller = MosaqController::shared();
    // Before the start the engine is the stand-in, which offers the displays as they are.
    std::vector<SnapScreen> screens = controller.engine().snapScreens();
    const MosaqPreferences& preferences = MosaqPreferences::shared();
    SnapRequest request;
    request.action = action;
    // The calculation starts from the welcome window's present frame, with the user's own gap and
    // repeat mode, and treats the window as one that cannot be resized.
    request.window = window.window()->frame();
    request.screens = std::move(screens);
    request.resizable = false;
    request.settings = SnapSettings{preferences.gap(), preferences.repeatMode(), 0.9, 30};
    std::optional<SnapResult> result = SnapCalculator::calculate(request);
    if (!result) return;
    // The target is recorded before the move begins. Without a mover the window stays put, yet the
    // target and the phase are still set.
    window.sentTo = result->rect;
    if (HouseWelcomeResizer* mover = window.mover()) mover->move(result->rect, true);
    tryPhase_.set(TryPhase::moved(action, std::string(result->title())));
}

}  // namespace pellucor
