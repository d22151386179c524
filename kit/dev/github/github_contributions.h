#pragma once

// The signed-in user's contribution calendar: days in weeks, each with its
// count and an intensity level, and the figures the views derive from it
// (streaks, the latest week, month labels, week columns), computed anew on
// every request.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kit/dev/github/github_account_state.h"

namespace pellucor::kit {

struct GitHubContributionDay {
    // "2026-05-01" as the service sent it.
    std::string date;
    std::int64_t weekday = 0;
    std::int64_t count = 0;
    std::int64_t level = 0;

    // The middle piece of the date; none unless it has three pieces.
    std::optional<std::int64_t> month() const;
    // Three pieces when split at "-" with the empty ones left out.
    static bool isDateText(std::string_view date);

    friend bool operator==(const GitHubContributionDay&, const GitHubContributionDay&) = default;
};

struct GitHubContributions {
    std::string login;
    std::optional<std::string> profile;
    // As the service counts it, not the sum of the days.
    std::int64_t total = 0;
    std::vector<std::vector<GitHubContributionDay>> weeks;

    // (week index, month number).
    using MonthLabel = std::pair<std::int64_t, std::int64_t>;
    // Levels by weekday 0 to 6; absent where the week has no such day.
    using Column = std::array<std::optional<std::int64_t>, 7>;

    std::vector<GitHubContributionDay> days() const;
    std::int64_t currentStreak() const;
    std::int64_t longestStreak() const;
    std::int64_t latestWeekTotal() const;
    std::vector<MonthLabel> monthStarts() const;
    std::vector<Column> columns(std::int64_t last) const;

    friend bool operator==(const GitHubContributions&, const GitHubContributions&) = default;
};

struct GitHubContributionsReading {
    GitHubAccountState state = GitHubAccountState::unknown();
    // Present exactly when ready.
    std::optional<GitHubContributions> contributions;

    friend bool operator==(const GitHubContributionsReading&, const GitHubContributionsReading&) = default;
};

}  // namespace pellucor::kit
