/*
 * Stands in for real alerts: answers queued ahead are used up in order by modal runs and sheets. A
 * modal run takes its answer at once, while a sheet waits until work posted to the main loop finds
 * a queued answer or answerSheet gives one. The queue, the history and the waiting sheets are
 * process-wide and unlocked, and last until reset.
 */
#include "platform/desktop/alert.h"

#include <algorithm>
#include <deque>

#include "platform/foundation/run_loop.h"

namespace pellucor::platform {

namespace {

std::deque<AlertAnswer>& answers() {
    static std::deque<AlertAnswer> queued;
    return queued;
}

std::vector<Alert>& history() {
    static std::vector<Alert> alerts;
    return alerts;
}

struct WaitingSheet {
    int number = 0;
    int buttons = 1;
    std::function<void(int)> answered;
};

std::vector<WaitingSheet>& sheets() {
    static std::vector<WaitingSheet> waiting;
    return waiting;
}

int returnCode(AlertAnswer answer, int buttons) {
    // An alert without buttons has the platform's one "OK".
    const int count = std::max(1, buttons);
    // Limits the answer to existing buttons: with two buttons, an answer five past the first
    // returns the second.
    return alertFirstButtonReturn + std::clamp(answer.button - alertFirstButtonReturn, 0, count - 1);
}

// Takes the sheet out before it runs, so an answer given inside cannot run it twice.
bool answerWaiting(int number, AlertAnswer answer) {
    auto& waiting = sheets();
    auto found =
        std::find_if(waiting.begin(), waiting.end(), [&](const WaitingSheet& s) { return s.number == number; });
    if (found == waiting.end()) return false;
    WaitingSheet sheet = std::move(*found);
    waiting.erase(found);
    if (sheet.answered) sheet.answered(returnCode(answer, sheet.buttons));
    return true;
}

}  // namespace

int Alert::beginSheet(std::function<void(int)> answered) {
    static int next = 1;
    const int number = next++;
    history().push_back(*this);
    sheets().push_back({number, static_cast<int>(buttons_.size()), std::move(answered)});
    // Captures the number rather than the sheet, which may have ended by the time this runs.
    RunLoop::main().async([number] {
        // Without a queued answer the sheet stays open for answerSheet.
        if (answers().empty()) return;
        auto& waiting = sheets();
        // Checked before an answer is taken, so a sheet already ended does not use up the next
        // alert's answer.
        if (std::none_of(waiting.begin(), waiting.end(), [&](const WaitingSheet& s) { return s.number == number; }))
            return;
        AlertAnswer answer = answers().front();
        answers().pop_front();
        answerWaiting(number, answer);
    });
    return number;
}

void Alert::endSheet(int sheet) {
    std::erase_if(sheets(), [&](const WaitingSheet& s) { return s.number == sheet; });
}

bool Alert::answerSheet(AlertAnswer answer) {
    if (sheets().empty()) return false;
    // The sheet begun last is answered first.
    return answerWaiting(sheets().back().number, answer);
}

bool Alert::isSheetShowing() { return !sheets().empty(); }

int Alert::runModal() {
    AlertAnswer answer;
    if (!answers().empty()) {
        answer = answers().front();
        answers().pop_front();
    }
    if (showsSuppressionButton) suppressionChecked = answer.suppressionChecked;
    // Recorded after the suppression state is set, so the history holds it.
    history().push_back(*this);
    return returnCode(answer, static_cast<int>(buttons_.size()));
}

void Alert::answerNext(AlertAnswer answer) { answers().push_back(answer); }

const std::vector<Alert>& Alert::shown() { return history(); }

// Sheet numbers keep counting, so work posted before a reset cannot match a later sheet.
void Alert::reset() {
    answers().clear();
    history().clear();
    sheets().clear();
}

}  // namespace pellucor::platform
