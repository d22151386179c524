#pragma once

// The cards of a flip clock: hours, minutes and, in the 12-hour form, the
// calendar's morning or afternoon mark; which cards flip between two times;
// and the starts of the next minutes, for scheduling redraws.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unicode/calendar.h>
#include <unicode/locid.h>

#include "platform/foundation/date.h"

namespace pellucor {

struct FlipClockDigits {
    enum class Card { hours, minutes };
    static std::string_view rawValue(Card card) { return card == Card::hours ? "hours" : "minutes"; }
    static std::optional<Card> cardFromRawValue(std::string_view text);

    std::string hours;
    std::string minutes;
    std::optional<std::string> period;

    FlipClockDigits(platform::Date date, const icu::Calendar& calendar, bool uses24Hour);
    FlipClockDigits(platform::Date date, const icu::Calendar& calendar, const icu::Locale& locale);

    // True for the 0–23 and 1–24 hour cycles.
    static bool uses24Hour(const icu::Locale& locale);

    std::vector<Card> changedCards(const FlipClockDigits& other) const;
    static std::vector<platform::Date> minuteDates(platform::Date after, int count, const icu::Calendar& calendar);

    friend bool operator==(const FlipClockDigits&, const FlipClockDigits&) = default;
};

}  // namespace pellucor
