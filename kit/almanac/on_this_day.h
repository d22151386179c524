#pragma once

// A memory for today: of the caller's dated items from earlier years, the
// one made on or nearest to the same calendar day, favourites first, the
// equally good ones taking turns day by day. Days of the year are counted on
// a fixed 366-day scale so a calendar day has one number in every year.

#include <array>
#include <optional>
#include <span>
#include <string>

#include <unicode/calendar.h>

#include "platform/foundation/date.h"

namespace pellucor {

struct OnThisDay {
    OnThisDay() = delete;

    struct Candidate {
        std::string id;
        platform::Date date;
        bool isFavorite = false;
        friend bool operator==(const Candidate&, const Candidate&) = default;
    };

    static constexpr std::array<int, 12> monthLengths{31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    static constexpr std::array<int, 6> distanceSteps{0, 3, 10, 31, 92, 183};

    static std::optional<Candidate> pick(std::span<const Candidate> candidates, platform::Date date,
                                         const icu::Calendar& calendar);
    static int dayOfYear(platform::Date date, const icu::Calendar& calendar);
    static int dayDistance(platform::Date first, platform::Date second, const icu::Calendar& calendar);
    static int yearsAgo(platform::Date item, platform::Date reference, const icu::Calendar& calendar);
    static std::string yearsAgoText(int years);
};

}  // namespace pellucor
