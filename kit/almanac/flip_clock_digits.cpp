/*
 * Reads an instant's hour and minute on a clone of the caller's calendar and stores them as card
 * texts. The 12-hour form also fills `period`, which stays absent in the 24-hour form.
 * changedCards() compares these stored texts alone, while minuteDates() goes back to a calendar to
 * find when the following minutes begin.
 */
#include "kit/almanac/flip_clock_digits.h"

#include <cstdio>
#include <memory>

#include <unicode/dtfmtsym.h>
#include <unicode/dtptngen.h>

#include "kit/almanac/calendar_days.h"

namespace pellucor {

namespace {

std::string twoDigits(int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d", value);
    return text;
}

std::string periodSymbol(const icu::Calendar& calendar, bool afternoon) {
    UErrorCode status = U_ZERO_ERROR;
    // A failure in getLocale() stays in status, so the check below covers both calls.
    icu::DateFormatSymbols symbols(calendar.getLocale(ULOC_ACTUAL_LOCALE, status), status);
    if (U_FAILURE(status)) return afternoon ? "PM" : "AM";
    int32_t count = 0;
    const icu::UnicodeString* marks = symbols.getAmPmStrings(count);
    const int index = afternoon ? 1 : 0;
    if (!marks || count <= index) return afternoon ? "PM" : "AM";
    std::string text;
    // The marks belong to `symbols`, so the text is copied out before that goes away.
    marks[index].toUTF8String(text);
    return text;
}

}  // namespace

std::optional<FlipClockDigits::Card> FlipClockDigits::cardFromRawValue(std::string_view text) {
    if (text == "hours") return Card::hours;
    if (text == "minutes") return Card::minutes;
    return std::nullopt;
}

FlipClockDigits::FlipClockDigits(platform::Date date, const icu::Calendar& calendar, bool uses24Hour) {
    std::unique_ptr<icu::Calendar> work(calendar.clone());
    const int hour = CalendarDays::field(*work, date, UCAL_HOUR_OF_DAY).value_or(0);
    const int minute = CalendarDays::field(*work, date, UCAL_MINUTE).value_or(0);
    if (uses24Hour) {
        hours = twoDigits(hour);
    } else {
        // Hours 0 and 12 both leave remainder 0 and show as 12; hour 15 shows as 3, with no
        // leading zero.
        const int twelve = hour % 12 == 0 ? 12 : hour % 12;
        hours = std::to_string(twelve);
        period = periodSymbol(calendar, hour >= 12);
    }
    minutes = twoDigits(minute);
}

FlipClockDigits::FlipClockDigits(platform::Date date, const icu::Calendar& calendar, const icu::Locale& locale)
    : FlipClockDigits(date, calendar, uses24Hour(locale)) {}

bool FlipClockDigits::uses24Hour(const icu::Locale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    // When ICU cannot tell the locale's habit, the clock takes the 24-hour form.
    if (U_FAILURE(status)) return true;
    const UDateFormatHourCycle cycle = generator->getDefaultHourCycle(status);
    if (U_FAILURE(status)) return true;
    return cycle == UDAT_HOUR_CYCLE_23 || cycle == UDAT_HOUR_CYCLE_24;
}

std::vector<FlipClockDigits::Card> FlipClockDigits::changedCards(const FlipClockDigits& other) const {
    std::vector<Card> cards;
    // The mark counts as part of the hours card: from 9 AM to 9 PM the number is the same, yet the
    // card flips.
    if (hours != other.hours || period != other.period) cards.push_back(Card::hours);
    if (minutes != other.minutes) cards.push_back(Card::minutes);
    return cards;
}

std::vector<platform::Date> FlipClockDigits::minuteDates(platform::Date after, int count,
                                                         const icu::Calendar& calendar) {
    std::unique_ptr<icu::Calendar> work(calendar.clone());
    platform::Date start = after;
    UErrorCode status = U_ZERO_ERROR;
    // Cuts `after` back to its minute: 10:30:42 becomes 10:30:00, so the first date is 10:31:00.
    // An instant already on the minute is not itself returned. If ICU fails, counting starts from
    // `after` unchanged.
    work->setTime(after.unixTime() * 1000.0, status);
    work->set(UCAL_SECOND, 0);
    work->set(UCAL_MILLISECOND, 0);
    const UDate minuteStart = work->getTime(status);
    if (U_SUCCESS(status)) start = platform::Date::fromUnixTime(minuteStart / 1000.0);
    std::vector<platform::Date> dates;
    // Each date is counted from `start`, not from the one before, so a failed addition leaves out
    // just that date. A count below 1 is treated as 1.
    for (int i = 1; i <= std::max(count, 1); ++i)
        if (auto next = CalendarDays::adding(*work, start, UCAL_MINUTE, i)) dates.push_back(*next);
    return dates;
}

}  // namespace pellucor
