#pragma once

// A moment in time: seconds since 2001-01-01 00:00:00 UTC, stored as a double
// the way the shared documents and preferences store it. Equality is exact, so
// every conversion from Unix time goes through `fromUnixTime`.

#include <compare>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace pellucor::platform {

class Date {
  public:
    // Seconds from 1970-01-01 to 2001-01-01.
    static constexpr double unixEpochOffset = 978307200.0;

    constexpr Date() = default;
    constexpr explicit Date(double secondsSinceReferenceDate) : seconds_(secondsSinceReferenceDate) {}

    static constexpr Date fromUnixTime(double unixSeconds) { return Date(unixSeconds - unixEpochOffset); }
    constexpr double unixTime() const { return seconds_ + unixEpochOffset; }
    constexpr double timeIntervalSinceReferenceDate() const { return seconds_; }
    constexpr double timeIntervalSince(Date other) const { return seconds_ - other.seconds_; }
    constexpr Date addingTimeInterval(double seconds) const { return Date(seconds_ + seconds); }

    // The platform's values: 4001-01-01 and 0001-01-01 (Julian; 0000-12-30 in
    // the proleptic Gregorian calendar that `iso8601` uses), 00:00:00 UTC.
    static constexpr Date distantPast() { return Date(-63114076800.0); }
    static constexpr Date distantFuture() { return Date(63113904000.0); }

    // The current clock's time (virtual while a test runs on a virtual clock).
    static Date now();

    // "2026-12-21T20:20:37.123Z": UTC, milliseconds rounded to nearest. Empty
    // for a value that is not finite or whose year is outside 0000…9999.
    std::string iso8601() const;

    // Reads "YYYY-MM-DDTHH:MM:SS", optional fraction of any length, then "Z"
    // or an offset "+HH:MM" / "+HHMM" / "-HH:MM". Nothing else is accepted.
    static std::optional<Date> fromISO8601(std::string_view text);

    friend constexpr bool operator==(Date, Date) = default;
    friend constexpr auto operator<=>(Date, Date) = default;
    friend constexpr Date operator+(Date d, double seconds) { return d.addingTimeInterval(seconds); }
    friend constexpr Date operator-(Date d, double seconds) { return d.addingTimeInterval(-seconds); }
    friend constexpr double operator-(Date a, Date b) { return a.timeIntervalSince(b); }
    // For test failures and logs: the ISO text and the raw seconds.
    friend std::ostream& operator<<(std::ostream& out, Date date);

  private:
    double seconds_ = 0;
};

}  // namespace pellucor::platform
