/*
 * Keeps the reading in step with a set of demand keys and carries each result into the published
 * fields. setDemand leads to start or, after a delay, stop; refresh asks the reader, whose answer
 * returns through finishRead to applyRead. generation_ tells current reads from disowned ones:
 * stop and forgetReads raise it, and finishRead drops a result that carries an older number. The
 * object must be owned by a shared_ptr, since the deferred blocks come from weak_from_this.
 */
#include "kit/calendar/calendar_events_model.h"

#include <cassert>

#include "platform/calendar/calendar_store.h"
#include "platform/desktop/workspace.h"

namespace pellucor::kit {

namespace {

constexpr const char* refreshingNotices[] = {
    platform::EKEventStoreChangedNotification, platform::NSSystemClockDidChangeNotification,
    platform::NSSystemTimeZoneDidChangeNotification, platform::NSCalendarDayChangedNotification};

}  // namespace

CalendarEventsModel::CalendarEventsModel(std::string queueLabel, platform::CalendarStore& store)
    : reader_(std::move(queueLabel), store) {}

CalendarEventsModel::~CalendarEventsModel() {
    for (auto token : observers_)
        platform::NotificationCenter::defaultCenter().removeObserver(token);
    for (auto token : workspaceObservers_)
        platform::NotificationCenter::workspaceCenter().removeObserver(token);
    midnightTimer_.invalidate();
    pendingStop_.cancel();
}

// Repeating a call with the same key and flag leaves the set as it was. With keys a and b,
// withdrawing a changes nothing else and withdrawing b schedules the stop; withdrawing b again
// finds the set empty beforehand and doesn't restart the delay.
void CalendarEventsModel::setDemand(const std::string& key, bool active) {
    const size_t before = demands_.size();
    if (active)
        demands_.insert(key);
    else
        demands_.erase(key);
    if (!demands_.empty()) {
        pendingStop_.cancel();
        if (!*isRunning) {
            // start makes the first read itself, so the refresh further down isn't needed on this
            // path.
            start();
            return;
        }
        if (before != 0) return;
        // The stop was pending and a demand came back: access may have
        // changed meanwhile.
        if (*access != AgendaAccess::granted) refresh();
        return;
    }
    if (before != 0) scheduleStop();
}

void CalendarEventsModel::scheduleStop() {
    pendingStop_.cancel();
    std::weak_ptr<CalendarEventsModel> weak = weak_from_this();
    pendingStop_ = platform::RunLoop::main().after(stopDelay, [weak] {
        auto model = weak.lock();
        if (!model || !model->demands_.empty()) return;
        model->pendingStop_ = {};
        model->stop();
    });
}

void CalendarEventsModel::start() {
    if (*isRunning) return;
    // Must come before the refresh below, which returns at once while isRunning is false.
    publish(isRunning, true);
    std::weak_ptr<CalendarEventsModel> weak = weak_from_this();
    auto refreshing = [weak](const platform::Notification&) {
        assert(platform::RunLoop::isMainThread());
        if (auto model = weak.lock()) model->refresh();
    };
    for (const char* name : refreshingNotices)
        observers_.push_back(platform::NotificationCenter::defaultCenter().addObserver(name, nullptr, refreshing));
    workspaceObservers_.push_back(platform::NotificationCenter::workspaceCenter().addObserver(
        platform::NSWorkspaceDidWakeNotification, nullptr, refreshing));
    refresh();
}

void CalendarEventsModel::stop() {
    if (!*isRunning) return;
    publish(isRunning, false);
    // A read may still be on the reader's queue. Raising the number makes its result stale even if
    // the model has started again by the time it arrives.
    ++generation_;
    // Tokens go back to the center that issued them, which is why the two kinds are kept in
    // separate vectors.
    for (auto token : observers_)
        platform::NotificationCenter::defaultCenter().removeObserver(token);
    observers_.clear();
    for (auto token : workspaceObservers_)
        platform::NotificationCenter::workspaceCenter().removeObserver(token);
    workspaceObservers_.clear();
    midnightTimer_.invalidate();
    midnightTimer_ = {};
    reading_ = false;
    readAgain_ = false;
    reader_.dropStore();
}

void CalendarEventsModel::forgetReads() {
    ++generation_;
    reading_ = false;
}

void CalendarEventsModel::refresh() {
    if (!*isRunning || !mayRead()) return;
    // Requests during a read only set a flag, so three of them still lead to one further read.
    if (reading_) {
        readAgain_ = true;
        return;
    }
    reading_ = true;
    const int generation = generation_;
    std::weak_ptr<CalendarEventsModel> weak = weak_from_this();
    reader_.read(window(), [weak, generation](AgendaAccess access, std::vector<AgendaEvent> events) {
        if (auto model = weak.lock()) model->finishRead(generation, access, std::move(events));
    });
}

void CalendarEventsModel::finishRead(int generation, AgendaAccess access, std::vector<AgendaEvent> events) {
    // Example: a read starts at generation 4, stop makes it 5, and a new start reads again. The
    // late result carrying 4 is dropped here, before it could clear reading_ for the newer read.
    if (!*isRunning || generation != generation_) return;
    // Cleared before the refresh below, which would otherwise just set readAgain_ again and never
    // read.
    reading_ = false;
    applyRead(access, std::move(events));
    if (readAgain_) {
        readAgain_ = false;
        refresh();
    }
}

// Access and events go out before hasRead, so an observer of hasRead finds them in place.
// Unchanged values send no signal, which keeps repeated reads from redrawing the views.
void CalendarEventsModel::applyRead(AgendaAccess newAccess, std::vector<AgendaEvent> newEvents) {
    publishIfChanged(access, newAccess);
    publishIfChanged(events, std::move(newEvents));
    if (!*hasRead) publish(hasRead, true);
    // The timer fires once and is set anew after each applied read, so a changed clock or time
    // zone moves it to the new midnight. If the calendar can't compute tomorrow, no timer is left.
    midnightTimer_.invalidate();
    midnightTimer_ = {};
    const auto calendar = platform::Calendar::current();
    const auto tomorrow = calendar.adding(platform::CalendarUnit::day, 1, calendar.startOfDay(platform::Date::now()));
    if (!tomorrow) return;
    std::weak_ptr<CalendarEventsModel> weak = weak_from_this();
    midnightTimer_ = platform::RunLoop::main().at(*tomorrow + midnightDelay, midnightTolerance, [weak] {
        if (auto model = weak.lock()) model->refresh();
    });
}

}  // namespace pellucor::kit
