#pragma once

// The model behind the first-run welcome: five steps with go, next, back and
// finish; the Accessibility poll while that step shows; the macOS tiling
// choice, applied only when that step is left forward; the try-it step,
// whose shortcuts move the welcome window itself; and the launch decision of
// whether to show the welcome at all.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/lifecycle/mosaq_welcome_step.h"
#include "layout/shortcut_target.h"
#include "layout/window_action.h"
#include "platform/foundation/published.h"
#include "platform/foundation/run_loop.h"

namespace pellucor {

class MosaqWelcome : public std::enable_shared_from_this<MosaqWelcome> {
  public:
    static constexpr double showDelay = 0.6;
    static constexpr double accessPollInterval = 0.5;
    static constexpr double accessPollTolerance = 0.1;
    static constexpr double comeBackDelay = 0.9;
    static constexpr const char* appName = "Pellucor Mosaq";
    static constexpr const char* loginItemSetUpKey = "mosaq.loginItem.setUp";

    struct TryPhase {
        static TryPhase waiting() { return {}; }
        static TryPhase moved(WindowAction action, std::string title) { return {std::pair(action, std::move(title))}; }
        bool isWaiting() const { return !place.has_value(); }
        // The action pressed and the title of its place.
        std::optional<std::pair<WindowAction, std::string>> place;
        friend bool operator==(const TryPhase&, const TryPhase&) = default;
    };

    static MosaqWelcome& shared();
    static std::shared_ptr<MosaqWelcome> sharedPointer();
    // A fresh shared instance; work the old one scheduled does nothing.
    static void resetShared();

    void appDidLaunch(bool showWelcome);
    void begin();
    void next();
    void back();
    void finish();
    void openAccessibilitySettings();
    static const std::vector<MosaqWelcomeStep>& visibleSteps();
    std::optional<MosaqWelcomeStep> stepForRelaunch();
    void relaunchFailed();

    MosaqWelcomeStep step() const { return step_.value(); }
    bool forward() const { return forward_.value(); }
    bool isShowing() const { return isShowing_.value(); }
    bool handsOverTiling() const { return handsOverTiling_.value(); }
    void setHandsOverTiling(bool handsOver) { handsOverTiling_.set(handsOver); }
    bool accessibilityAllowed() const { return accessibilityAllowed_.value(); }
    bool waitingForAccessibility() const { return waitingForAccessibility_.value(); }
    const TryPhase& tryPhase() const { return tryPhase_.value(); }
    bool isPolling() const { return poll_.isValid(); }

    // What the welcome's views observe.
    platform::Published<MosaqWelcomeStep>& stepPublisher() { return step_; }
    platform::Published<bool>& forwardPublisher() { return forward_; }
    platform::Published<bool>& handsOverTilingPublisher() { return handsOverTiling_; }
    platform::Published<bool>& accessibilityAllowedPublisher() { return accessibilityAllowed_; }
    platform::Published<TryPhase>& tryPhasePublisher() { return tryPhase_; }

  private:
    MosaqWelcome();
    void go(MosaqWelcomeStep target, bool forward);
    void leaveStep(MosaqWelcomeStep step);
    void startAccessPoll();
    void accessPollTick();
    void comeBackAfterGrant();
    bool takeShortcut(const ShortcutTarget& target);
    void tryMove(WindowAction action);
    void stopPoll() { poll_.invalidate(); }
    void setUpLoginItem();
    static void recheckController();
    static bool thisApplicationIsActive();

    platform::Published<MosaqWelcomeStep> step_{MosaqWelcomeStep::hello};
    platform::Published<bool> forward_{true};
    platform::Published<bool> isShowing_{false};
    platform::Published<bool> handsOverTiling_{true};
    platform::Published<bool> accessibilityAllowed_{false};
    platform::Published<bool> waitingForAccessibility_{false};
    platform::Published<TryPhase> tryPhase_{TryPhase::waiting()};
    platform::Timer poll_;
};

}  // namespace pellucor
