/*
 * Finds each contact's next birthday from a given day, then sorts by nearness and cuts the list to
 * a limit. Every date is formed on a private copy of the caller's calendar, in its time zone, and
 * reduced to the start of its day, so comparisons are between days and not times. The short texts
 * and the initials work from plain values and need no calendar.
 */
#include "kit/almanac/upcoming_birthdays.h"

#include <algorithm>
#include <memory>

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "kit/almanac/calendar_days.h"
#include "kit/almanac/localized_compare.h"

namespace pellucor {

using platform::Date;

namespace {

bool isLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

// The start of the birthday's day in `year`, or nothing when the calendar
// cannot form it in the contact's month.
std::optional<Date> birthdayIn(icu::Calendar& calendar, const BirthdayContact& contact, int year) {
    // A 29 February birthday falls on the 28th in common years: 2027 gives the 28th, 2028 the
    // 29th.
    const int day = contact.month == 2 && contact.day == 29 && !isLeapYear(year) ? 28 : contact.day;
    // Clears the time of day and other fields left by earlier use, which set would otherwise keep.
    calendar.clear();
    calendar.set(year, contact.month - 1, day);
    UErrorCode status = U_ZERO_ERROR;
    const UDate formed = calendar.getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    const auto date = Date::fromUnixTime(formed / 1000.0);
    // A lenient calendar rolls an impossible day over instead of failing: 31 April becomes 1 May,
    // whose month no longer matches, so the contact is left out.
    if (CalendarDays::field(calendar, date, UCAL_MONTH) != contact.month - 1) return std::nullopt;
    return CalendarDays::startOfDay(calendar, date);
}

}  // namespace

BirthdayContact::BirthdayContact(std::string id, std::string name, int month, int day, std::optional<int> year)
    : id(std::move(id)),
      name(std::move(name)),
      month(month),
      day(day),
      year(year && *year >= 1800 ? year : std::nullopt) {}

std::string UpcomingBirthday::daysText() const {
    if (days == 0) return "Today";
    if (days == 1) return "Tomorrow";
    return "In " + std::to_string(days) + " days";
}

std::optional<std::string> UpcomingBirthday::turningText() const {
    if (!turning) return std::nullopt;
    return "Turns " + std::to_string(*turning);
}

std::vector<UpcomingBirthday> UpcomingBirthdays::upcoming(std::span<const BirthdayContact> contacts, Date from,
                                                          const icu::Calendar& calendar, std::size_t limit) {
    std::unique_ptr<icu::Calendar> work(calendar.clone());
    std::vector<UpcomingBirthday> result;
    const auto today = CalendarDays::startOfDay(*work, from);
    if (!today) return result;
    const auto year = CalendarDays::field(*work, *today, UCAL_EXTENDED_YEAR);
    if (!year) return result;
    for (const auto& contact : contacts) {
        if (contact.month < 1 || contact.month > 12 || contact.day < 1 || contact.day > 31) continue;
        int birthdayYear = *year;
        auto candidate = birthdayIn(*work, contact, birthdayYear);
        if (!candidate) continue;
        // Strictly earlier, so a birthday today stays in this year with 0 days to go. Seen from 20
        // December 2025, one on 5 January moves to 2026.
        if (*candidate < *today) {
            birthdayYear = *year + 1;
            candidate = birthdayIn(*work, contact, birthdayYear);
            if (!candidate) continue;
        }
        UpcomingBirthday upcoming{contact, *candidate, CalendarDays::daysBetween(*work, *today, *candidate).value_or(0),
                                  std::nullopt};
        // The age belongs to the year of the coming birthday: born in 2000 and next due in 2026
        // gives 26. A birth year equal to or after that year gives no age.
        if (contact.year && birthdayYear - *contact.year >= 1) upcoming.turning = birthdayYear - *contact.year;
        result.push_back(std::move(upcoming));
    }
    // Names settle ties between equal days, and ids settle equal names, so the order does not
    // depend on the input's.
    std::stable_sort(result.begin(), result.end(), [](const UpcomingBirthday& a, const UpcomingBirthday& b) {
        if (a.days != b.days) return a.days < b.days;
        if (const int order = LocalizedCompare::standard(a.contact.name, b.contact.name); order != 0) return order < 0;
        return a.contact.id < b.contact.id;
    });
    // Cut after sorting, so the nearest birthdays are the ones kept.
    if (result.size() > limit) result.erase(result.begin() + static_cast<std::ptrdiff_t>(limit), result.end());
    return result;
}

std::string UpcomingBirthdays::initials(const std::string& name) {
    const auto text = icu::UnicodeString::fromUTF8(name);
    std::vector<UChar32> firsts;
    bool atPieceStart = true;
    // Steps by code point, so a letter stored as two UTF-16 units is read whole.
    for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
        const UChar32 c = text.char32At(i);
        if (u_isUWhiteSpace(c)) {
            atPieceStart = true;
            continue;
        }
        // Only the first character of a piece can count: "(jo) berg" yields just B, because the
        // bracket uses up the first piece's chance.
        if (atPieceStart && u_isalpha(c)) firsts.push_back(c);
        atPieceStart = false;
    }
    icu::UnicodeString letters;
    // First and last pieces only: "anna von berg" gives AB, and a single name gives one letter.
    if (!firsts.empty()) letters.append(firsts.front());
    if (firsts.size() > 1) letters.append(firsts.back());
    std::string upper;
    // The root locale keeps the result independent of the machine's language; Turkish rules would
    // turn i into a dotted capital.
    letters.toUpper(icu::Locale::getRoot()).toUTF8String(upper);
    return upper;
}

}  // namespace pellucor
