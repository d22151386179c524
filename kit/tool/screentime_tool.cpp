// `pellucor screentime [--db FILE] [today|week]`: today's screen time or the
// last seven days', from the system's usage database (or another file laid
// out like it), with each application's category.

#include <time.h>

#include <filesystem>
#include <memory>

#include "kit/system/screentime/mac_app_category.h"
#include "kit/system/screentime/mac_screen_time.h"
#include "kit/tool/tool_command.h"
#include "kit/tool/tool_session.h"
#include "platform/foundation/duration_formatter.h"
#include "platform/foundation/run_loop.h"

namespace pellucor::kit {

namespace {

constexpr const char* screentimeUsage = "usage: pellucor screentime [--db FILE] [today|week]";
constexpr int weekDays = 7;

// Breaks the date down in the machine's local time zone, so the same instant can print as a
// different day elsewhere. The cast drops fractions of a second.
std::string localDay(platform::Date date, const char* format) {
    const time_t seconds = static_cast<time_t>(date.unixTime());
    tm local{};
    ::localtime_r(&seconds, &local);
    // Holds both formats used below, `%a %Y-%m-%d` and `%H:%M`. A longer format needs a larger
    // buffer, because strftime leaves the contents unspecified when the result does not fit.
    char text[64];
    std::strftime(text, sizeof text, format, &local);
    return text;
}

std::string duration(double seconds) { return platform::DurationFormatter::abbreviated(seconds); }

std::string accessName(MacScreenTimeAccess access) {
    switch (access) {
        case MacScreenTimeAccess::granted:
            return "granted";
        case MacScreenTimeAccess::needsFullDiskAccess:
            return "needsFullDiskAccess";
        // Leaves the switch for the shared return below, which also serves a value outside the
        // enumerators. Without a default case, a compiler can warn when a new enumerator is not
        // handled.
        case MacScreenTimeAccess::unavailable:
            break;
    }
    return "unavailable";
}

nlohmann::json dayJson(const MacScreenTimeDay& day) {
    // Starts as an array so that a day without applications gives [] and not null.
    nlohmann::json apps = nlohmann::json::array();
    for (const MacScreenTimeApp& app : day.apps) {
        apps.push_back({{"bundleID", app.bundleID},
                        {"seconds", app.seconds},
                        {"category", std::string(MacAppCategory::of(app.bundleID).rawValue())}});
    }
    return {{"day", day.day.iso8601()},
            {"totalSeconds", day.totalSeconds},
            {"apps", apps},
            {"hourlySeconds", day.hourlySeconds},
            {"lastRecorded", day.lastRecorded ? nlohmann::json(day.lastRecorded->iso8601()) : nlohmann::json(nullptr)}};
}

// The readable twin of dayJson: durations are formatted and categories use their short name, where
// the JSON keeps plain seconds, ISO 8601 times and the raw category value.
std::string dayText(const MacScreenTimeDay& day) {
    std::string text = localDay(day.day, "%a %Y-%m-%d") + ": " + duration(day.totalSeconds) + " in use";
    if (day.lastRecorded) text += ", last at " + localDay(*day.lastRecorded, "%H:%M");
    text += "\n";
    for (const MacScreenTimeApp& app : day.apps) {
        text += "  " + app.bundleID + " (" + std::string(MacAppCategory::of(app.bundleID).shortName()) +
                "): " + duration(app.seconds) + "\n";
    }
    std::string hours;
    for (int hour = 0; hour < 24; ++hour) {
        // Hours with less than a full minute are left out: 59.9 s is skipped, 60 s is shown. The
        // loop indexes 0 to 23 directly, so hourlySeconds must hold 24 entries.
        if (day.hourlySeconds[hour] < 60) continue;
        char piece[40];
        // The separator depends on what is already collected, so hours 9 and 14 give "09 …, 14 …"
        // with no leading comma even when earlier hours were skipped.
        std::snprintf(piece, sizeof piece, "%s%02d %s", hours.empty() ? "" : ", ", hour,
                      platform::DurationFormatter::clock(day.hourlySeconds[hour]).c_str());
        hours += piece;
    }
    if (!hours.empty()) text += "  by hour: " + hours + "\n";
    return text;
}

// How long a read may take before the command gives up.
constexpr int readSeconds = 60;

// Why the database cannot be used, by what is at its path.
std::string accessProblemText(MacScreenTimeAccess access, const std::string& location) {
    if (access == MacScreenTimeAccess::needsFullDiskAccess)
        return "the usage database " + location + " needs Full Disk Access";
    // With an error_code, a missing path comes back as a status instead of an exception. Links are
    // followed, so a link to a regular file passes the last check.
    std::error_code error;
    const auto status = std::filesystem::status(location, error);
    if (!std::filesystem::exists(status)) return "no usage database at " + location;
    if (!std::filesystem::is_regular_file(status)) return location + " is not a file";
    return location + " is not an SQLite database";
}

// Why a read gave nothing; empty when the database reads now.
std::string readProblemText(const MacScreenTimeReadProblem& problem) {
    using Kind = MacScreenTimeReadProblem::Kind;
    switch (problem.kind) {
        case Kind::none:
            return "";
        case Kind::busy:
            return "its writer holds it locked";
        case Kind::sideFileNotAFile:
            return "its " + problem.sideFile + " side file is not a file";
        case Kind::noUsageTable:
            return "it holds no table of app usage";
        case Kind::damaged:
            return "it is damaged or not a database";
    }
    // Reached only by a value outside the enumerators; the empty text makes the caller leave out
    // the reason.
    return "";
}

}  // namespace

int screentimeCommand(ToolSession& session, const ToolCommand::Arguments& arguments) {
    const std::optional<std::string> database = session.options.value("db");
    bool week = false;
    for (const auto& argument : arguments) {
        if (argument != "today" && argument != "week") return session.fail(screentimeUsage, exitUsage);
        // The last word wins, so `week today` reports today, as does giving no word.
        week = argument == "week";
    }
    // Owns the store opened for --db until the command returns; `store` refers either to it or to
    // the shared one, so it must stay in this scope.
    std::unique_ptr<MacScreenTimeStore> own;
    if (database) own = std::make_unique<MacScreenTimeStore>(*database, platform::Clock::real());
    MacScreenTimeStore& store = own ? *own : MacScreenTimeStore::shared();

    const MacScreenTimeAccess access = store.access();
    if (access != MacScreenTimeAccess::granted)
        return session.fail(accessProblemText(access, store.location()), exitFailure);
    // The answer comes on the store's queue (or at once from its cache) and
    // is handed to the main loop, which waits for it.
    auto answer = std::make_shared<std::pair<bool, std::optional<std::vector<MacScreenTimeDay>>>>();
    // The lambda shares ownership of the answer because it may still be called after the wait has
    // timed out and this function has returned. `first` says that an answer came; `second` is
    // empty when the read gave nothing.
    auto done = [answer](std::optional<std::vector<MacScreenTimeDay>> days) {
        platform::RunLoop::main().async([answer, days = std::move(days)]() mutable {
            answer->second = std::move(days);
            answer->first = true;
        });
    };
    if (week) {
        store.recentDays(weekDays, done);
    } else {
        // Wraps the single day in a list of one, so both requests use the same callback and the
        // same printing below. A missing day stays missing and does not become an empty list.
        store.today([done](std::optional<MacScreenTimeDay> day) {
            done(day ? std::optional(std::vector<MacScreenTimeDay>{std::move(*day)}) : std::nullopt);
        });
    }
    const bool answered = session.runUntil([&] { return answer->first; }, readSeconds);
    // Separates silence from an answer without days. Only the latter asks for the read problem,
    // and that check runs after the failed read, so a lock released in between can give an empty
    // reason; the message then ends without one.
    if (!answered || !answer->second) {
        const std::string why = answered ? readProblemText(MacScreenTime::readProblem(store.location()))
                                         : "it did not answer within " + std::to_string(readSeconds) + " s";
        return session.fail(
            "the usage database " + store.location() + " could not be read" + (why.empty() ? "" : ": " + why),
            exitFailure);
    }

    const std::vector<MacScreenTimeDay>& days = *answer->second;
    nlohmann::json json = {{"access", accessName(access)}, {"days", nlohmann::json::array()}};
    std::string text;
    for (const MacScreenTimeDay& day : days) {
        json["days"].push_back(dayJson(day));
        text += dayText(day);
    }
    if (week) {
        // The average can be absent, which becomes null in the JSON and "none" in the text. A
        // request for today has neither the key nor the line.
        const auto average = MacScreenTime::dailyAverage(days);
        json["dailyAverage"] = average ? nlohmann::json(*average) : nlohmann::json(nullptr);
        text += "daily average: " + (average ? duration(*average) : std::string("none")) + "\n";
    }
    session.print(json, text);
    return 0;
}

}  // namespace pellucor::kit
