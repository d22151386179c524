#pragma once

// People's next birthdays, nearest first: the day of the next birthday on
// or after a given day, the days until it and the age reached, with short
// texts and a person's initials.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <unicode/calendar.h>

#include "platform/foundation/date.h"

namespace pellucor {

struct BirthdayContact {
    std::string id;
    std::string name;
    int month = 0;
    int day = 0;
    std::optional<int> year;

    // A birth year before 1800 is taken as unknown.
    BirthdayContact(std::string id, std::string name, int month, int day, std::optional<int> year = std::nullopt);

    friend bool operator==(const BirthdayContact&, const BirthdayContact&) = default;
};

struct UpcomingBirthday {
    BirthdayContact contact;
    platform::Date date;
    int days = 0;
    std::optional<int> turning;

    std::string daysText() const;
    std::optional<std::string> turningText() const;

    friend bool operator==(const UpcomingBirthday&, const UpcomingBirthday&) = default;
};

struct UpcomingBirthdays {
    UpcomingBirthdays() = delete;

    static std::vector<UpcomingBirthday> upcoming(std::span<const BirthdayContact> contacts, platform::Date from,
                                                  const icu::Calendar& calendar, std::size_t limit);
    // Up to two upper-case letters.
    static std::string initials(const std::string& name);
};

}  // namespace pellucor
