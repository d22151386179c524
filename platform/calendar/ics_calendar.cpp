#include "platform/calendar/ics_calendar.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <tuple>

#include <libical/ical.h>

#include "platform/calendar/ics_day_filters.h"
#include "platform/calendar/ics_line_feed.h"
#include "platform/calendar/ics_parsed_tree.h"
#include "platform/calendar/ics_read_zones.h"
#include "platform/calendar/ics_rule_cost.h"
#include "platform/calendar/ics_text.h"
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
    // The dates given.
    std::set<long long> days;
    // The series' days of the moments given, apart from the dates: days
    // count from 1970 both ways, so no one number can tell the kinds apart.
    std::set<long long> momentDays;

    void add(std::optional<long long> moment, const icaltimetype& time, const IcsWallClock& seriesClock) {
        if (time.is_date) {
            days.insert(icsWallDay(icsWallSeconds(time)));
        } else if (moment) {
            moments.insert(*moment);
            momentDays.insert(icsWallDay(seriesClock.wall(*moment)));
        }
    }
    // Timed series by moment; all-day series, and dates given for a timed
    // series, by day.
    bool matches(long long moment, long long day, bool allDay) const {
        if (days.count(day)) return true;
        return allDay ? momentDays.count(day) > 0 : moments.count(moment) > 0;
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
    // Seconds between the repeats of its finest rule; 0 when daily or rarer.
    long long period = 0;
    // Its place in the file: occurrences at one moment keep file order.
    size_t order = 0;
};

// A rule as a read starts it: its property, with the changes the read makes
// to its end and count, where its walk begins, and where it starts again.
// Its iterator is made only when the walk first needs it.
struct RuleStart {
    icalproperty* property = nullptr;
    icaltimetype until = icaltime_null_time();
    int count = 0;
    icaltimetype first = icaltime_null_time();
    std::optional<icaltimetype> restart;
};

// Rule iterators alive at once in one read (libical's hold kilobytes each).
struct LiveIterators {
    static constexpr size_t max = 4096;
    size_t count = 0;
};

// Whether a monthly rule's INTERVAL from its first month reaches one of its
// months: libical looks at every month to the year 2582 for one that never
// comes (every other month, from January, of the even ones) in one step.
bool reachesItsMonths(const icalrecurrencetype& rule, const icaltimetype& first) {
    if (rule.freq != ICAL_MONTHLY_RECURRENCE || rule.by_month[0] == ICAL_RECURRENCE_ARRAY_MAX) return true;
    const int interval = std::max<int>(1, rule.interval);
    for (int k = 0; k < 12; ++k) {
        const int month = (first.month - 1 + k * interval) % 12 + 1;
        for (int i = 0; i < ICAL_BY_MONTH_SIZE && rule.by_month[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
            if (icalrecurrencetype_month_month(rule.by_month[i]) == month) return true;
    }
    return false;
}

// A source of one series' starts, in time order: its rule, or a list of
// dates (its RDATEs, or its DTSTART alone).
class StartStream {
  public:
    StartStream(EventSeries& series, std::vector<std::pair<long long, long long>> dates)
        : series_(series), dates_(std::move(dates)) {
        std::sort(dates_.begin(), dates_.end());
    }
    // Days a rule's filters leave out are walked up to `horizon` at most.
    StartStream(EventSeries& series, const RuleStart& rule, LiveIterators& live, long long horizon)
        : series_(series), rule_(rule), live_(&live), horizon_(horizon) {
        walked_ = icalproperty_get_rrule(rule.property);
        filters_ = IcsDayFilters::takenFrom(walked_);
        if (!filters_) walked_ = icsRuleAsWalked(walked_);
        walked_.until = rule.until;
        walked_.count = rule.count;
        // libical counts the days it gives; the rule's count is of those
        // that pass its filters.
        if (filters_ && walked_.count > 0) {
            countLeft_ = walked_.count;
            walked_.count = 0;
        }
        cost_.emplace(walked_);
        done_ = !reachesItsMonths(walked_, rule.first);
    }
    ~StartStream() { end(); }
    StartStream(const StartStream&) = delete;
    StartStream& operator=(const StartStream&) = delete;

    long long at() const { return at_; }
    long long wall() const { return wall_; }
    // Whether it has given a start yet.
    bool started() const { return started_; }

    // The fewest steps its next advance can move on with: its iterator's
    // start and a step, or a step; none for dates or once it has ended.
    size_t stepsToMove() const {
        if (!rule_ || done_) return 0;
        return iterator_ ? 1 : cost_->start() + 1;
    }

    enum class Advance { moved, ended, outOfSteps };
    // Dates of a list cost no steps: the file's size bounds them; a rule's
    // steps are libical's work on it.
    Advance advance(IcsReadBudget& budget) {
        if (!rule_) {
            started_ = true;
            if (next_ >= dates_.size()) return Advance::ended;
            std::tie(at_, wall_) = dates_[next_++];
            return Advance::moved;
        }
        if (done_) return Advance::ended;
        if (!iterator_) {
            const size_t cost = cost_->start();
            if (live_->count >= LiveIterators::max || budget.left() <= cost) return Advance::outOfSteps;
            budget.charge(cost);
            if (!begin()) return Advance::ended;
        }
        for (;;) {
            if (!budget.take()) return Advance::outOfSteps;
            started_ = true;
            const icaltimetype next = icalrecur_iterator_next(iterator_);
            if (!icsIsReadableTime(next)) {
                end();
                return Advance::ended;
            }
            const size_t cost = cost_->next(position_, icsWallSeconds(next));
            position_ = icsWallSeconds(next);
            if (cost > 1 && !budget.charge(cost - 1)) return Advance::outOfSteps;
            const long long wall = position_ - shifted_;
            if (filters_ && !filters_->passes(icsWallDay(wall))) {
                if (series_.clock->moment(wall) < horizon_) continue;
                end();
                return Advance::ended;
            }
            if (countLeft_) {
                if (*countLeft_ == 0) {
                    end();
                    return Advance::ended;
                }
                --*countLeft_;
            }
            wall_ = wall;
            at_ = series_.clock->moment(rule_->first.is_date ? icsWallDay(wall_) * 86400 : wall_);
            return Advance::moved;
        }
    }
    // Lets its iterator go, once the walk needs no more of it.
    void end() {
        done_ = true;
        if (!iterator_) return;
        icalrecur_iterator_free(iterator_);
        iterator_ = nullptr;
        --live_->count;
    }

  private:
    bool begin() {
        icalrecurrencetype rule = walked_;
        icaltimetype first = rule_->first;
        std::optional<icaltimetype> restart = rule_->restart;
        // A rule from before 1583 starts as many of its steps later as
        // reach 1583: where it starts again after then, from there as it
        // is; else the whole walk, its starts moved back as they come.
        const long long firstWall = icsWallSeconds(first);
        if (const long long shift = icsRuleWalkShift(rule, firstWall); shift > 0) {
            first = icsWallFields(firstWall + shift, first.is_date);
            if (!restart || icsWallSeconds(*restart) <= firstWall + shift) {
                shifted_ = shift;
                const auto moved = [&](const icaltimetype& time) {
                    return icsWallFields(icsWallSeconds(time) + shift, time.is_date);
                };
                if (restart) restart = moved(*restart);
                if (icsIsReadableTime(rule.until)) rule.until = moved(rule.until);
            }
        }
        iterator_ = icalrecur_iterator_new(rule, first);
        if (!iterator_) {
            done_ = true;
            return false;
        }
        ++live_->count;
        position_ = icsWallSeconds(first);
        if (restart && icalrecur_iterator_set_start(iterator_, *restart)) position_ = icsWallSeconds(*restart);
        return true;
    }
    EventSeries& series_;
    std::optional<RuleStart> rule_;
    LiveIterators* live_ = nullptr;
    long long horizon_ = 0;
    icalrecur_iterator* iterator_ = nullptr;
    // The rule as libical walks it: without the filters the read applies.
    icalrecurrencetype walked_{};
    std::optional<IcsDayFilters> filters_;
    std::optional<int> countLeft_;
    std::optional<IcsRuleCost> cost_;
    // Where libical's walk stands, as a wall time of the walk, which runs
    // ahead of the rule's own starts by `shifted_` seconds.
    long long position_ = 0;
    long long shifted_ = 0;
    bool done_ = false;
    bool started_ = false;
    std::vector<std::pair<long long, long long>> dates_;
    size_t next_ = 0;
    long long at_ = 0;
    long long wall_ = 0;
};

// One occurrence found in the span.
struct FoundOccurrence {
    long long at;
    long long end;
    const EventSeries* series;
};

// The starts of one series in time order over a span, its streams merged,
// walked in turns: each turn goes on until the span is passed, the turn's
// share of steps or time is spent, or the series alone has as many
// occurrences as a read shows.
class SeriesWalk {
  public:
    SeriesWalk(EventSeries& series, long long spanStart, long long spanEnd, size_t maxOccurrences)
        : series_(series), spanStart_(spanStart), spanEnd_(spanEnd), maxOccurrences_(maxOccurrences) {}

    void add(std::unique_ptr<StartStream> stream, bool isRule = false) {
        hasRules_ = hasRules_ || isRule;
        waiting_.push_back(stream.get());
        streams_.push_back(std::move(stream));
    }
    EventSeries& series() const { return series_; }
    // Whether a rule of its may still take steps (lists of dates take none).
    bool hasRules() const { return hasRules_; }
    // The fewest steps with which its walk moves on.
    size_t stepsToMove() const { return waiting_.empty() ? 1 : std::max<size_t>(1, waiting_.back()->stepsToMove()); }

    // True once the series has nothing more in the span, or is full.
    bool walk(IcsReadBudget& budget, std::vector<FoundOccurrence>& found) {
        for (;;) {
            // Streams whose start was taken move on first.
            while (!waiting_.empty()) {
                StartStream* stream = waiting_.back();
                const auto moved = stream->advance(budget);
                if (moved == StartStream::Advance::outOfSteps) {
                    shortOfTime_ = budget.outOfTime();
                    return false;
                }
                waiting_.pop_back();
                if (moved == StartStream::Advance::moved) {
                    heap_.push_back(stream);
                    std::push_heap(heap_.begin(), heap_.end(), later);
                }
            }
            if (heap_.empty()) return true;
            StartStream* stream = heap_.front();
            const long long at = stream->at();
            if (at >= spanEnd_) {
                for (const auto& each : streams_)
                    each->end();
                return true;
            }
            EventSeries& one = series_;
            const long long day = icsWallDay(stream->wall());
            const bool repeated = one.lastSeen == at;
            const bool dropped = one.excluded.matches(at, day, one.allDay) ||
                                 (one.replaced && one.replaced->matches(at, day, one.allDay));
            const long long end = one.allDay ? one.clock->moment((day + one.lengthDays) * 86400) : at + one.length;
            const bool shown = !repeated && !dropped && (end > spanStart_ || at >= spanStart_);
            if (shown && found_ >= maxOccurrences_) {
                full_ = true;
                for (const auto& each : streams_)
                    each->end();
                return true;
            }
            std::pop_heap(heap_.begin(), heap_.end(), later);
            heap_.pop_back();
            one.lastSeen = at;
            if (shown) {
                found.push_back({at, end, &one});
                ++found_;
            }
            waiting_.push_back(stream);
        }
    }
    // Why the last turn stopped short: its time, else its steps.
    bool shortOfTime() const { return shortOfTime_; }
    // Whether it stopped with as many occurrences as a read shows.
    bool full() const { return full_; }
    // From when on the series' occurrences are missing when it stops here.
    long long missingFrom() const {
        long long from = heap_.empty() ? spanEnd_ : heap_.front()->at();
        for (const StartStream* stream : waiting_)
            from = std::min(from, stream->started() ? stream->at() : spanStart_);
        return std::max(from, spanStart_);
    }

  private:
    static bool later(const StartStream* a, const StartStream* b) { return a->at() > b->at(); }

    EventSeries& series_;
    long long spanStart_;
    long long spanEnd_;
    size_t maxOccurrences_;
    std::vector<std::unique_ptr<StartStream>> streams_;
    // Streams to move on before their next start is known.
    std::vector<StartStream*> waiting_;
    std::vector<StartStream*> heap_;
    size_t found_ = 0;
    bool hasRules_ = false;
    bool shortOfTime_ = false;
    bool full_ = false;
};

// Each series' occurrences kept under a cap of `cap` in all: every series
// as many as the level that fits, the level the highest that does, and
// what the level leaves to the series whose next occurrence is earliest.
// `found` is in each series' time order, the series in file order; gives,
// for each series cut, the moment of its first occurrence left out.
std::map<const EventSeries*, long long> keepUnderCap(std::vector<FoundOccurrence>& found, size_t cap) {
    std::map<const EventSeries*, long long> cut;
    if (found.size() <= cap) return cut;
    std::vector<size_t> counts;
    for (size_t i = 0; i < found.size(); ++i)
        if (i == 0 || found[i].series != found[i - 1].series)
            counts.push_back(1);
        else
            ++counts.back();
    std::vector<size_t> sorted = counts;
    std::sort(sorted.begin(), sorted.end());
    size_t level = 0, left = cap;
    for (size_t i = 0; i < sorted.size(); ++i) {
        const size_t sharers = sorted.size() - i;
        if (sorted[i] * sharers > left) {
            level = left / sharers;
            break;
        }
        left -= sorted[i];
        level = sorted[i];
    }
    size_t kept = 0;
    for (const size_t count : counts)
        kept += std::min(count, level);
    // The level's remainder, to the earliest occurrences past the level.
    std::vector<std::pair<long long, size_t>> next;
    size_t begin = 0;
    for (const size_t count : counts) {
        if (count > level) next.emplace_back(found[begin + level].at, begin + level);
        begin += count;
    }
    std::sort(next.begin(), next.end());
    std::vector<bool> keep(found.size(), false);
    for (size_t i = 0; i < next.size() && kept < cap; ++i, ++kept)
        keep[next[i].second] = true;
    begin = 0;
    for (const size_t count : counts) {
        for (size_t i = 0; i < count; ++i) {
            const size_t at = begin + i;
            if (i < level) keep[at] = true;
            if (!keep[at] && !cut.count(found[at].series)) cut[found[at].series] = found[at].at;
        }
        begin += count;
    }
    size_t to = 0;
    for (size_t i = 0; i < found.size(); ++i)
        if (keep[i]) found[to++] = found[i];
    found.resize(to);
    return cut;
}

bool listsAny(const icalrecurrencetype& rule) {
    for (const short* values : {rule.by_second, rule.by_minute, rule.by_hour, rule.by_day, rule.by_month_day,
                                rule.by_year_day, rule.by_week_no, rule.by_month, rule.by_set_pos})
        if (values[0] != ICAL_RECURRENCE_ARRAY_MAX) return true;
    return false;
}

}  // namespace

IcsCalendar::~IcsCalendar() = default;

IcsCalendar::Parsed IcsCalendar::read(std::string_view text, const std::string& fallbackTitle,
                                      const std::string& source, const Clock* clock, size_t maxLines,
                                      double guardSeconds) {
    Parsed out;
    if (text.size() > IcsLimits::maxBytes) {
        out.problem = StoreFileProblem::Kind::tooLarge;
        return out;
    }
    quietLibical();
    IcsText prepared = icsPreparedText(text);
    out.problem = prepared.problem;
    if (prepared.problem == StoreFileProblem::Kind::notCalendar) return out;
    const Clock& parseClock = clock ? *clock : icsThreadTimeClock();
    IcsLineFeed feed(prepared.text, std::min(maxLines, IcsLimits::maxLines), parseClock,
                     parseClock.uptime() + std::clamp(guardSeconds, 0.0, IcsLimits::guardSeconds));
    icalparser* parser = icalparser_new();
    icalparser_set_gen_data(parser, &feed);
    icalcomponent* parsed = icalparser_parse(parser, &IcsLineFeed::next);
    icalparser_free(parser);
    if (feed.linesLeftOut()) out.problem = StoreFileProblem::Kind::manyLines;
    if (feed.outOfTime()) out.problem = StoreFileProblem::Kind::slowToParse;
    if (auto cut = feed.cutCalendar()) IcsParsedTree::dropLastComponent(parsed, *cut);
    std::shared_ptr<IcsCalendar> calendar(new IcsCalendar());
    calendar->root_ = std::make_unique<Component>();
    calendar->root_->value = parsed;
    icalcomponent* root = IcsParsedTree::joined(parsed);
    if (!root) {
        out.problem = StoreFileProblem::Kind::notCalendar;
        return out;
    }
    if (!out.problem)
        for (icalcomponent* event = icalcomponent_get_first_component(root, ICAL_VEVENT_COMPONENT); event;
             event = icalcomponent_get_next_component(root, ICAL_VEVENT_COMPONENT))
            if (const IcsParsedTree::Lost lost = IcsParsedTree::lost(event); lost.any()) {
                out.problem =
                    lost.repeats ? StoreFileProblem::Kind::unreadableRepeats : StoreFileProblem::Kind::unreadableDates;
                break;
            }
    auto store = std::make_shared<StoreCalendar>();
    auto name = namedProperty(root, "X-WR-CALNAME");
    store->title = name && !name->empty() ? *name : fallbackTitle;
    if (auto color = namedProperty(root, "X-APPLE-CALENDAR-COLOR"))
        store->color = parseColor(*color);
    else if (auto cssColor = namedProperty(root, "COLOR"))
        store->color = parseColor(*cssColor);
    calendar->calendar_ = store;
    calendar->source_ = source.empty() ? store->title : source;
    out.calendar = std::move(calendar);
    return out;
}

IcsCalendar::Occurrences IcsCalendar::occurrences(DateInterval span, const Reading& reading) const {
    Occurrences out;
    icalcomponent* root = root_->value;
    if (root && icalcomponent_isa(root) != ICAL_VCALENDAR_COMPONENT)
        root = icalcomponent_get_first_component(root, ICAL_VCALENDAR_COMPONENT);
    if (!root) return out;

    const long long spanStart = static_cast<long long>(std::floor(span.start.unixTime()));
    const long long spanEnd = static_cast<long long>(std::ceil(span.end.unixTime()));
    const Clock& clock = reading.clock ? *reading.clock : icsThreadTimeClock();
    const double guard = clock.uptime() + IcsLimits::guardSeconds;
    const size_t steps = std::min(reading.steps, IcsLimits::maxSteps);
    const size_t maxOccurrences = std::min(reading.maxOccurrences, IcsLimits::maxOccurrences);
    // The file's zones may take half of the read's steps; its events the rest.
    IcsReadBudget zoneBudget(clock, steps / 2, guard);
    // Zones are followed a year before the span, for events that began
    // before it, and two days past it.
    IcsReadZones zones(root, reading.timeZone, spanStart - 400 * 86400LL, spanEnd + 2 * 86400LL, zoneBudget);
    auto leaveOut = [&](std::string title, StoreLeftOutSeries::Reason reason, long long from, long long period) {
        out.leftOut.addSeries({std::move(title), source_, reason,
                               Date::fromUnixTime(static_cast<double>(std::max(from, spanStart))), period});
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

    LiveIterators liveIterators;
    std::vector<std::unique_ptr<EventSeries>> series;
    std::vector<std::unique_ptr<SeriesWalk>> walks;
    // Cancelled events show nowhere: they walk with what the others leave.
    std::vector<std::unique_ptr<SeriesWalk>> cancelledWalks;
    size_t index = 0;
    for (icalcomponent* event : events) {
        auto one = std::make_unique<EventSeries>();
        one->order = index;
        one->shared = eventTemplate(event, calendar_, reading, index++);
        // What a cancelled event leaves out is not missed.
        const bool cancelled = one->shared.status == EventStatus::canceled;
        const IcsParsedTree::Lost lost = IcsParsedTree::lost(event);
        if (lost.repeats && !cancelled)
            leaveOut(one->shared.title().value_or(""), StoreLeftOutSeries::Reason::unreadableRepeats, spanStart, 0);
        if (lost.start && !cancelled)
            leaveOut(one->shared.title().value_or(""), StoreLeftOutSeries::Reason::unreadableStart, spanStart, 0);
        else if (lost.end && !cancelled)
            leaveOut(one->shared.title().value_or(""), StoreLeftOutSeries::Reason::unreadableEnd, spanStart, 0);
        icalproperty* startProperty = icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY);
        icaltimetype start = startProperty ? icalproperty_get_dtstart(startProperty) : icaltime_null_time();
        one->allDay = start.is_date;
        const std::string tzid = tzidOf(startProperty);
        one->clock = one->allDay || tzid.empty() || icaltime_is_utc(start) ? zones.floating() : zones.named(tzid);
        // Its zone is named once, with what it left out.
        if (!one->clock) continue;
        std::optional<long long> startMoment;
        if (icsIsReadableTime(start))
            startMoment = icaltime_is_utc(start) ? icsWallSeconds(start) : one->clock->moment(icsWallSeconds(start));
        if (!startMoment) {
            // Nothing can show it: it is named (with none at all too), and
            // takes no share.
            if (!lost.start && !cancelled)
                leaveOut(one->shared.title().value_or(""), StoreLeftOutSeries::Reason::unreadableStart, spanStart, 0);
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

        auto walk = std::make_unique<SeriesWalk>(*one, spanStart, spanEnd, maxOccurrences);
        const bool isOverride = icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY) != nullptr;
        const long long startWall = icsWallSeconds(start);
        const long long firstAt = one->allDay ? one->clock->moment(icsWallDay(startWall) * 86400) : *startMoment;
        walk->add(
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
            if (!dates.empty()) walk->add(std::make_unique<StartStream>(*one, std::move(dates)));
            for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY); p;
                 p = icalcomponent_get_next_property(event, ICAL_RRULE_PROPERTY)) {
                icalrecurrencetype rule = icalproperty_get_rrule(p);
                const IcsRuleWalk ruleWalk = icsRuleWalk(rule);
                if (ruleWalk == IcsRuleWalk::never) continue;
                const long long period = icsRulePeriod(rule);
                if (period > 0 && (one->period == 0 || period < one->period)) one->period = period;
                if (ruleWalk == IcsRuleWalk::refused) {
                    // A rule of every day repeats too often; the rest on
                    // some days only.
                    if (!cancelled)
                        leaveOut(one->shared.title().value_or(""),
                                 icsRuleTakesEveryDay(rule) && period > 0 ? StoreLeftOutSeries::Reason::repeatsTooOften
                                                                          : StoreLeftOutSeries::Reason::ruleNotFollowed,
                                 spanStart, period);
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
                    // A rule that ended before the span costs no steps.
                    const long long reach = one->length + (one->lengthDays + 2) * 86400LL;
                    if (icsWallSeconds(rule.until) + reach < one->clock->wall(spanStart)) continue;
                }
                // A rule of plain seconds, minutes or hours starts again just
                // before the span, its count less what it skips: its past
                // costs no steps.
                icaltimetype first = start;
                const bool plainSubDaily = period > 0 && !listsAny(rule) && !start.is_date;
                if (plainSubDaily) {
                    const long long step = std::max<long long>(1, rule.interval) * period;
                    // The earliest wall time of a start that can reach the span:
                    // a clock put back within the hour after repeats some.
                    const long long reach = spanStart - one->length;
                    const long long target =
                        std::min(one->clock->wall(reach), one->clock->wall(reach + 3600) - 3600) - step;
                    if (target > startWall) {
                        const long long skipped = (target - startWall) / step;
                        if (rule.count > 0 && skipped >= rule.count) continue;
                        if (rule.count > 0) rule.count -= static_cast<int>(skipped);
                        first = icsWallFields(startWall + skipped * step, false);
                    }
                }
                RuleStart ruleStart{p, rule.until, rule.count, first, std::nullopt};
                // Without a count the rule may start again just before the
                // span, so an old daily event costs no steps for its past.
                const long long restart = spanStart - one->length - (one->lengthDays + 2) * 86400LL;
                if (!plainSubDaily && rule.count == 0 && restart > *startMoment)
                    ruleStart.restart = icsWallFields(one->clock->wall(restart), start.is_date);
                walk->add(std::make_unique<StartStream>(*one, ruleStart, liveIterators, spanEnd), true);
            }
        }
        (cancelled ? cancelledWalks : walks).push_back(std::move(walk));
        series.push_back(std::move(one));
    }
    for (const auto& [tzid, reason] : zones.refused())
        leaveOut(tzid, reason, spanStart, 0);

    // Each series walks in turns with an equal share of what is left of the
    // read's steps; what one does not use goes to the others, so no series
    // starves the rest, and a step is charged to the series that took it.
    // A share too small to move a series on at all is raised to what does,
    // in the file's order: where there are more series than steps, the
    // first ones walk, rather than each later one taking what the earlier
    // ones could not use.
    std::vector<SeriesWalk*> walking;
    for (const auto& walk : walks)
        walking.push_back(walk.get());
    size_t stepsLeft = steps - std::min(steps, zoneBudget.spent());
    std::vector<FoundOccurrence> found;
    constexpr int maxTurns = 32;
    bool outOfTime = zoneBudget.outOfTime();
    for (int turn = 0; turn < maxTurns && !walking.empty(); ++turn) {
        // Lists of dates cost no steps: they end in the first turn.
        if (turn > 0 && (stepsLeft == 0 || outOfTime)) break;
        std::vector<SeriesWalk*> unfinished;
        bool moved = false;
        for (size_t k = 0; k < walking.size(); ++k) {
            const size_t sharers = walking.size() - k;
            const size_t fair = std::max(stepsLeft / sharers, std::min(stepsLeft, walking[k]->stepsToMove()));
            IcsReadBudget share(clock, outOfTime ? 0 : fair, guard);
            const size_t before = found.size();
            const bool done = walking[k]->walk(share, found);
            stepsLeft -= share.spent();
            outOfTime = outOfTime || share.outOfTime();
            moved = moved || share.spent() > 0 || found.size() > before;
            if (!done) unfinished.push_back(walking[k]);
        }
        walking.swap(unfinished);
        if (!moved) break;
    }
    std::vector<FoundOccurrence> cancelled;
    for (size_t k = 0; k < cancelledWalks.size(); ++k) {
        IcsReadBudget share(clock, outOfTime ? 0 : stepsLeft / (cancelledWalks.size() - k), guard);
        cancelledWalks[k]->walk(share, cancelled);
        stepsLeft -= share.spent();
    }
    out.stepsSpent = steps - stepsLeft;
    // Every series' own share of the occurrences, then what was cut.
    std::stable_sort(found.begin(), found.end(), [](const FoundOccurrence& a, const FoundOccurrence& b) {
        return a.series->order < b.series->order;
    });
    auto cut = keepUnderCap(found, maxOccurrences - out.events.size());
    std::map<const EventSeries*, bool> slow;
    const std::set<const SeriesWalk*> unfinished(walking.begin(), walking.end());
    for (const auto& walk : walks) {
        if (!walk->full() && !unfinished.count(walk.get())) continue;
        const EventSeries* one = &walk->series();
        const long long from = walk->missingFrom();
        if (!cut.count(one) || from < cut[one]) cut[one] = from;
        slow[one] = !walk->full() && (walk->shortOfTime() || outOfTime);
    }
    for (const auto& walk : walks) {
        const EventSeries& one = walk->series();
        const auto left = cut.find(&one);
        if (left == cut.end()) continue;
        const auto reason = slow[&one]         ? StoreLeftOutSeries::Reason::tooSlow
                            : walk->hasRules() ? StoreLeftOutSeries::Reason::repeatsTooOften
                                               : StoreLeftOutSeries::Reason::pastOccurrenceCap;
        leaveOut(one.shared.title().value_or(""), reason, left->second, one.period);
    }
    out.shareSpent = !cut.empty();
    // What the cap leaves, to the cancelled events, the earliest first.
    std::stable_sort(cancelled.begin(), cancelled.end(),
                     [](const FoundOccurrence& a, const FoundOccurrence& b) { return a.at < b.at; });
    const size_t room = maxOccurrences - std::min(maxOccurrences, out.events.size() + found.size());
    found.insert(found.end(), cancelled.begin(), cancelled.begin() + std::min(room, cancelled.size()));

    std::stable_sort(found.begin(), found.end(), [](const FoundOccurrence& a, const FoundOccurrence& b) {
        return a.at != b.at ? a.at < b.at : a.series->order < b.series->order;
    });
    out.events.reserve(out.events.size() + found.size());
    for (const auto& occurrence : found) {
        const EventSeries& one = *occurrence.series;
        StoreEvent event = one.shared;
        event.startDate = Date::fromUnixTime(static_cast<double>(occurrence.at));
        event.endDate = Date::fromUnixTime(static_cast<double>(occurrence.end));
        event.isAllDay = one.allDay;
        out.events.push_back(std::move(event));
    }
    if (out.leftOut.eventsFrom)
        icsLog().notice("the calendar " + calendar_->title + " holds more than one read takes: occurrences from " +
                        out.leftOut.eventsFrom->iso8601() + " on are left out");
    return out;
}

}  // namespace pellucor::platform
