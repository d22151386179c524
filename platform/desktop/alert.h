#pragma once

// Modal alerts: a message, informative text, buttons (the first is the
// default) and an optional suppression box. Nobody sits at the simulated
// desktop, so whoever drives it (a test, the script) answers: answers queued
// with `answerNext` are taken in order; without one the default button is
// chosen. A sheet alert stays up until it is answered. Every alert run is kept for reading back. Main thread only.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pellucor::platform {

// The platform's first-button return code; the n-th button is this + n.
inline constexpr int alertFirstButtonReturn = 1000;

struct AlertAnswer {
    int button = alertFirstButtonReturn;
    bool suppressionChecked = false;
};

class Alert {
  public:
    std::string messageText;
    std::string informativeText;
    bool showsSuppressionButton = false;
    bool suppressionChecked = false;

    void addButton(std::string title) { buttons_.push_back(std::move(title)); }
    const std::vector<std::string>& buttons() const { return buttons_; }

    // Shows the alert and answers the button chosen; a queued answer past
    // the last button counts as the last (as closing an alert would).
    int runModal();

    // Shows the alert as a sheet, which waits for its answer without holding
    // the caller: a queued answer is taken on the next pass of the main loop,
    // else `answer` (or a click on its window) gives it. `answered` runs once,
    // with the button's return code; ending the sheet first runs nothing.
    // Answers the sheet's number.
    int beginSheet(std::function<void(int)> answered);
    static void endSheet(int sheet);
    // Answers the sheet shown last; false when none is waiting.
    static bool answerSheet(AlertAnswer answer);
    static bool isSheetShowing();

    // Answers for the next alerts, in order.
    static void answerNext(AlertAnswer answer);
    // The alerts run since the last reset, oldest first.
    static const std::vector<Alert>& shown();
    static void reset();

  private:
    std::vector<std::string> buttons_;
};

}  // namespace pellucor::platform
