#include "platform/desktop/alert.h"

#include <algorithm>
#include <deque>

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

}  // namespace

int Alert::runModal() {
    AlertAnswer answer;
    if (!answers().empty()) {
        answer = answers().front();
        answers().pop_front();
    }
    // An alert without buttons has the platform's one "OK".
    const int count = std::max<int>(1, static_cast<int>(buttons_.size()));
    const int chosen = std::clamp(answer.button - alertFirstButtonReturn, 0, count - 1);
    if (showsSuppressionButton) suppressionChecked = answer.suppressionChecked;
    history().push_back(*this);
    return alertFirstButtonReturn + chosen;
}

void Alert::answerNext(AlertAnswer answer) { answers().push_back(answer); }

const std::vector<Alert>& Alert::shown() { return history(); }

void Alert::reset() {
    answers().clear();
    history().clear();
}

}  // namespace pellucor::platform
