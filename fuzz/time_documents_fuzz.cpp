// The shared time documents (and the pomodoro runs each application keeps)
// are files every application of the user
// writes: any text reads as a document or none; a document that reads
// writes back to text that reads as the same document (doubles exactly,
// nothing absent written as null); and every reading and text of what was
// read stays defined, however large or small its stored times.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kit/shared/shared_json.h"
#include "kit/timers/family_camera_use.h"
#include "kit/timers/focus_days.h"
#include "kit/timers/keep_awake.h"
#include "kit/timers/pomodoro.h"
#include "kit/timers/shared_countdowns.h"
#include "kit/timers/shared_stopwatches.h"
#include "kit/timers/shared_timers.h"
#include "kit/timers/shared_todos.h"

using namespace pellucor::kit;
using pellucor::platform::Date;

namespace {

template <typename Document>
const Document* roundTrip(const Json& json, std::optional<Document>& kept) {
    kept = Document::fromJson(json);
    if (!kept) return nullptr;
    auto text = encodeSharedJson(kept->toJson());
    if (!text) __builtin_trap();  // what reads must write
    if (text->find("null") != std::string::npos && json.dump().find("null") == std::string::npos) __builtin_trap();
    auto again = parseSharedJson(*text);
    if (!again) __builtin_trap();
    auto reread = Document::fromJson(*again);
    if (!reread || !(*reread == *kept)) __builtin_trap();
    return &*kept;
}

void readTimers(const Json& json) {
    std::optional<SharedTimers> kept;
    const auto* timers = roundTrip(json, kept);
    if (!timers) return;
    for (const Date now : {Date(0), Date(800'000'000), Date(-1e300), Date(1e300)}) {
        for (const auto& timer : timers->timers) {
            (void)timer.text(now);
            if (timer.remainingSeconds(now) < 0 || timer.overrunSeconds(now) < 0) __builtin_trap();
            const double progress = timer.progress(now);
            if (!(progress >= 0 && progress <= 1)) __builtin_trap();
        }
        (void)timers->timeline(now, now + 7200, 8);
        (void)timers->visible(now, 4);
    }
}

void readStopwatches(const Json& json) {
    std::optional<SharedStopwatches> kept;
    const auto* stopwatches = roundTrip(json, kept);
    if (!stopwatches) return;
    for (const auto& stopwatch : stopwatches->stopwatches) {
        (void)SharedStopwatch::format(stopwatch.elapsed(Date(800'000'000)), SharedStopwatch::Precision::hundredths);
        for (const auto& lap : stopwatch.numberedLaps())
            (void)SharedStopwatch::format(lap.length, SharedStopwatch::Precision::seconds);
        (void)stopwatch.lapExtremes();
        (void)stopwatch.tickAnchor(1);
    }
}

void readCountdowns(const Json& json) {
    std::optional<SharedCountdowns> kept;
    const auto* countdowns = roundTrip(json, kept);
    if (!countdowns) return;
    const DayCalendar utc{"UTC"};
    for (const auto& countdown : countdowns->countdowns) {
        const auto days = countdown.daysLeft(Date(800'000'000), utc);
        if (days) (void)CountdownCalendar::label(*days, {"en_US"});
        const auto progress = countdown.progress(Date(800'000'000), utc);
        if (progress && !(*progress >= 0 && *progress <= 1)) __builtin_trap();
    }
}

void readToDos(const Json& json) {
    std::optional<SharedToDos> kept;
    roundTrip(json, kept);
}

// The pomodoro runs are the application's own: every run object reads.
void readPomodoroRun(const Json& json) {
    if (!json.is_object()) return;
    const PomodoroRun run = PomodoroRun::fromJson(json);
    auto text = encodeSharedJson(run.toJson());
    if (!text) __builtin_trap();
    auto again = parseSharedJson(*text);
    if (!again || !(PomodoroRun::fromJson(*again) == run)) __builtin_trap();
    (void)run.remaining(Date(800'000'000));
    (void)run.timeline(Date(800'000'000), 4, DayCalendar{"UTC"});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto json = parseSharedJson(text);
    if (!json) return 0;
    readTimers(*json);
    readStopwatches(*json);
    readCountdowns(*json);
    readToDos(*json);
    std::optional<SharedFocusDays> focus;
    roundTrip(*json, focus);
    std::optional<SharedKeepAwake> awake;
    roundTrip(*json, awake);
    std::optional<FamilyCameraUse> camera;
    roundTrip(*json, camera);
    readPomodoroRun(*json);
    // The siblings' older records, read by the imports.
    (void)SharedTimers::decodeLegacy(std::string(text), std::string(text), Date(800'000'000));
    return 0;
}
