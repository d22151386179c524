#pragma once

// What the agenda and the month events share: published calendar events
// read on demand. Clients set demands under keys of their own; the first
// starts the model (store, clock, time-zone, day and wake observers, a
// first read), the last withdrawn stops it 2.0 s later unless a demand
// returns. While running it reads again on each of those notices and one
// second after each local midnight; one read runs at a time, requests during
// it make one more, and results of an earlier run are dropped. Main thread
// only; every deferred block holds the model weakly.

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "kit/calendar/calendar_store_reader.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/published.h"
#include "platform/foundation/run_loop.h"

namespace pellucor::kit {

class CalendarEventsModel : public std::enable_shared_from_this<CalendarEventsModel> {
  public:
    static constexpr double stopDelay = 2.0;
    // After midnight, and how late the timer may fire.
    static constexpr double midnightDelay = 1.0;
    static constexpr double midnightTolerance = 5.0;

    virtual ~CalendarEventsModel();
    CalendarEventsModel(const CalendarEventsModel&) = delete;
    CalendarEventsModel& operator=(const CalendarEventsModel&) = delete;

    platform::Published<AgendaAccess> access{AgendaAccess::unknown};
    platform::Published<std::vector<AgendaEvent>> events;
    platform::Published<bool> hasRead{false};
    platform::Published<bool> isRunning{false};
    // Sent before every change of a published value.
    platform::Signal<> objectWillChange;

    void setDemand(const std::string& key, bool active);
    void refresh();

    const std::set<std::string>& demands() const { return demands_; }
    bool isStopPending() const { return pendingStop_.isPending(); }
    bool isReading() const { return reading_; }
    size_t observerCount() const { return observers_.size() + workspaceObservers_.size(); }
    const platform::Timer& midnightTimer() const { return midnightTimer_; }
    int generation() const { return generation_; }

  protected:
    CalendarEventsModel(std::string queueLabel, platform::CalendarStore& store);
    // Whether a refresh may read now.
    virtual bool mayRead() const { return true; }
    virtual CalendarStoreReader::Window window() const = 0;

    template <typename T>
    void publish(platform::Published<T>& field, T value) {
        objectWillChange.send();
        field.set(std::move(value));
    }
    template <typename T>
    void publishIfChanged(platform::Published<T>& field, T value) {
        if (field.value() != value) publish(field, std::move(value));
    }
    // Ends the reads under way: their results are dropped when they come.
    void forgetReads();

    CalendarStoreReader reader_;

  private:
    void start();
    void stop();
    void scheduleStop();
    void finishRead(int generation, AgendaAccess access, std::vector<AgendaEvent> events);
    void applyRead(AgendaAccess access, std::vector<AgendaEvent> events);

    std::set<std::string> demands_;
    std::vector<platform::NotificationCenter::Token> observers_;
    std::vector<platform::NotificationCenter::Token> workspaceObservers_;
    platform::Timer midnightTimer_;
    platform::WorkItem pendingStop_;
    bool reading_ = false;
    bool readAgain_ = false;
    int generation_ = 0;
};

}  // namespace pellucor::kit
