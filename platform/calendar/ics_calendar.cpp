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
#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include "platform/foundation/logger.h"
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

const Logger& icsLog() {
    static const Logger logger("app.ostermere.calendar", "ics");
    return logger;
}

// Every zone a read uses is made here: the platform's zone of an IANA name
// ("" for the machine's); none for a name the platform does not know.
std::unique_ptr<icu::TimeZone> platformZone(const std::string& name) {
    return TimeZoneFactory::zone(name.empty() ? TimeZoneFactory::hostZoneName() : name);
}

// Days since 1970-01-01 of a proleptic Gregorian date.
long long daysFromCivil(long long year, long long month, long long day) {
    year -= month <= 2;
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const long long yearOfEra = year - era * 400;
    const long long dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// Wall-clock fields as seconds counted as if they were UTC: the arithmetic
// of the zones' offsets, with no zone of libical's involved.
long long wallSeconds(const icaltimetype& time) {
    const long long seconds = time.is_date ? 0 : time.hour * 3600LL + time.minute * 60LL + time.second;
    return daysFromCivil(time.year, time.month, time.day) * 86400 + seconds;
}

long long wallDay(long long seconds) { return (seconds >= 0 ? seconds : seconds - 86399) / 86400; }

icaltimetype wallFields(long long seconds, bool isDate) {
    const long long days = wallDay(seconds);
    const long long rest = seconds - days * 86400;
    const long long shifted = days + 719468;
    const long long era = (shifted >= 0 ? shifted : shifted - 146096) / 146097;
    const long long dayOfEra = shifted - era * 146097;
    const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long long monthIndex = (5 * dayOfYear + 2) / 153;
    icaltimetype out = icaltime_null_time();
    out.day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    out.month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    out.year = static_cast<int>(yearOfEra + era * 400 + (out.month <= 2));
    out.is_date = isDate;
    if (!isDate) {
        out.hour = static_cast<int>(rest / 3600);
        out.minute = static_cast<int>(rest / 60 % 60);
        out.second = static_cast<int>(rest % 60);
    }
    return out;
}

bool isReadableTime(const icaltimetype& time) {
    return !icaltime_is_null_time(time) && time.year >= 1 && time.year <= 9999 && time.month >= 1 && time.month <= 12 &&
           time.day >= 1 && time.day <= 31;
}

// Wall-clock times of one zone to moments (seconds since 1970) and back.
class WallClock {
  public:
    virtual ~WallClock() = default;
    virtual long long moment(long long wall) const = 0;
    virtual long long wall(long long moment) const = 0;
};

// A zone of the platform's, through one ICU calendar for the whole read.
class PlatformWallClock final : public WallClock {
  public:
    explicit PlatformWallClock(std::unique_ptr<icu::TimeZone> zone) {
        UErrorCode status = U_ZERO_ERROR;
        calendar_ = std::make_unique<icu::GregorianCalendar>(zone.release(), status);
        if (U_FAILURE(status)) calendar_.reset();
    }
    bool valid() const { return calendar_ != nullptr; }

    long long moment(long long wall) const override {
        const icaltimetype fields = wallFields(wall, false);
        UErrorCode status = U_ZERO_ERROR;
        calendar_->clear();
        calendar_->set(fields.year, fields.month - 1, fields.day, fields.hour, fields.minute, fields.second);
        const UDate value = calendar_->getTime(status);
        if (U_FAILURE(status)) return wall;
        return static_cast<long long>(std::floor(value / 1000.0));
    }
    long long wall(long long moment) const override {
        int32_t raw = 0, daylight = 0;
        UErrorCode status = U_ZERO_ERROR;
        calendar_->getTimeZone().getOffset(static_cast<UDate>(moment) * 1000.0, false, raw, daylight, status);
        if (U_FAILURE(status)) return moment;
        return moment + (raw + daylight) / 1000;
    }

  private:
    std::unique_ptr<icu::GregorianCalendar> calendar_;
};

class UtcWallClock final : public WallClock {
  public:
    long long moment(long long wall) const override { return wall; }
    long long wall(long long moment) const override { return moment; }
};

// A zone of the file's own, as its rules give it over the span of a read:
// the offset before the first change and each change after it.
class FileWallClock final : public WallClock {
  public:
    FileWallClock(int baseOffset, std::vector<std::pair<long long, int>> changes)
        : base_(baseOffset), changes_(std::move(changes)) {}

    long long moment(long long wall) const override {
        const int guess = offsetAt(wall - offsetAt(wall));
        if (offsetAt(wall - guess) == guess) return wall - guess;
        const int other = offsetAt(wall - guess);
        if (offsetAt(wall - other) == other) return wall - other;
        // A wall time the change skips reads with the offset before it.
        return wall - std::min(guess, other);
    }
    long long wall(long long moment) const override { return moment + offsetAt(moment); }

  private:
    int offsetAt(long long moment) const {
        auto after = std::upper_bound(changes_.begin(), changes_.end(), moment,
                                      [](long long at, const auto& change) { return at < change.first; });
        return after == changes_.begin() ? base_ : std::prev(after)->second;
    }

    int base_;
    std::vector<std::pair<long long, int>> changes_;
};

// The steps one read may take through repeating rules, events' and zones'.
class StepBudget {
  public:
    bool take() {
        if (left_ == 0) return false;
        --left_;
        return true;
    }

  private:
    size_t left_ = IcsLimits::maxSteps;
};

// How far before a span a rule without a count starts again, so that the
// onset in force at the span's start is among those walked.
long long ruleLookback(const icalrecurrencetype& rule) {
    constexpr long long year = 366 * 86400LL;
    long long period = year;
    switch (rule.freq) {
        case ICAL_SECONDLY_RECURRENCE:
            period = 1;
            break;
        case ICAL_MINUTELY_RECURRENCE:
            period = 60;
            break;
        case ICAL_HOURLY_RECURRENCE:
            period = 3600;
            break;
        case ICAL_DAILY_RECURRENCE:
            period = 86400;
            break;
        case ICAL_WEEKLY_RECURRENCE:
            period = 7 * 86400;
            break;
        case ICAL_MONTHLY_RECURRENCE:
            period = 31 * 86400;
            break;
        default:
            break;
    }
    const long long step = std::max<long long>(1, rule.interval) * period;
    return std::max(2 * step, std::min(8 * year, 400 * step));
}

// The onsets of a VTIMEZONE's observances over [from, to], and the one in
// force at `from`; none when the steps ran out, the zone's own or the read's.
std::optional<FileWallClock> fileZone(icalcomponent* zone, long long from, long long to, StepBudget& budget) {
    size_t zoneSteps = 0;
    struct Onset {
        long long at;
        int offsetFrom;
        int offsetTo;
    };
    std::optional<Onset> inForce;
    std::vector<Onset> onsets;
    for (const icalcomponent_kind kind : {ICAL_XSTANDARD_COMPONENT, ICAL_XDAYLIGHT_COMPONENT})
        for (icalcomponent* part = icalcomponent_get_first_component(zone, kind); part;
             part = icalcomponent_get_next_component(zone, kind)) {
            icalproperty* toProperty = icalcomponent_get_first_property(part, ICAL_TZOFFSETTO_PROPERTY);
            icalproperty* startProperty = icalcomponent_get_first_property(part, ICAL_DTSTART_PROPERTY);
            if (!toProperty || !startProperty) continue;
            const int offsetTo = icalproperty_get_tzoffsetto(toProperty);
            icalproperty* fromProperty = icalcomponent_get_first_property(part, ICAL_TZOFFSETFROM_PROPERTY);
            const int offsetFrom = fromProperty ? icalproperty_get_tzoffsetfrom(fromProperty) : offsetTo;
            if (std::abs(offsetTo) > 86400 || std::abs(offsetFrom) > 86400) continue;
            auto consider = [&](long long at) {
                if (at <= from) {
                    if (!inForce || at > inForce->at) inForce = Onset{at, offsetFrom, offsetTo};
                } else if (at <= to) {
                    onsets.push_back({at, offsetFrom, offsetTo});
                }
            };
            icaltimetype start = icalproperty_get_dtstart(startProperty);
            if (!isReadableTime(start)) continue;
            start.zone = nullptr;
            consider(wallSeconds(start) - offsetFrom);
            for (icalproperty* p = icalcomponent_get_first_property(part, ICAL_RDATE_PROPERTY); p;
                 p = icalcomponent_get_next_property(part, ICAL_RDATE_PROPERTY)) {
                const icaltimetype date = icalproperty_get_rdate(p).time;
                if (isReadableTime(date)) consider(wallSeconds(date) - (icaltime_is_utc(date) ? 0 : offsetFrom));
            }
            for (icalproperty* p = icalcomponent_get_first_property(part, ICAL_RRULE_PROPERTY); p;
                 p = icalcomponent_get_next_property(part, ICAL_RRULE_PROPERTY)) {
                icalrecurrencetype rule = icalproperty_get_rrule(p);
                if (isReadableTime(rule.until)) {
                    const long long until = wallSeconds(rule.until) + (icaltime_is_utc(rule.until) ? offsetFrom : 0);
                    rule.until = wallFields(until, rule.until.is_date);
                }
                icalrecur_iterator* iterator = icalrecur_iterator_new(rule, start);
                if (!iterator) continue;
                const long long restart = from - ruleLookback(rule);
                if (rule.count == 0 && restart > wallSeconds(start) - offsetFrom)
                    icalrecur_iterator_set_start(iterator, wallFields(restart + offsetFrom, start.is_date));
                bool ranOut = false;
                for (;;) {
                    if (++zoneSteps > IcsLimits::maxZoneSteps || !budget.take()) {
                        ranOut = true;
                        break;
                    }
                    const icaltimetype next = icalrecur_iterator_next(iterator);
                    if (!isReadableTime(next)) break;
                    const long long at = wallSeconds(next) - offsetFrom;
                    if (at > to) break;
                    consider(at);
                }
                icalrecur_iterator_free(iterator);
                if (ranOut) return std::nullopt;
            }
        }
    std::sort(onsets.begin(), onsets.end(), [](const Onset& a, const Onset& b) { return a.at < b.at; });
    const int base = inForce ? inForce->offsetTo : onsets.empty() ? 0 : onsets.front().offsetFrom;
    std::vector<std::pair<long long, int>> changes;
    for (const auto& onset : onsets)
        changes.emplace_back(onset.at, onset.offsetTo);
    return FileWallClock(base, std::move(changes));
}

// The zones of one read: the reading's own for floating times, and one per
// TZID, made once.
class ReadZones {
  public:
    ReadZones(icalcomponent* root, const std::string& readingZone, long long from, long long to, StepBudget& budget)
        : from_(from), to_(to), budget_(budget) {
        auto zone = platformZone(readingZone);
        if (!zone) zone.reset(icu::TimeZone::getGMT()->clone());
        floating_ = std::make_unique<PlatformWallClock>(std::move(zone));
        for (icalcomponent* c = icalcomponent_get_first_component(root, ICAL_VTIMEZONE_COMPONENT); c;
             c = icalcomponent_get_next_component(root, ICAL_VTIMEZONE_COMPONENT)) {
            icalproperty* id = icalcomponent_get_first_property(c, ICAL_TZID_PROPERTY);
            const char* text = id ? icalproperty_get_tzid(id) : nullptr;
            if (text) fileZones_.emplace(text, c);
        }
    }

    const WallClock* floating() const { return floating_->valid() ? floating_.get() : nullptr; }

    // The clock of a TZID: the platform's zone of that name, else the
    // file's zone of that name, else the floating one; none when the
    // file's rules ran out of steps or the read names too many zones.
    const WallClock* named(const std::string& tzid) {
        if (auto found = resolved_.find(tzid); found != resolved_.end()) return found->second;
        const WallClock* clock = floating();
        if (resolved_.size() >= IcsLimits::maxZones) return nullptr;
        if (auto zone = platformZone(tzid)) {
            auto platform = std::make_unique<PlatformWallClock>(std::move(zone));
            if (platform->valid()) {
                clock = platform.get();
                owned_.push_back(std::move(platform));
            }
        } else if (auto own = fileZones_.find(tzid); own != fileZones_.end()) {
            if (auto expanded = fileZone(own->second, from_, to_, budget_)) {
                auto file = std::make_unique<FileWallClock>(std::move(*expanded));
                clock = file.get();
                owned_.push_back(std::move(file));
            } else {
                clock = nullptr;
            }
        }
        resolved_.emplace(tzid, clock);
        return clock;
    }

    const WallClock* utc() const { return &utc_; }

    // The clock of a time property: UTC, its TZID's, else `otherwise`.
    std::optional<long long> moment(icalproperty* property, const icaltimetype& time, const WallClock* otherwise) {
        if (!isReadableTime(time)) return std::nullopt;
        if (icaltime_is_utc(time)) return wallSeconds(time);
        const WallClock* clock = otherwise;
        if (icalparameter* parameter = icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER))
            if (const char* tzid = icalparameter_get_tzid(parameter)) clock = named(tzid);
        if (!clock) return std::nullopt;
        return clock->moment(wallSeconds(time));
    }

  private:
    long long from_;
    long long to_;
    StepBudget& budget_;
    std::unique_ptr<PlatformWallClock> floating_;
    UtcWallClock utc_;
    std::map<std::string, icalcomponent*> fileZones_;
    std::map<std::string, const WallClock*> resolved_;
    std::vector<std::unique_ptr<WallClock>> owned_;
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

    void add(std::optional<long long> moment, const icaltimetype& time, const WallClock& seriesClock) {
        if (time.is_date) {
            days.insert(wallDay(wallSeconds(time)));
        } else if (moment) {
            moments.insert(*moment);
            days.insert(-1 - wallDay(seriesClock.wall(*moment)));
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
    const WallClock* clock = nullptr;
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
    Advance advance(StepBudget& budget) {
        if (!budget.take()) return Advance::outOfSteps;
        if (!iterator_) {
            if (next_ >= dates_.size()) return Advance::ended;
            std::tie(at_, wall_) = dates_[next_++];
            return Advance::moved;
        }
        const icaltimetype next = icalrecur_iterator_next(iterator_);
        if (!isReadableTime(next)) return Advance::ended;
        wall_ = wallSeconds(next);
        at_ = series_.clock->moment(isDate_ ? wallDay(wall_) * 86400 : wall_);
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
    StepBudget budget;
    ReadZones zones(root, reading.timeZone, spanStart - 400 * 86400LL, spanEnd + 2 * 86400LL, budget);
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
        const WallClock* seriesClock =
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
        if (one->clock && isReadableTime(start))
            startMoment = icaltime_is_utc(start) ? wallSeconds(start) : one->clock->moment(wallSeconds(start));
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
            if (one->allDay && end.is_date && isReadableTime(end)) {
                one->lengthDays = std::max(1LL, wallDay(wallSeconds(end)) - wallDay(wallSeconds(start)));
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
        const long long startWall = wallSeconds(start);
        const long long firstAt = one->allDay ? one->clock->moment(wallDay(startWall) * 86400) : *startMoment;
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
                    if (!isReadableTime(time)) continue;
                    time.is_date = true;
                    const long long wall = wallSeconds(time);
                    dates.emplace_back(one->clock->moment(wall), wall);
                } else if (const auto moment = zones.moment(p, time, one->clock)) {
                    dates.emplace_back(*moment, one->clock->wall(*moment));
                }
            }
            if (!dates.empty()) streams.push_back(std::make_unique<StartStream>(*one, std::move(dates)));
            for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY); p;
                 p = icalcomponent_get_next_property(event, ICAL_RRULE_PROPERTY)) {
                icalrecurrencetype rule = icalproperty_get_rrule(p);
                // The rule walks wall times of the series' zone, never
                // libical's zones: an UNTIL in UTC is first made one.
                if (isReadableTime(rule.until)) {
                    if (icaltime_is_utc(rule.until) && !rule.until.is_date) {
                        const icaltimetype until = rule.until;
                        rule.until = wallFields(one->clock->wall(wallSeconds(until)), false);
                    }
                    rule.until.zone = nullptr;
                }
                icalrecur_iterator* iterator = icalrecur_iterator_new(rule, start);
                if (!iterator) continue;
                // Without a count the rule may start again just before the
                // span, so an old daily event costs no steps for its past.
                const long long restart = spanStart - one->length - (one->lengthDays + 2) * 86400LL;
                if (rule.count == 0 && restart > *startMoment)
                    icalrecur_iterator_set_start(iterator, wallFields(one->clock->wall(restart), start.is_date));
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
        const long long day = wallDay(stream->wall());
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
