#pragma once

// Screen time per calendar day: the total time in use (overlaps counted
// once), each application's time, 24 hourly totals and the end of the
// latest use, from the usage records. Time in the maker's own menu-bar
// applications, in this application, at the login window and in the screen
// saver does not count. Pure functions, safe anywhere.

#include <array>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "kit/system/screentime/knowledge_database.h"
#include "platform/calendar/calendar.h"
#include "platform/foundation/date.h"

namespace pellucor::kit {

struct MacScreenTimeApp {
    std::string bundleID;
    double seconds = 0;
    friend bool operator==(const MacScreenTimeApp&, const MacScreenTimeApp&) = default;
};

struct MacScreenTimeDay {
    platform::Date day;  // the instant the calendar day starts
    double totalSeconds = 0;
    std::vector<MacScreenTimeApp> apps;  // largest first, then by identifier
    std::array<double, 24> hourlySeconds{};
    std::optional<platform::Date> lastRecorded;

    bool isEmpty() const { return apps.empty(); }
    struct Top {
        std::vector<MacScreenTimeApp> shown;
        std::int64_t restCount = 0;
        double restSeconds = 0;
    };
    Top top(std::int64_t count) const;

    friend bool operator==(const MacScreenTimeDay&, const MacScreenTimeDay&) = default;
};

// An interval of use in seconds since the reference date.
struct Span {
    double start = 0;
    double end = 0;
    friend bool operator==(const Span&, const Span&) = default;
};

namespace MacScreenTime {

inline constexpr double summaryLifetime = 30;
// The hour walk of one interval stops after this many hours.
inline constexpr int hourStepLimit = 64;

// The maker's menu-bar applications, the login window, the screen saver and
// this application; built once.
const std::set<std::string>& excludedBundleIDs();

// The union of the intervals, sorted; touching ones join.
std::vector<Span> mergeSpans(std::vector<Span> spans);
// The interval cut at the calendar's hour boundaries: (hour, seconds).
std::vector<std::pair<int, double>> hourPieces(const platform::Calendar& calendar, double start, double end);

MacScreenTimeDay summarize(const std::vector<MacScreenTimeRecord>& records, platform::Date from, platform::Date to,
                           const platform::Calendar& calendar, const std::set<std::string>& excluding);
// One read of the database for all the days, one summary a day (a day whose
// end the calendar cannot give is left out); none when the read fails.
std::optional<std::vector<MacScreenTimeDay>> readSummaries(const std::string& store,
                                                           const std::vector<platform::Date>& days, platform::Date now,
                                                           const platform::Calendar& calendar);
// The mean total of the days with any use.
std::optional<double> dailyAverage(const std::vector<MacScreenTimeDay>& days);

}  // namespace MacScreenTime

}  // namespace pellucor::kit
