#include "platform/calendar/ics_calendar.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iterator>
#include <map>
#include <mutex>
#include <queue>
#include <set>
#include <tuple>

#include <libical/ical.h>

#include "platform/calendar/ics_read_zones.h"
#include "platform/foundation/logger.h"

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

const Logger& icsLog() {
    static const Logger logger("app.ostermere.calendar", "ics");
    return logger;
}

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

// The fields every occurrence of one VEVENT shares; its texts one copy.
StoreEvent eventTemplate(icalcomponent* event, const std::shared_ptr<const StoreCalendar>& calendar,
                         const IcsCalendar::Reading& reading, size_t index) {
    auto texts = std::make_shared<StoreEventTexts>();
    texts->title = propertyText(event, ICAL_SUMMARY_PROPERTY);
    texts->location = propertyText(event, ICAL_LOCATION_PROPERTY);
    texts->notes = propertyText(event, ICAL_DESCRIPTION_PROPERTY);
    texts->url = propertyText(event, ICAL_URL_PROPERTY);
    for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_ATTENDEE_PROPERTY); p;
         p = icalcomponent_get_next_property(event, ICAL_ATTENDEE_PROPERTY)) {
        const char* value = icalproperty_get_attendee(p);
        std::string address = lowered(value ? value : "");
        if (address.starts_with("mailto:")) address.erase(0, 7);
        const bool isMe = std::any_of(reading.currentUserAddresses.begin(), reading.currentUserAddresses.end(),
                                      [&](const std::string& mine) { return lowered(mine) == address; });
        texts->attendees.push_back({address, isMe, participantStatus(p)});
    }
    StoreEvent out;
    out.calendar = calendar;
    out.texts = std::move(texts);
    const char* uid = icalcomponent_get_uid(event);
    out.calendarItemIdentifier = uid && *uid ? std::string(uid) : calendar->title + "#" + std::to_string(index);
    out.eventIdentifier = out.calendarItemIdentifier;
    out.status = eventStatus(event);
    return out;
}

std::string uidOf(icalcomponent* event) {
    const char* uid = icalcomponent_get_uid(event);
    return uid ? uid : "";
}

std::string tzidOf(icalproperty* property) {
    icalparameter* parameter = property ? icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER) : nullptr;
    const char* tzid = parameter ? icalparameter_get_tzid(parameter) : nullptr;
    return tzid ? tzid : "";
}

// Moments and days an event's occurrences are matched by: those a series
// leaves out (EXDATE) or that another VEVENT replaces (RECURRENCE-ID).
struct OccurrenceKeys {
    std::set<long long> moments;
    std::set<long long> days;

    void add(std::optional<long long> moment, const icaltimetype& time, const IcsWallClock& seriesClock) {
        if (time.is_date) {
            days.insert(icsWallDay(icsWallSeconds(time)));
        } else if (moment) {
            moments.insert(*moment);
            days.insert(-1 - icsWallDay(seriesClock.wall(*moment)));
        }
    }
    // Timed series by moment; all-day series, and dates given for a timed
    // series, by day (the series' day of a moment kept apart, as -1 - day).
    bool matches(long long moment, long long day, bool allDay) const {
        if (days.count(day)) return true;
        return allDay ? days.count(-1 - day) > 0 : moments.count(moment) > 0;
    }
};

// One VEVENT as a read walks it.
struct EventSeries {
    StoreEvent shared;
    const IcsWallClock* clock = nullptr;
    bool allDay = false;
    long long length = 0;
    long long lengthDays = 1;
    OccurrenceKeys excluded;
    const OccurrenceKeys* replaced = nullptr;
    std::optional<long long> lastSeen;
};

// A source of one series' starts, in time order: its rule, or a list of
// dates (its RDATEs, or its DTSTART alone).
class StartStream {
  public:
    StartStream(EventSeries& series, std::vector<std::pair<long long, long long>> dates)
        : series_(series), dates_(std::move(dates)) {
        std::sort(dates_.begin(), dates_.end());
    }
    StartStream(EventSeries& series, icalrecur_iterator* iterator, bool isDate)
        : series_(series), iterator_(iterator), isDate_(isDate) {}
    ~StartStream() {
        if (iterator_) icalrecur_iterator_free(iterator_);
    }
    StartStream(const StartStream&) = delete;
    StartStream& operator=(const StartStream&) = delete;

    EventSeries& series() const { return series_; }
    long long at() const { return at_; }
    // Starts at one moment come in file order.
    size_t order = 0;
    long long wall() const { return wall_; }

    enum class Advance { moved, ended, outOfSteps };
    Advance advance(IcsStepBudget& budget) {
        if (!budget.take()) return Advance::outOfSteps;
        if (!iterator_) {
            if (next_ >= dates_.size()) return Advance::ended;
            std::tie(at_, wall_) = dates_[next_++];
            return Advance::moved;
        }
        const icaltimetype next = icalrecur_iterator_next(iterator_);
        if (!icsIsReadableTime(next)) return Advance::ended;
        wall_ = icsWallSeconds(next);
        at_ = series_.clock->moment(isDate_ ? icsWallDay(wall_) * 86400 : wall_);
        return Advance::moved;
    }

  private:
    EventSeries& series_;
    icalrecur_iterator* iterator_ = nullptr;
    bool isDate_ = false;
    std::vector<std::pair<long long, long long>> dates_;
    size_t next_ = 0;
    long long at_ = 0;
    long long wall_ = 0;
};

}  // namespace

IcsCalendar::~IcsCalendar() = default;

std::shared_ptr<IcsCalendar> IcsCalendar::parse(std::string_view text, const std::string& fallbackTitle) {
    if (text.size() > IcsLimits::maxBytes) return nullptr;
    quietLibical();
    // libical reads up to a NUL: the bytes after one are read all the same.
    std::string terminated;
    terminated.reserve(text.size());
    std::copy_if(text.begin(), text.end(), std::back_inserter(terminated), [](char c) { return c != '\0'; });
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

IcsCalendar::Occurrences IcsCalendar::occurrences(DateInterval span, const Reading& reading) const {
    Occurrences out;
    icalcomponent* root = root_->value;
    if (icalcomponent_isa(root) != ICAL_VCALENDAR_COMPONENT)
        root = icalcomponent_get_first_component(root, ICAL_VCALENDAR_COMPONENT);
    if (!root) return out;

    const long long spanStart = static_cast<long long>(std::floor(span.start.unixTime()));
    const long long spanEnd = static_cast<long long>(std::ceil(span.end.unixTime()));
    // Zones are followed a year before the span, for events that began
    // before it, and two days past it.
    IcsStepBudget budget;
    IcsReadZones zones(root, reading.timeZone, spanStart - 400 * 86400LL, spanEnd + 2 * 86400LL, budget);
    if (!zones.floating()) return out;
    auto cut = [&](long long at) {
        const long long from = std::max(at, spanStart);
        if (!out.leftOutFrom || from < out.leftOutFrom->unixTime()) out.leftOutFrom = Date::fromUnixTime(from);
    };

    std::vector<icalcomponent*> events;
    std::map<std::string, std::string> seriesZones;
    for (icalcomponent* event = icalcomponent_get_first_component(root, ICAL_VEVENT_COMPONENT); event;
         event = icalcomponent_get_next_component(root, ICAL_VEVENT_COMPONENT)) {
        events.push_back(event);
        if (!icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY))
            seriesZones.emplace(uidOf(event), tzidOf(icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY)));
    }
    // Occurrences moved or changed one by one replace those of their series,
    // matched by moment whichever zone each names it in.
    std::map<std::string, OccurrenceKeys> replaced;
    for (icalcomponent* event : events) {
        icalproperty* property = icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY);
        if (!property) continue;
        const std::string uid = uidOf(event);
        const auto zone = seriesZones.find(uid);
        const IcsWallClock* seriesClock =
            zone == seriesZones.end() || zone->second.empty() ? zones.floating() : zones.named(zone->second);
        if (!seriesClock) continue;
        const icaltimetype time = icalproperty_get_recurrenceid(property);
        replaced[uid].add(zones.moment(property, time, seriesClock), time, *seriesClock);
    }

    std::vector<std::unique_ptr<EventSeries>> series;
    std::vector<std::unique_ptr<StartStream>> streams;
    size_t index = 0;
    for (icalcomponent* event : events) {
        auto one = std::make_unique<EventSeries>();
        one->shared = eventTemplate(event, calendar_, reading, index++);
        icalproperty* startProperty = icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY);
        icaltimetype start = startProperty ? icalproperty_get_dtstart(startProperty) : icaltime_null_time();
        one->allDay = start.is_date;
        const std::string tzid = tzidOf(startProperty);
        one->clock = one->allDay || tzid.empty() || icaltime_is_utc(start) ? zones.floating() : zones.named(tzid);
        std::optional<long long> startMoment;
        if (one->clock && icsIsReadableTime(start))
            startMoment = icaltime_is_utc(start) ? icsWallSeconds(start) : one->clock->moment(icsWallSeconds(start));
        if (!startMoment) {
            if (!one->clock) {
                icsLog().notice("the time zone " + tzid + " of the calendar " + calendar_->title +
                                " does not fit the bounds of one read: its events are left out");
                cut(spanStart);
                continue;
            }
            // Kept, for the caller to drop: the store gives what it holds.
            if (out.events.size() >= IcsLimits::maxOccurrences) {
                cut(spanStart);
                continue;
            }
            out.events.push_back(one->shared);
            continue;
        }
        // Times in UTC keep to UTC; the rest to the start's own zone.
        if (icaltime_is_utc(start)) one->clock = zones.utc();
        start.zone = nullptr;

        if (icalproperty* endProperty = icalcomponent_get_first_property(event, ICAL_DTEND_PROPERTY)) {
            const icaltimetype end = icalproperty_get_dtend(endProperty);
            if (one->allDay && end.is_date && icsIsReadableTime(end)) {
                one->lengthDays = std::max(1LL, icsWallDay(icsWallSeconds(end)) - icsWallDay(icsWallSeconds(start)));
            } else if (!one->allDay) {
                if (const auto endMoment = zones.moment(endProperty, end, one->clock))
                    one->length = std::max(0LL, *endMoment - *startMoment);
            }
        } else if (icalproperty* duration = icalcomponent_get_first_property(event, ICAL_DURATION_PROPERTY)) {
            const long long seconds = std::max(0, icaldurationtype_as_int(icalproperty_get_duration(duration)));
            if (one->allDay)
                one->lengthDays = std::max(1LL, seconds / 86400);
            else
                one->length = seconds;
        }

        const bool isOverride = icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY) != nullptr;
        const long long startWall = icsWallSeconds(start);
        const long long firstAt = one->allDay ? one->clock->moment(icsWallDay(startWall) * 86400) : *startMoment;
        streams.push_back(
            std::make_unique<StartStream>(*one, std::vector<std::pair<long long, long long>>{{firstAt, startWall}}));
        if (!isOverride) {
            const auto own = replaced.find(one->shared.calendarItemIdentifier);
            if (own != replaced.end()) one->replaced = &own->second;
            for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_EXDATE_PROPERTY); p;
                 p = icalcomponent_get_next_property(event, ICAL_EXDATE_PROPERTY)) {
                const icaltimetype time = icalproperty_get_exdate(p);
                one->excluded.add(zones.moment(p, time, one->clock), time, *one->clock);
            }
            std::vector<std::pair<long long, long long>> dates;
            for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_RDATE_PROPERTY); p;
                 p = icalcomponent_get_next_property(event, ICAL_RDATE_PROPERTY)) {
                const icaldatetimeperiodtype value = icalproperty_get_rdate(p);
                icaltimetype time = icaltime_is_null_time(value.time) ? value.period.start : value.time;
                if (one->allDay) {
                    if (!icsIsReadableTime(time)) continue;
                    time.is_date = true;
                    const long long wall = icsWallSeconds(time);
                    dates.emplace_back(one->clock->moment(wall), wall);
                } else if (const auto moment = zones.moment(p, time, one->clock)) {
                    dates.emplace_back(*moment, one->clock->wall(*moment));
                }
            }
            if (!dates.empty()) streams.push_back(std::make_unique<StartStream>(*one, std::move(dates)));
            for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY); p;
                 p = icalcomponent_get_next_property(event, ICAL_RRULE_PROPERTY)) {
                icalrecurrencetype rule = icalproperty_get_rrule(p);
                const IcsRuleWalk walk = icsRuleWalk(rule);
                if (walk == IcsRuleWalk::never) continue;
                if (walk == IcsRuleWalk::refused) {
                    icsLog().notice("a rule of the calendar " + calendar_->title +
                                    " repeats more often than daily on some days only: its repeats are left out");
                    cut(spanStart);
                    continue;
                }
                // The rule walks wall times of the series' zone, never
                // libical's zones: an UNTIL in UTC is first made one.
                if (icsIsReadableTime(rule.until)) {
                    if (icaltime_is_utc(rule.until) && !rule.until.is_date) {
                        const icaltimetype until = rule.until;
                        rule.until = icsWallFields(one->clock->wall(icsWallSeconds(until)), false);
                    }
                    rule.until.zone = nullptr;
                }
                icalrecur_iterator* iterator = icalrecur_iterator_new(rule, start);
                if (!iterator) continue;
                // Without a count the rule may start again just before the
                // span, so an old daily event costs no steps for its past.
                const long long restart = spanStart - one->length - (one->lengthDays + 2) * 86400LL;
                if (rule.count == 0 && restart > *startMoment)
                    icalrecur_iterator_set_start(iterator, icsWallFields(one->clock->wall(restart), start.is_date));
                streams.push_back(std::make_unique<StartStream>(*one, iterator, static_cast<bool>(start.is_date)));
            }
        }
        series.push_back(std::move(one));
    }

    // The starts of every series in time order: the cap keeps the earliest.
    auto later = [](const StartStream* a, const StartStream* b) {
        return a->at() != b->at() ? a->at() > b->at() : a->order > b->order;
    };
    std::priority_queue<StartStream*, std::vector<StartStream*>, decltype(later)> heap(later);
    bool outOfSteps = false;
    for (const auto& stream : streams) {
        stream->order = static_cast<size_t>(&stream - streams.data());
        const auto moved = stream->advance(budget);
        if (moved == StartStream::Advance::moved) heap.push(stream.get());
        if (moved == StartStream::Advance::outOfSteps) outOfSteps = true;
    }
    if (outOfSteps) cut(heap.empty() ? spanStart : heap.top()->at());
    while (!heap.empty() && !outOfSteps) {
        StartStream* stream = heap.top();
        if (stream->at() >= spanEnd) break;
        heap.pop();
        EventSeries& one = stream->series();
        const long long at = stream->at();
        const long long day = icsWallDay(stream->wall());
        const bool repeated = one.lastSeen == at;
        one.lastSeen = at;
        const bool dropped =
            one.excluded.matches(at, day, one.allDay) || (one.replaced && one.replaced->matches(at, day, one.allDay));
        if (!repeated && !dropped) {
            const long long end = one.allDay ? one.clock->moment((day + one.lengthDays) * 86400) : at + one.length;
            if (at < spanEnd && (end > spanStart || at >= spanStart)) {
                if (out.events.size() >= IcsLimits::maxOccurrences) {
                    cut(at);
                    break;
                }
                StoreEvent occurrence = one.shared;
                occurrence.startDate = Date::fromUnixTime(static_cast<double>(at));
                occurrence.endDate = Date::fromUnixTime(static_cast<double>(end));
                occurrence.isAllDay = one.allDay;
                out.events.push_back(std::move(occurrence));
            }
        }
        switch (stream->advance(budget)) {
            case StartStream::Advance::moved:
                heap.push(stream);
                break;
            case StartStream::Advance::ended:
                break;
            case StartStream::Advance::outOfSteps:
                outOfSteps = true;
                cut(heap.empty() ? at : std::min(at, heap.top()->at()));
                break;
        }
    }
    if (out.leftOutFrom)
        icsLog().notice("the calendar " + calendar_->title + " holds more than one read takes: occurrences from " +
                        out.leftOutFrom->iso8601() + " on are left out");
    return out;
}

}  // namespace pellucor::platform
