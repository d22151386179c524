#include "platform/calendar/ics_calendar.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <set>

#include <libical/ical.h>
#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include "platform/foundation/time_zone_factory.h"

namespace pellucor::platform {

struct IcsCalendar::Component {
    icalcomponent* value = nullptr;
    ~Component() {
        if (value) icalcomponent_free(value);
    }
};

namespace {

void quietLibical() {
    static std::once_flag once;
    // A malformed file is an answer, not a reason to abort the process.
    std::call_once(once, [] { icalerror_set_errors_are_fatal(0); });
}

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::optional<std::string> propertyText(icalcomponent* component, icalproperty_kind kind) {
    icalproperty* property = icalcomponent_get_first_property(component, kind);
    if (!property) return std::nullopt;
    const char* text = icalproperty_get_value_as_string(property);
    if (!text) return std::nullopt;
    // libical escapes commas and the like in the raw text; TEXT values come
    // back unescaped through the typed getters.
    icalvalue* value = icalproperty_get_value(property);
    if (value && icalvalue_isa(value) == ICAL_TEXT_VALUE) {
        const char* plain = icalvalue_get_text(value);
        return plain ? std::optional<std::string>(plain) : std::nullopt;
    }
    return std::string(text);
}

std::optional<std::string> namedProperty(icalcomponent* component, std::string_view name) {
    for (icalproperty* p = icalcomponent_get_first_property(component, ICAL_ANY_PROPERTY); p;
         p = icalcomponent_get_next_property(component, ICAL_ANY_PROPERTY)) {
        const char* propertyName = icalproperty_get_property_name(p);
        if (propertyName && name == propertyName) {
            const char* text = icalproperty_get_value_as_string(p);
            if (text) return std::string(text);
        }
    }
    return std::nullopt;
}

std::optional<StoreColor> parseColor(const std::string& text) {
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    };
    if (text.size() != 7 && text.size() != 9) return StoreColor{0, 0, 0, false};
    if (text[0] != '#') return StoreColor{0, 0, 0, false};
    double parts[3];
    for (int i = 0; i < 3; ++i) {
        const int high = hex(text[1 + 2 * i]), low = hex(text[2 + 2 * i]);
        if (high < 0 || low < 0) return StoreColor{0, 0, 0, false};
        parts[i] = (high * 16 + low) / 255.0;
    }
    return StoreColor{parts[0], parts[1], parts[2], true};
}

// Wall-clock fields in the reading's zone to moments; one ICU calendar
// serves a whole read.
class LocalClock {
  public:
    explicit LocalClock(const std::string& zoneName) { calendar_ = TimeZoneFactory::gregorian(zoneName); }

    std::optional<Date> local(const icaltimetype& time) const {
        if (!calendar_) return std::nullopt;
        UErrorCode status = U_ZERO_ERROR;
        calendar_->clear();
        calendar_->set(time.year, time.month - 1, time.day, time.is_date ? 0 : time.hour,
                       time.is_date ? 0 : time.minute, time.is_date ? 0 : time.second);
        const UDate value = calendar_->getTime(status);
        if (U_FAILURE(status)) return std::nullopt;
        return Date::fromUnixTime(value / 1000.0);
    }

    std::optional<Date> moment(const icaltimetype& time) const {
        if (icaltime_is_null_time(time) || !icaltime_is_valid_time(time)) return std::nullopt;
        if (time.year < 1 || time.year > 9999) return std::nullopt;
        if (time.is_date) return local(time);
        if (icaltime_is_utc(time)) return Date::fromUnixTime(static_cast<double>(icaltime_as_timet(time)));
        if (time.zone) return Date::fromUnixTime(static_cast<double>(icaltime_as_timet_with_zone(time, time.zone)));
        return local(time);
    }

  private:
    std::unique_ptr<icu::GregorianCalendar> calendar_;
};

ParticipantStatus participantStatus(icalproperty* attendee) {
    icalparameter* parameter = icalproperty_get_first_parameter(attendee, ICAL_PARTSTAT_PARAMETER);
    if (!parameter) return ParticipantStatus::unknown;
    switch (icalparameter_get_partstat(parameter)) {
        case ICAL_PARTSTAT_NEEDSACTION:
            return ParticipantStatus::pending;
        case ICAL_PARTSTAT_ACCEPTED:
            return ParticipantStatus::accepted;
        case ICAL_PARTSTAT_DECLINED:
            return ParticipantStatus::declined;
        case ICAL_PARTSTAT_TENTATIVE:
            return ParticipantStatus::tentative;
        case ICAL_PARTSTAT_DELEGATED:
            return ParticipantStatus::delegated;
        default:
            return ParticipantStatus::unknown;
    }
}

EventStatus eventStatus(icalcomponent* event) {
    if (!icalcomponent_get_first_property(event, ICAL_STATUS_PROPERTY)) return EventStatus::none;
    switch (icalcomponent_get_status(event)) {
        case ICAL_STATUS_CONFIRMED:
            return EventStatus::confirmed;
        case ICAL_STATUS_TENTATIVE:
            return EventStatus::tentative;
        case ICAL_STATUS_CANCELLED:
            return EventStatus::canceled;
        default:
            return EventStatus::none;
    }
}

// The fields every occurrence of one VEVENT shares.
StoreEvent eventTemplate(icalcomponent* event, const std::shared_ptr<const StoreCalendar>& calendar,
                         const IcsCalendar::Reading& reading, size_t index) {
    StoreEvent out;
    out.calendar = calendar;
    out.title = propertyText(event, ICAL_SUMMARY_PROPERTY);
    out.location = propertyText(event, ICAL_LOCATION_PROPERTY);
    out.notes = propertyText(event, ICAL_DESCRIPTION_PROPERTY);
    out.url = propertyText(event, ICAL_URL_PROPERTY);
    const char* uid = icalcomponent_get_uid(event);
    out.calendarItemIdentifier = uid && *uid ? std::string(uid) : calendar->title + "#" + std::to_string(index);
    out.eventIdentifier = out.calendarItemIdentifier;
    out.status = eventStatus(event);
    for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_ATTENDEE_PROPERTY); p;
         p = icalcomponent_get_next_property(event, ICAL_ATTENDEE_PROPERTY)) {
        const char* value = icalproperty_get_attendee(p);
        std::string address = lowered(value ? value : "");
        if (address.starts_with("mailto:")) address.erase(0, 7);
        const bool isMe = std::any_of(reading.currentUserAddresses.begin(), reading.currentUserAddresses.end(),
                                      [&](const std::string& mine) { return lowered(mine) == address; });
        out.attendees.push_back({address, isMe, participantStatus(p)});
    }
    return out;
}

std::string recurrenceKey(const icaltimetype& time) {
    const char* text = icaltime_as_ical_string(time);
    return text ? text : "";
}

}  // namespace

IcsCalendar::~IcsCalendar() = default;

std::shared_ptr<IcsCalendar> IcsCalendar::parse(std::string_view text, const std::string& fallbackTitle) {
    if (text.size() > IcsLimits::maxBytes) return nullptr;
    quietLibical();
    const std::string terminated(text);
    icalcomponent* parsed = icalparser_parse_string(terminated.c_str());
    if (!parsed) return nullptr;
    std::shared_ptr<IcsCalendar> calendar(new IcsCalendar());
    calendar->root_ = std::make_unique<Component>();
    calendar->root_->value = parsed;
    icalcomponent* root = parsed;
    if (icalcomponent_isa(root) != ICAL_VCALENDAR_COMPONENT) {
        root = icalcomponent_get_first_component(parsed, ICAL_VCALENDAR_COMPONENT);
        if (!root) return nullptr;
    }
    auto store = std::make_shared<StoreCalendar>();
    auto name = namedProperty(root, "X-WR-CALNAME");
    store->title = name && !name->empty() ? *name : fallbackTitle;
    if (auto color = namedProperty(root, "X-APPLE-CALENDAR-COLOR"))
        store->color = parseColor(*color);
    else if (auto cssColor = namedProperty(root, "COLOR"))
        store->color = parseColor(*cssColor);
    calendar->calendar_ = store;
    return calendar;
}

std::vector<StoreEvent> IcsCalendar::occurrences(DateInterval span, const Reading& reading) const {
    std::vector<StoreEvent> out;
    icalcomponent* root = root_->value;
    if (icalcomponent_isa(root) != ICAL_VCALENDAR_COMPONENT)
        root = icalcomponent_get_first_component(root, ICAL_VCALENDAR_COMPONENT);
    if (!root) return out;

    // Occurrences moved or changed one by one replace those of their rule.
    std::set<std::pair<std::string, std::string>> replaced;
    std::vector<icalcomponent*> events;
    for (icalcomponent* event = icalcomponent_get_first_component(root, ICAL_VEVENT_COMPONENT); event;
         event = icalcomponent_get_next_component(root, ICAL_VEVENT_COMPONENT)) {
        events.push_back(event);
        if (icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY)) {
            const char* uid = icalcomponent_get_uid(event);
            replaced.insert({uid ? uid : "", recurrenceKey(icalcomponent_get_recurrenceid(event))});
        }
    }

    const LocalClock clock(reading.timeZone);
    auto overlaps = [&](Date start, Date end) { return start < span.end && (end > span.start || start >= span.start); };
    size_t index = 0;
    for (icalcomponent* event : events) {
        if (out.size() >= IcsLimits::maxOccurrences) break;
        const StoreEvent shared = eventTemplate(event, calendar_, reading, index++);
        const icaltimetype start = icalcomponent_get_dtstart(event);
        const auto startDate = clock.moment(start);
        if (!startDate) {
            // Kept, for the caller to drop: the store gives what it holds.
            StoreEvent undated = shared;
            out.push_back(std::move(undated));
            continue;
        }
        const bool allDay = start.is_date;
        double length = 0;
        int lengthDays = 1;
        const icaltimetype end = icalcomponent_get_dtend(event);
        if (const auto endDate = clock.moment(end)) {
            length = std::max(0.0, *endDate - *startDate);
            if (allDay && end.is_date)
                lengthDays = std::max<long long>(
                    1, (static_cast<long long>(icaltime_as_timet(end)) - icaltime_as_timet(start)) / 86400);
        } else if (allDay) {
            length = 86400;
        }

        auto emit = [&](const icaltimetype& occurrence) {
            auto occurrenceStart = clock.moment(occurrence);
            if (!occurrenceStart) return;
            std::optional<Date> occurrenceEnd;
            if (allDay) {
                icaltimetype last = occurrence;
                icaltime_adjust(&last, lengthDays, 0, 0, 0);
                occurrenceEnd = clock.moment(last);
            } else {
                occurrenceEnd = *occurrenceStart + length;
            }
            if (!occurrenceEnd || !overlaps(*occurrenceStart, *occurrenceEnd)) return;
            StoreEvent copy = shared;
            copy.startDate = occurrenceStart;
            copy.endDate = occurrenceEnd;
            copy.isAllDay = allDay;
            out.push_back(std::move(copy));
        };

        icalproperty* rule = icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY);
        const bool isOverride = icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY) != nullptr;
        if (!rule || isOverride) {
            emit(start);
            continue;
        }
        std::set<std::string> excluded;
        for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_EXDATE_PROPERTY); p;
             p = icalcomponent_get_next_property(event, ICAL_EXDATE_PROPERTY))
            excluded.insert(recurrenceKey(icalproperty_get_exdate(p)));
        const std::string uid = shared.calendarItemIdentifier;
        auto emitUnlessReplaced = [&](const icaltimetype& occurrence) {
            const std::string key = recurrenceKey(occurrence);
            if (excluded.count(key) || replaced.count({uid, key})) return;
            emit(occurrence);
        };
        struct icalrecurrencetype recurrence = icalproperty_get_rrule(rule);
        icalrecur_iterator* iterator = icalrecur_iterator_new(recurrence, start);
        if (!iterator) continue;
        // Without a count the rule may start again just before the span,
        // so an old daily event costs no steps for its past.
        if (recurrence.count == 0) {
            const double from = span.start.unixTime() - length - 2 * 86400.0;
            if (from > startDate->unixTime())
                icalrecur_iterator_set_start(
                    iterator, icaltime_from_timet_with_zone(static_cast<time_t>(from), start.is_date,
                                                            start.zone ? start.zone : icaltimezone_get_utc_timezone()));
        }
        const double spanEnd = span.end.unixTime();
        for (size_t step = 0; step < IcsLimits::maxRuleSteps && out.size() < IcsLimits::maxOccurrences; ++step) {
            icaltimetype next = icalrecur_iterator_next(iterator);
            if (icaltime_is_null_time(next)) break;
            next.zone = start.zone;
            next.is_date = start.is_date;
            auto when = clock.moment(next);
            if (!when || when->unixTime() >= spanEnd) break;
            emitUnlessReplaced(next);
        }
        icalrecur_iterator_free(iterator);
        for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_RDATE_PROPERTY); p;
             p = icalcomponent_get_next_property(event, ICAL_RDATE_PROPERTY)) {
            struct icaldatetimeperiodtype rdate = icalproperty_get_rdate(p);
            if (!icaltime_is_null_time(rdate.time)) {
                icaltimetype time = rdate.time;
                if (!time.zone) time.zone = start.zone;
                emitUnlessReplaced(time);
            }
        }
    }
    return out;
}

}  // namespace pellucor::platform
