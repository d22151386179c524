/*
 * Feeds the base model's published fields from two sources: the store, through the inherited
 * reads, or a demo list that setDemo publishes directly. While a demo is set, mayRead makes
 * refresh do nothing, and requestAccess, openEvent and openCall return at once. Switching either
 * way first disowns the reads under way. CalendarAgendaDemand turns a view's visibility into
 * setDemand calls, which start and stop the reading.
 */
#include "kit/calendar/calendar_agenda.h"

#include "platform/calendar/url.h"
#include "platform/desktop/workspace.h"
#include "platform/foundation/uuid.h"

namespace pellucor::kit {

CalendarAgenda& CalendarAgenda::shared() {
    static std::shared_ptr<CalendarAgenda> instance = make();
    return *instance;
}

std::shared_ptr<CalendarAgenda> CalendarAgenda::make(platform::CalendarStore& store) {
    return std::shared_ptr<CalendarAgenda>(new CalendarAgenda(store));
}

CalendarAgenda::CalendarAgenda(platform::CalendarStore& store) : CalendarEventsModel(queueLabel, store), store_(store) {
    // Set without publish, as nothing can be subscribed before the constructor ends.
    access.set(currentAccess());
}

void CalendarAgenda::setDemo(std::optional<std::vector<AgendaEvent>> demo) {
    demo_ = std::move(demo);
    // mayRead is asked only when a read begins, so a store read already under way would still
    // deliver and replace the list published below.
    forgetReads();
    if (demo_) {
        publish(access, AgendaAccess::granted);
        std::vector<AgendaEvent> sorted = *demo_;
        sortInAgendaOrder(sorted);
        publish(events, std::move(sorted));
        publish(hasRead, true);
        return;
    }
    // demo_ is empty by now, so refresh gets past mayRead. Clearing hasRead lets views tell the
    // emptied list from a finished read until the store answers.
    publish(demoClockOffset, 0.0);
    publish(events, std::vector<AgendaEvent>{});
    publish(hasRead, false);
    publish(access, currentAccess());
    if (*isRunning) refresh();
}

void CalendarAgenda::requestAccess() {
    if (demo_) return;
    std::weak_ptr<CalendarEventsModel> weak = weak_from_this();
    reader_.requestAccess([weak] {
        auto model = weak.lock();
        if (!model) return;
        // The cast holds because the weak pointer was taken from this agenda, not from another
        // subclass of the model.
        auto& agenda = static_cast<CalendarAgenda&>(*model);
        agenda.publish(agenda.access, agenda.currentAccess());
        if (*agenda.isRunning)
            agenda.refresh();
        else
            agenda.reader_.dropStore();
    });
}

void CalendarAgenda::openPrivacySettings() { platform::Workspace::shared().openURL(privacySettingsURL); }

void CalendarAgenda::openCalendar() {
    auto& workspace = platform::Workspace::shared();
    if (auto url = workspace.urlForApplication(calendarBundleIdentifier)) workspace.openApplication(*url, {}, nullptr);
}

void CalendarAgenda::openEvent(const AgendaEvent& event) {
    if (demo_) return;
    if (event.eventIdentifier) {
        const std::string text =
            "ical://ekevent/" + platform::percentEncodedForPath(*event.eventIdentifier) + "?method=show&options=more";
        // An address that doesn't parse, or that the workspace declines, falls through to opening
        // the application, as does an event without an identifier.
        if (platform::Url::parse(text) && platform::Workspace::shared().openURL(text)) return;
    }
    openCalendar();
}

bool CalendarAgenda::openCall(const AgendaEvent& event) {
    if (demo_ || !event.call) return false;
    // The link comes from invitation text outside senders write: it goes to
    // the workspace whole, as one URL, and only when it still parses and
    // names the service it was found as (an event a client made by hand
    // could carry anything).
    const auto& url = event.call->url;
    const auto reparsed = platform::Url::parse(url.absoluteString());
    if (!reparsed || AgendaCallService::fromURL(*reparsed) != event.call->service) return false;
    platform::Workspace::shared().openURL(reparsed->absoluteString());
    return true;
}

// The random part keeps views apart in the model's key set. With a shared key, one view
// disappearing would withdraw the demand of another still on screen.
CalendarAgendaDemand::CalendarAgendaDemand(bool active, std::shared_ptr<CalendarAgenda> agenda)
    : active_(active), agenda_(std::move(agenda)), key_("view." + platform::UUID::random().uuidString()) {}

void CalendarAgendaDemand::appear() {
    onScreen_ = true;
    (agenda_ ? *agenda_ : CalendarAgenda::shared()).setDemand(key_, active_);
}

void CalendarAgendaDemand::disappear() {
    onScreen_ = false;
    (agenda_ ? *agenda_ : CalendarAgenda::shared()).setDemand(key_, false);
}

// Off screen this only stores the flag and the demand stays false; appear passes the stored value
// on later.
void CalendarAgendaDemand::setActive(bool active) {
    if (active == active_) return;
    active_ = active;
    (agenda_ ? *agenda_ : CalendarAgenda::shared()).setDemand(key_, onScreen_ && active_);
}

}  // namespace pellucor::kit
