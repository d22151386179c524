#pragma once

// The agenda views bind to: calendar access and the events of today and the
// seven following days, read on demand from the calendar store. A demo list
// replaces the store's events and shifts the views' clock. It also opens
// the Calendars privacy pane, the Calendar application, one event in it, and
// an event's meeting link. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/calendar/calendar_events_model.h"

namespace pellucor::kit {

class CalendarAgenda : public CalendarEventsModel {
  public:
    static constexpr int readDays = 8;
    static constexpr const char* queueLabel = "app.ostermere.kit.calendar-agenda";
    static constexpr const char* calendarBundleIdentifier = "com.apple.iCal";
    static constexpr const char* privacySettingsURL =
        "x-apple.systempreferences:com.apple.preference.security?Privacy_Calendars";

    static CalendarAgenda& shared();
    static std::shared_ptr<CalendarAgenda> make(platform::CalendarStore& store = platform::CalendarStore::shared());

    // The shift `clockDate` adds while the demo lasts, in seconds.
    platform::Published<double> demoClockOffset{0.0};

    // Asks the user for full access; the access is read again afterwards.
    void requestAccess();
    void openPrivacySettings();
    void openCalendar();
    // Shows the event in Calendar, else opens Calendar.
    void openEvent(const AgendaEvent& event);
    // Opens the event's meeting link as one URL, and only a link the call
    // detection recognises; false when nothing was opened.
    bool openCall(const AgendaEvent& event);

    // Every assignment switches the demo on (a list) or off (none).
    void setDemo(std::optional<std::vector<AgendaEvent>> demo);
    const std::optional<std::vector<AgendaEvent>>& demo() const { return demo_; }
    bool isDemo() const { return demo_.has_value(); }
    void setDemoClockOffset(double seconds) { publish(demoClockOffset, seconds); }
    platform::Date clockDate(platform::Date date) const { return demo_ ? date + *demoClockOffset : date; }

  private:
    explicit CalendarAgenda(platform::CalendarStore& store);
    bool mayRead() const override { return !demo_; }
    CalendarStoreReader::Window window() const override { return CalendarStoreReader::days(readDays); }
    AgendaAccess currentAccess() const { return agendaAccess(store_.authorizationStatus()); }

    platform::CalendarStore& store_;
    std::optional<std::vector<AgendaEvent>> demo_;
};

// A view's demand on an agenda: demanded exactly while the view is on
// screen and active, always under the view's own key.
class CalendarAgendaDemand {
  public:
    explicit CalendarAgendaDemand(bool active, std::shared_ptr<CalendarAgenda> agenda = nullptr);

    void appear();
    void disappear();
    void setActive(bool active);

    // "view." and a new UUID, made once per view.
    const std::string& key() const { return key_; }
    bool onScreen() const { return onScreen_; }

  private:
    bool active_;
    std::shared_ptr<CalendarAgenda> agenda_;
    std::string key_;
    bool onScreen_ = false;
};

}  // namespace pellucor::kit
