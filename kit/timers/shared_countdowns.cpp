/*
 * Turns stored day stamps into dates, day counts, progress and order, and reads, edits and writes
 * the list that holds them. A day stays text until a question comes with a calendar; targetDate
 * then resolves it, and daysLeft, progress and ordered all build on that, giving nothing or
 * leaving the entry out when the stamp does not read. CountdownCalendar does the arithmetic and
 * falls back to a plain value when a calendar step fails. Entries join the list through fromJson,
 * which applies no size limit, or through upsert, which does and which importVesk also uses.
 */
#include "kit/timers/shared_countdowns.h"

#include "kit/timers/gregorian_calendar.h"
#include "kit/timers/time_json.h"
#include "kit/timers/title_text.h"

#include <algorithm>
#include <set>

namespace pellucor::kit {

using platform::Date;

namespace {

// Day stamps in documents are tested in the process's own zone.
bool readsAsDay(std::string_view text) { return DayStamp::date(text, DayCalendar::current()).has_value(); }

}  // namespace

std::string SharedCountdown::normalizedTitle(std::string_view title) {
    std::string cut = trimmedTitle(title, maxTitleLength);
    return cut.empty() ? std::string(defaultTitle) : cut;
}

// Both dates become stamps in the same calendar, so progress later measures between days of one
// zone. ownerWidget stays empty; importVesk is what fills it.
SharedCountdown SharedCountdown::create(std::string_view title, Date day, Date from, bool repeatsYearly, Date now,
                                        const DayCalendar& calendar) {
    return SharedCountdown(platform::UUID::random(), normalizedTitle(title), DayStamp::string(day, calendar),
                           repeatsYearly, DayStamp::string(from, calendar), std::nullopt, now);
}

std::optional<SharedCountdown> SharedCountdown::fromJson(const Json& json) {
    auto id = uuidFromJson(member(json, "id"));
    auto day = stringFromJson(member(json, "day"));
    // The order matters: `day` is tested for a value before it is dereferenced.
    if (!json.is_object() || !id || !day || !readsAsDay(*day)) return std::nullopt;
    SharedCountdown countdown;
    countdown.id = *id;
    countdown.day = *day;
    // A stored title is kept as it stands, without the trimming and cutting that create and
    // importVesk apply.
    countdown.title = stringFromJson(member(json, "title")).value_or(std::string(defaultTitle));
    countdown.repeatsYearly = booleanFromJson(member(json, "repeatsYearly")).value_or(false);
    // The stamp is not tested here. One that does not read costs the countdown its progress, not
    // its place in the list.
    countdown.from = stringFromJson(member(json, "from"));
    countdown.ownerWidget = uuidFromJson(member(json, "ownerWidget"));
    countdown.created = dateFromJson(member(json, "created")).value_or(Date::distantPast());
    return countdown;
}

Json SharedCountdown::toJson() const {
    Json json{{"id", id.uuidString()},
              {"title", title},
              {"day", day},
              {"repeatsYearly", repeatsYearly},
              {"created", dateJson(created)}};
    if (from) json["from"] = *from;
    if (ownerWidget) json["ownerWidget"] = ownerWidget->uuidString();
    return json;
}

// A one-off countdown keeps its day after it has passed, which is how daysLeft becomes negative. A
// yearly one moves on: with 10 March 2020 stored and 1 May 2024 as now, the target is 10 March
// 2025.
std::optional<Date> SharedCountdown::targetDate(Date now, const DayCalendar& calendar) const {
    auto date = DayStamp::date(day, calendar);
    if (!date || !repeatsYearly) return date;
    return CountdownCalendar::nextOccurrence(*date, now, calendar);
}

std::optional<std::int64_t> SharedCountdown::daysLeft(Date now, const DayCalendar& calendar) const {
    auto target = targetDate(now, calendar);
    if (!target) return std::nullopt;
    return CountdownCalendar::daysBetween(now, *target, calendar);
}

// The share of whole days gone by since the start: from 1 March to 11 March, 4 March gives 3 / 10
// = 0.3. A yearly countdown ignores `from` and starts one year before its target; a one-off
// without a readable `from` has no progress.
std::optional<double> SharedCountdown::progress(Date now, const DayCalendar& calendar) const {
    auto target = targetDate(now, calendar);
    if (!target) return std::nullopt;
    std::optional<Date> start;
    if (repeatsYearly)
        start = GregorianCalendar(calendar).adding(UCAL_YEAR, -1, *target);
    else if (from)
        start = DayStamp::date(*from, calendar);
    if (!start) return std::nullopt;
    const auto total = CountdownCalendar::daysBetween(*start, *target, calendar);
    // A start on or after the target leaves no span to divide by and counts as complete. So does a
    // failed day count, since daysBetween reports that as 0.
    if (total <= 0) return 1.0;
    const double part =
        static_cast<double>(CountdownCalendar::daysBetween(*start, now, calendar)) / static_cast<double>(total);
    // A now before the start gives a negative share and one past the target a share above 1; both
    // are held to the ends.
    return std::clamp(part, 0.0, 1.0);
}

std::int64_t CountdownCalendar::daysBetween(Date from, Date to, const DayCalendar& calendar) {
    return GregorianCalendar(calendar).daysBetween(from, to).value_or(0);
}

Date CountdownCalendar::nextOccurrence(Date date, Date now, const DayCalendar& calendar) {
    GregorianCalendar gregorian(calendar);
    const auto wanted = gregorian.day(date);
    const auto current = gregorian.day(now);
    const auto today = gregorian.startOfDay(now);
    // Without all three values no year can be tried, so the date comes back unchanged.
    if (!wanted || !current || !today) return date;
    // Two years are enough: if this year's day has gone by, next year's is still ahead.
    for (const int year : {current->year, current->year + 1}) {
        GregorianCalendar::Day candidateDay{year, wanted->month, wanted->day};
        // Decided afresh for each candidate year from the calendar's own month length: 2027 gives
        // 28 February, 2028 gives the 29th.
        if (wanted->month == 2 && wanted->day == 29) {
            auto february = gregorian.date({year, 2, 1});
            if (february && gregorian.daysInMonth(*february) == 28) candidateDay.day = 28;
        }
        auto candidate = gregorian.date(candidateDay);
        // Compared with the start of today, not with now, so an occurrence that falls today still
        // counts in the afternoon.
        if (candidate && *candidate >= *today) return *candidate;
    }
    return date;
}

Date CountdownCalendar::nextNewYear(Date date, const DayCalendar& calendar) {
    GregorianCalendar gregorian(calendar);
    const auto day = gregorian.day(date);
    // On 1 January the answer is that same day, not the one a year later; 15 June 2024 gives 1
    // January 2025.
    if (day && day->month == 1 && day->day == 1) return gregorian.startOfDay(date).value_or(date);
    const int year = day ? day->year : 2000;
    return gregorian.date({year + 1, 1, 1}).value_or(date);
}

// Positive counts lie ahead. The three single words are taken first, so the numbered texts begin
// at two days and can use the plural throughout.
std::string CountdownCalendar::label(std::int64_t days, const NumberLocale& locale) {
    if (days == -1) return "Yesterday";
    if (days == 0) return "Today";
    if (days == 1) return "Tomorrow";
    if (days >= 2) return locale.groupedInteger(days) + " days to go";
    // The most negative count has no positive twin.
    const std::int64_t passed = days == INT64_MIN ? INT64_MAX : -days;
    return locale.groupedInteger(passed) + " days ago";
}

std::optional<SharedCountdowns> SharedCountdowns::fromJson(const Json& json) {
    if (!json.is_object()) return std::nullopt;
    SharedCountdowns value;
    value.version = integerFromJson(member(json, "version")).value_or(currentVersion);
    std::set<platform::UUID> seen;
    for (auto& countdown :
         platform::lenientList<SharedCountdown>(member(json, "countdowns"), SharedCountdown::fromJson))
        if (seen.insert(countdown.id).second) value.countdowns.push_back(std::move(countdown));
    value.imported = textListFromJson(member(json, "imported")).value_or(std::vector<std::string>{});
    return value;
}

Json SharedCountdowns::toJson() const {
    return Json{{"version", version}, {"countdowns", recordsJson(countdowns)}, {"imported", imported}};
}

// The pointer leads into the vector, so it must not be used after an upsert, a removal or another
// change to the list.
const SharedCountdown* SharedCountdowns::countdown(const platform::UUID& id) const {
    auto found =
        std::find_if(countdowns.begin(), countdowns.end(), [&](const SharedCountdown& c) { return c.id == id; });
    return found == countdowns.end() ? nullptr : &*found;
}

// A known id is replaced in place, even in a full list, and keeps its position. With fifty entries
// a new id is dropped without notice, so a caller who needs to know must look it up afterwards.
void SharedCountdowns::upsert(const SharedCountdown& countdown) {
    auto found = std::find_if(countdowns.begin(), countdowns.end(),
                              [&](const SharedCountdown& c) { return c.id == countdown.id; });
    if (found != countdowns.end())
        *found = countdown;
    else if (countdowns.size() < maxCountdowns)
        countdowns.push_back(countdown);
}

void SharedCountdowns::remove(const platform::UUID& id) {
    std::erase_if(countdowns, [&](const SharedCountdown& c) { return c.id == id; });
}

// Computes each day count once and sorts small entries instead of whole countdowns. Counts of 5,
// -3, 0 and -1 come out as 0, 5, -1, -3. Countdowns whose day does not read are left out, so the
// result can be shorter than the list.
std::vector<SharedCountdown> SharedCountdowns::ordered(Date now, const DayCalendar& calendar) const {
    struct Placed {
        std::int64_t days;
        std::size_t position;
    };
    std::vector<Placed> placed;
    for (std::size_t position = 0; position < countdowns.size(); ++position)
        if (auto target = countdowns[position].targetDate(now, calendar))
            placed.push_back({CountdownCalendar::daysBetween(now, *target, calendar), position});
    std::sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
        const bool aUpcoming = a.days >= 0, bUpcoming = b.days >= 0;
        if (aUpcoming != bUpcoming) return aUpcoming;
        if (a.days != b.days) return aUpcoming ? a.days < b.days : a.days > b.days;
        // std::sort does not keep equal elements in order, so the list position settles ties and
        // the display does not shuffle.
        return a.position < b.position;
    });
    std::vector<SharedCountdown> result;
    for (const auto& entry : placed)
        result.push_back(countdowns[entry.position]);
    return result;
}

void SharedCountdowns::importVesk(const std::vector<VeskWidgetRecord>& records, const std::string& appID) {
    for (const auto& record : records) {
        if (record.kind != "countdown" || record.options.empty()) continue;
        auto date = record.options.find("date");
        if (date == record.options.end() || !readsAsDay(date->second)) continue;
        // Matching on either id leaves an already imported countdown, with its later edits,
        // untouched. The list grows during the loop, so a record repeated in the input is caught
        // as well.
        if (std::any_of(countdowns.begin(), countdowns.end(),
                        [&](const SharedCountdown& c) { return c.id == record.id || c.ownerWidget == record.id; }))
            continue;
        auto option = [&](const char* key) -> std::optional<std::string> {
            auto found = record.options.find(key);
            return found == record.options.end() ? std::nullopt : std::optional(found->second);
        };
        auto from = option("from");
        // An unreadable start is dropped by itself; the countdown is still imported, without
        // progress unless it repeats yearly.
        if (from && !readsAsDay(*from)) from.reset();
        // The record's id serves as both the countdown's id and its owner, which the test above
        // relies on. A missing "repeat" option compares unequal to the text and means one-off.
        upsert(SharedCountdown(record.id, SharedCountdown::normalizedTitle(option("title").value_or("")), date->second,
                               option("repeat") == "yearly", from, record.id, Date::distantPast()));
    }
    // Noted once, even when no record was usable. The loop does not consult this list, so a caller
    // wanting a single import has to check it beforehand.
    if (std::find(imported.begin(), imported.end(), appID) == imported.end()) imported.push_back(appID);
}

}  // namespace pellucor::kit
