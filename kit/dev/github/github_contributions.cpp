/*
 * Derives streaks, a week's total, month labels and grid columns from `weeks`, changing nothing.
 * The methods rely on weeks, and the days in them, running from oldest to newest; nothing here
 * sorts them or looks for gaps, so a day missing from the data does not break a streak. Dates stay
 * text throughout and are split at hyphens by `datePieces`.
 */
#include "kit/dev/github/github_contributions.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <string_view>

namespace pellucor::kit {

namespace {

std::vector<std::string_view> datePieces(std::string_view date) {
    std::vector<std::string_view> pieces;
    size_t start = 0;
    while (start <= date.size()) {
        size_t end = date.find('-', start);
        if (end == std::string_view::npos) end = date.size();
        if (end > start) pieces.push_back(date.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

// An optional sign and digits only, within 64 bits.
std::optional<std::int64_t> decimal(std::string_view text) {
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
        negative = digits[0] == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    // `from_chars` accepts a leading minus but not a plus, so the sign is taken off above and only
    // a minus is put back: "+05" is parsed as "05" and gives 5.
    std::string whole = (negative ? "-" : "") + std::string(digits);
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(whole.data(), whole.data() + whole.size(), value);
    // A number too large for 64 bits sets the error and gives none, not a clipped value.
    if (error != std::errc() || end != whole.data() + whole.size()) return std::nullopt;
    return value;
}

// The month is not held to 1 to 12: "2026-13-01" gives 13.
std::optional<std::int64_t> monthOf(std::string_view date) {
    auto pieces = datePieces(date);
    if (pieces.size() != 3) return std::nullopt;
    return decimal(pieces[1]);
}

}  // namespace

std::optional<std::int64_t> GitHubContributionDay::month() const { return monthOf(date); }

// Only the number of pieces counts, so "a-b-c" passes here and yet has no month.
bool GitHubContributionDay::isDateText(std::string_view date) { return datePieces(date).size() == 3; }

std::vector<GitHubContributionDay> GitHubContributions::days() const {
    std::vector<GitHubContributionDay> all;
    for (const auto& week : weeks)
        all.insert(all.end(), week.begin(), week.end());
    return all;
}

std::int64_t GitHubContributions::currentStreak() const {
    auto all = days();
    // A day without contributions yet does not end the streak.
    if (!all.empty() && all.back().count == 0) all.pop_back();
    // At most one empty day was dropped: counts ending in 2, 3, 0 give a streak of 2, but 2, 0, 0
    // gives 0.
    std::int64_t streak = 0;
    for (auto day = all.rbegin(); day != all.rend() && day->count > 0; ++day)
        ++streak;
    return streak;
}

std::int64_t GitHubContributions::longestStreak() const {
    // `running` is declared outside both loops so that a streak carries on from one week into the
    // next.
    std::int64_t longest = 0, running = 0;
    for (const auto& week : weeks)
        for (const auto& day : week) {
            running = day.count > 0 ? running + 1 : 0;
            longest = std::max(longest, running);
        }
    return longest;
}

std::int64_t GitHubContributions::latestWeekTotal() const {
    // The service's counts are outside input: the sum saturates.
    std::int64_t total = 0;
    // A sum can only overflow in the direction of the number added, so the sign of the day's count
    // tells which limit replaces the wrapped value. The loop then goes on, and a later count of
    // the opposite sign moves the total off the limit again.
    if (!weeks.empty())
        for (const auto& day : weeks.back())
            if (__builtin_add_overflow(total, day.count, &total))
                total =
                    day.count > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    return total;
}

std::vector<GitHubContributions::MonthLabel> GitHubContributions::monthStarts() const {
    std::vector<MonthLabel> labels;
    std::optional<std::int64_t> remembered;
    for (size_t index = 0; index < weeks.size(); ++index) {
        // A skipped week leaves `remembered` as it was. If week 0 is skipped, the next readable
        // week gets a label, since no month is remembered yet.
        if (weeks[index].empty()) continue;
        const auto& first = weeks[index].front();
        auto month = monthOf(first.date);
        if (!month) continue;
        // The first week is labelled only if it starts on the first of a month, but its month is
        // remembered either way. With weeks starting 2026-04-26 and 2026-05-03 the only label is
        // (1, 5).
        if (index == 0) {
            if (first.date.ends_with("-01")) labels.emplace_back(0, *month);
        } else if (remembered != month) {
            labels.emplace_back(static_cast<std::int64_t>(index), *month);
        }
        remembered = month;
    }
    return labels;
}

std::vector<GitHubContributions::Column> GitHubContributions::columns(std::int64_t last) const {
    // A negative `last` counts as 0 and gives no columns. With 53 weeks and a `last` of 20, the
    // columns start at week 33.
    const auto count = static_cast<size_t>(std::max<std::int64_t>(last, 0));
    const size_t from = weeks.size() > count ? weeks.size() - count : 0;
    std::vector<Column> columns;
    for (size_t index = from; index < weeks.size(); ++index) {
        Column column{};
        // A weekday outside 0 to 6 would index past the array, so that day is left out. Levels are
        // clamped, 7 becoming 4, and of two days with the same weekday the later one stays.
        for (const auto& day : weeks[index])
            if (day.weekday >= 0 && day.weekday <= 6)
                column[static_cast<size_t>(day.weekday)] = std::clamp<std::int64_t>(day.level, 0, 4);
        columns.push_back(column);
    }
    return columns;
}

}  // namespace pellucor::kit
