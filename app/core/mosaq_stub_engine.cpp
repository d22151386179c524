/*
 * Answers each engine call that has a body here by logging it, without moving a window. The calls
 * meet in appendLog, which stamps the line, trims the log and hands the line to the log callback.
 * Only perform touches the report, and publishReport then calls back if the new report differs
 * from the old. perform acts only after setActive(true); until then it just logs that the action
 * was ignored.
 */
#include "app/core/mosaq_stub_engine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/foundation/date.h"

namespace pellucor {

// The day's milliseconds are taken while still a double, so any date
// converts; one that is not a number at all shows as dashes.
std::string MosaqStubEngine::timeOfDay() {
    // A Unix time of 90061.5 s gives 90061500 ms; the remainder after whole days is 3661500, shown
    // as 01:01:01.500.
    constexpr double millisecondsPerDay = 86400000.0;
    const double millis = std::floor(platform::Date::now().unixTime() * 1000.0);
    // Must come before the cast below: converting a NaN to an integer is undefined.
    if (!std::isfinite(millis)) return "--:--:--.---";
    double ofDay = std::fmod(millis, millisecondsPerDay);
    // fmod keeps the sign of its first argument, so a time before 1970 comes out negative. One
    // millisecond before the epoch is -1, which becomes 86399999 and shows as 23:59:59.999.
    if (ofDay < 0) ofDay += millisecondsPerDay;
    const auto ms = std::clamp(static_cast<long long>(ofDay), 0LL, 86399999LL);
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld.%03lld", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60,
                  ms % 1000);
    return text;
}

std::string MosaqStubEngine::quotedList(const std::vector<std::string>& names) {
    // The names as they are: a line of the log is escaped once, where it is
    // printed, as every other line the program prints.
    std::string out = "[";
    // The separator goes in front of each name but the first, so an empty list gives [] with no
    // stray comma.
    for (std::size_t i = 0; i < names.size(); ++i)
        out += (i ? ", \"" : "\"") + names[i] + "\"";
    return out + "]";
}

void MosaqStubEngine::appendLog(const std::string& text) {
    log_.push_back(timeOfDay() + " " + text);
    // Trimming follows the push, so the 41st line drops the oldest one and the new line is still
    // at the back for the callback.
    while (log_.size() > logLimit)
        log_.pop_front();
    if (onLog_) onLog_(log_.back());
}

void MosaqStubEngine::publishReport(MosaqEngineReport report) {
    // Compared before the move below overwrites report_; the callback takes no argument and finds
    // the new report through report().
    bool changed = !(report == report_);
    report_ = std::move(report);
    if (changed && onReportChange_) onReportChange_();
}

void MosaqStubEngine::stop() { appendLog("stop"); }

std::vector<SnapScreen> MosaqStubEngine::snapScreens() {
    std::vector<SnapScreen> screens;
    for (const MosaqDisplay& display : MosaqDisplay::current())
        screens.push_back(SnapScreen{display.uuid, display.frame, display.visibleFrame, {}, {}, {}});
    return screens;
}

void MosaqStubEngine::setActive(bool active, std::optional<MosaqPause> pause) {
    // Only the flag is kept; the pause reason goes into the log line and nowhere else.
    isActive_ = active;
    std::string line = std::string("active ") + (active ? "true" : "false");
    if (pause) line += ", paused: " + std::string(pause->rawValue());
    appendLog(line);
}

void MosaqStubEngine::preferencesChanged(MosaqPreferenceChange change, MosaqPreferences&) {
    appendLog("preferences changed: " + std::string(caseName(change)));
}

void MosaqStubEngine::displaysChanged(const std::vector<MosaqDisplay>& displays) {
    std::vector<std::string> names;
    for (const auto& d : displays)
        names.push_back(d.name);
    appendLog("displays changed: " + quotedList(names));
}

void MosaqStubEngine::perform(WindowAction action) {
    if (!isActive_) {
        appendLog(std::string(action.rawValue()) + " ignored: not active");
        return;
    }
    // Changes a copy so that publishReport still has the old report to compare with. Repeating the
    // same action leaves the report equal: no report callback, but still a log line.
    MosaqEngineReport next = report_;
    next.lastAction = action;
    publishReport(std::move(next));
    appendLog("perform " + std::string(action.rawValue()));
}

void MosaqStubEngine::todoCommand(TodoCommand command) { appendLog("todo " + std::string(command.rawValue())); }

void MosaqStubEngine::openSizePicker() { appendLog("size picker"); }

void MosaqStubEngine::captureLayout(std::optional<std::string> displayUUID,
                                    std::function<void(std::optional<LayoutCapture>)> completion) {
    appendLog("capture layout on " + displayUUID.value_or("the front window's screen"));
    // Completion runs before this call returns, and always with no capture.
    if (completion) completion(std::nullopt);
}

void MosaqStubEngine::restoreLayout(const SavedLayout& layout, std::optional<std::string>, const std::string& reason) {
    appendLog("restore " + layout.name + " (" + reason + ")");
}

void MosaqStubEngine::suspendShortcuts(bool suspended) {
    appendLog(std::string("shortcuts ") + (suspended ? "suspended" : "back"));
}

void MosaqStubEngine::remakeEventTap() { appendLog("event tap made again"); }

}  // namespace pellucor
