/*
 * Reads the options of the calendar commands, loads their folder into the shared store, and words
 * what a read left out. A command reads its options first, since loading and the missing-folder
 * notice both depend on the folder and on whether the user named it. What was left out is told
 * twice from the same phrases, as short lines for a terminal and as fuller JSON. Following a
 * calendar works through the shared store: a timer has it look at the folder, and its change
 * notification prints again.
 */
#include "kit/tool/calendar_tool_support.h"

#include <algorithm>
#include <charconv>
#include <filesystem>

#include "kit/dev/activity/dev_text.h"
#include "kit/shared/shared_documents.h"
#include "kit/tool/tool_session.h"
#include "platform/calendar/date_formats.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"

namespace pellucor::kit {

namespace {

// Seconds between looks at the folder while watching, so a changed file may show up about this
// much later.
constexpr double pollSeconds = 2.0;
constexpr int maxDays = 366;

}  // namespace

// Returns the problem, or nothing when all is well, the reverse of a parser that returns its
// result. The options may be partly filled when a problem comes back. An option without a branch
// here is passed over silently, --days included when takesDays is false.
std::optional<std::string> readCalendarToolOptions(const ToolOptionValues& given,
                                                   const ToolCommand::Arguments& arguments, bool takesDays,
                                                   bool takesMonth, CalendarToolOptions& options) {
    options.folder = defaultCalendarFolder();
    for (const auto& [option, text] : given) {
        if (option == "calendar-folder") {
            options.folder = text;
            options.folderGiven = true;
        } else if (takesDays && option == "days") {
            int days = 0;
            auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), days);
            // Both bounds are included: "1" and "366" pass, while "0", "367", "7d" and a number
            // too large for an int do not.
            if (error != std::errc() || end != text.data() + text.size() || days < 1 || days > maxDays)
                return "--days takes a whole number from 1 to " + std::to_string(maxDays);
            options.days = days;
        }
    }
    for (const auto& argument : arguments) {
        // The first word becomes the month as typed, with no check of its form here; a second word
        // is refused.
        if (takesMonth && !options.month) {
            options.month = argument;
        } else {
            return "unexpected argument '" + terminalText(argument) + "'";
        }
    }
    return std::nullopt;
}

std::string defaultCalendarFolder() { return SharedDocuments::applicationSupportFolder() + "/pellucor/calendars"; }

bool loadCalendarFolder(const CalendarToolOptions& options) {
    std::error_code error;
    // Only a folder the user named must exist. A missing default folder goes on to the load and is
    // explained by missingFolderText.
    if (options.folderGiven && !std::filesystem::is_directory(options.folder, error)) return false;
    auto& store = platform::CalendarStore::shared();
    store.setAuthorizationStatus(static_cast<int>(platform::CalendarAuthorization::fullAccess));
    store.loadFolder(options.folder);
    return true;
}

// Stays silent for a folder the user named, because loadCalendarFolder has already refused it if
// missing.
std::optional<std::string> missingFolderText(const CalendarToolOptions& options) {
    std::error_code error;
    if (options.folderGiven || std::filesystem::is_directory(options.folder, error)) return std::nullopt;
    return "no calendars yet: they are read from " + terminalText(options.folder) +
           " (.ics files); --calendar-folder DIR reads another folder";
}

namespace {

std::string fileProblemWords(const platform::StoreFileProblem& problem) {
    using Kind = platform::StoreFileProblem::Kind;
    // There is no default case, so a compiler can warn when a new kind has no words; the return
    // after the switch covers a value outside the enumeration.
    switch (problem.kind) {
        case Kind::tooLarge:
            // Whole-number division drops any part of a MiB, so a bound that is not a full
            // multiple would read lower than it is.
            return "over " + std::to_string(platform::IcsLimits::maxBytes / (1024 * 1024)) + " MiB";
        case Kind::unreadable:
            return problem.detail.empty() ? "cannot be read" : problem.detail;
        case Kind::notCalendar:
            return "not a calendar file";
        case Kind::cutOff:
            return "cut off";
        case Kind::damaged:
            return "an event not ended";
        case Kind::unreadableRepeats:
            return "a repeat rule or date that does not read";
        case Kind::unreadableDates:
            return "a date that does not read";
        case Kind::slowToParse:
            return "longer to parse than one read allows";
        case Kind::manyParameters:
            return "a line of more parameters than one read takes";
        case Kind::manyLines:
            return "more lines than one read parses";
        case Kind::pastFolderBytes:
            return "past the " + std::to_string(platform::CalendarStore::maxFolderBytes / (1024 * 1024)) +
                   " MiB one read of a folder parses";
        case Kind::pastFolderTime:
            return "past the time one read of a folder parses for";
        case Kind::pastFolderLines:
            return "past the " + platform::DateFormats::groupedInteger(platform::CalendarStore::maxFolderLines, "") +
                   " lines one read of a folder parses";
    }
    return "cannot be read";
}

// The period is in seconds, and only exact matches have words of their own: 60 is "every minute",
// while 30 or 120 falls to the general phrase.
std::string repeatWords(long long period) {
    switch (period) {
        case 1:
            return "every second";
        case 60:
            return "every minute";
        case 3600:
            return "every hour";
        default:
            return "more often than one read shows";
    }
}

// What one cut series or zone is, and why it was cut.
std::string seriesWords(const platform::StoreLeftOutSeries& series) {
    using Reason = platform::StoreLeftOutSeries::Reason;
    const std::string file = " (" + terminalText(series.file) + ")";
    const std::string named =
        series.title.empty() ? "an untitled event" + file : "'" + terminalText(series.title) + "'" + file;
    // For the two zone reasons the title holds the zone's name, so they build their own phrase and
    // leave named unused.
    switch (series.reason) {
        case Reason::repeatsTooOften:
            return named + " repeats " + repeatWords(series.period);
        case Reason::ruleNotFollowed:
            // A period above zero could be worked out although the rule could not: 60 gives
            // "repeats every minute on some days only". Zero has no rate to name.
            return named + (series.period > 0 ? " repeats " + repeatWords(series.period) + " on some days only"
                                              : " repeats by a rule one read cannot follow");
        case Reason::tooSlow:
            return named + " repeats by a rule that takes longer than one read allows";
        case Reason::pastOccurrenceCap:
            return named + ", past the " +
                   platform::DateFormats::groupedInteger(platform::IcsLimits::maxOccurrences, "") +
                   " events one read of the calendars shows";
        case Reason::zoneRules:
            return "events in the time zone '" + terminalText(series.title) + "'" + file +
                   ", whose rules one read cannot follow";
        case Reason::tooManyZones:
            return "events in the time zone '" + terminalText(series.title) + "'" + file + ", past the " +
                   std::to_string(platform::IcsLimits::maxZones) + " zones of its own one read makes";
        case Reason::unreadableRepeats:
            return named + ", whose repeat rule or dates do not read";
        case Reason::unreadableStart:
            return named + ", whose start does not read";
        case Reason::unreadableEnd:
            return named + ", whose end or duration does not read";
    }
    return named;
}

std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const auto& part : parts)
        text += (text.empty() ? "" : ", ") + part;
    return text;
}

}  // namespace

// Writes one line per omission, each ending in a newline, and an empty text when nothing was left
// out. Series come first, then the count of further ones, then files. The calendar is used only to
// word the dates.
std::string omissionsText(const platform::StoreOmissions& omissions, const platform::Calendar& calendar) {
    std::string text;
    // A few by name; the JSON has all the store named.
    constexpr size_t namedLines = 8;
    for (size_t i = 0; i < omissions.series.size() && i < namedLines; ++i) {
        const auto& series = omissions.series[i];
        using Reason = platform::StoreLeftOutSeries::Reason;
        // A series whose rule, dates or end do not read shows what does read.
        const bool partly = series.reason == Reason::unreadableRepeats || series.reason == Reason::unreadableEnd;
        text += (partly ? "read in part: " : "not shown: ") + seriesWords(series);
        // Rules cut part way say from when; the rest are left out whole.
        if (series.from && (series.reason == Reason::repeatsTooOften || series.reason == Reason::tooSlow ||
                            series.reason == Reason::pastOccurrenceCap))
            text += ", from " + platform::DateFormats::relativeDateTime(*series.from, calendar) + " on";
        text += "\n";
    }
    // Adds the series listed but not named here to those the store only counted: 11 listed and 5
    // counted give 11 - 8 + 5 = 8. The min keeps the unsigned subtraction from wrapping when fewer
    // than eight are listed.
    const size_t more = omissions.series.size() - std::min(omissions.series.size(), namedLines) + omissions.moreSeries;
    if (more > 0)
        text += "not shown: " + platform::DateFormats::groupedInteger(static_cast<long long>(more), "") +
                " more events or series past what one read takes\n";
    // Used only when no series was listed or counted, since those lines already tell what is
    // missing.
    if (omissions.eventsFrom && omissions.series.empty() && omissions.moreSeries == 0)
        text += "not shown: events from " + platform::DateFormats::relativeDateTime(*omissions.eventsFrom, calendar) +
                " on, past what one read of a calendar takes\n";
    // Files by why, a few of each named: a folder past its bound leaves out
    // hundreds for one reason.
    struct Group {
        std::string why;
        std::vector<std::string> files;
        size_t count = 0;
    };
    std::vector<Group> notReadGroups, partlyGroups;
    size_t notReadCount = 0;
    for (const auto& problem : omissions.files) {
        auto& groups = problem.partlyRead() ? partlyGroups : notReadGroups;
        // Counted apart from the groups because filesNotRead is compared with it below; files read
        // in part do not belong in that sum.
        if (!problem.partlyRead()) ++notReadCount;
        const std::string why = fileProblemWords(problem);
        // Groups are matched by their words, not their kind, so two unreadable files with
        // different details stand apart. They keep the order in which each reason first appeared.
        auto group = std::find_if(groups.begin(), groups.end(), [&](const Group& g) { return g.why == why; });
        if (group == groups.end()) group = groups.insert(groups.end(), Group{why, {}, 0});
        // Only the first eight names are kept, while count goes on, which gives groupWords its
        // remainder: 11 files cut off read as eight names "and 3 more (cut off)".
        if (group->files.size() < namedLines) group->files.push_back(terminalText(problem.file));
        ++group->count;
    }
    auto groupWords = [](const std::vector<Group>& groups) {
        std::vector<std::string> words;
        for (const auto& group : groups) {
            const size_t more = group.count - group.files.size();
            words.push_back(joined(group.files) + (more > 0 ? " and " + std::to_string(more) + " more" : "") + " (" +
                            group.why + ")");
        }
        return words;
    };
    std::vector<std::string> notRead = groupWords(notReadGroups), partly = groupWords(partlyGroups);
    // What remains of filesNotRead once the files listed with a reason are taken off: 12 not read
    // with 5 listed leaves 7 past the file limit. The min gives zero when the list is the longer.
    const size_t pastCount = omissions.filesNotRead - std::min(omissions.filesNotRead, notReadCount);
    if (pastCount > 0)
        notRead.push_back(std::to_string(pastCount) + (pastCount == 1 ? " calendar file" : " calendar files") +
                          " past the first " + std::to_string(platform::CalendarStore::maxFiles) + " in name order");
    if (!notRead.empty()) text += "not read: " + joined(notRead) + "\n";
    if (!partly.empty()) text += "read in part: " + joined(partly) + "\n";
    return text;
}

// Writes a key only when there is something to tell, so an empty object means nothing was left
// out. Unlike the text, it has no limit of eight and gives every listed series and file.
nlohmann::json omissionsJson(const platform::StoreOmissions& omissions) {
    nlohmann::json json = nlohmann::json::object();
    if (omissions.eventsFrom) json["eventsFrom"] = omissions.eventsFrom->iso8601();
    if (omissions.filesNotRead > 0) json["filesNotRead"] = omissions.filesNotRead;
    if (!omissions.series.empty()) {
        nlohmann::json series = nlohmann::json::array();
        for (const auto& one : omissions.series) {
            // Title and file go out as stored, for programs to compare; only the sentence under
            // "why" has passed through terminalText.
            nlohmann::json entry = {{"title", one.title}, {"file", one.file}, {"why", seriesWords(one)}};
            if (one.from) entry["from"] = one.from->iso8601();
            series.push_back(entry);
        }
        json["series"] = series;
    }
    if (omissions.moreSeries > 0) json["moreSeries"] = omissions.moreSeries;
    if (!omissions.files.empty()) {
        nlohmann::json files = nlohmann::json::array();
        for (const auto& problem : omissions.files)
            files.push_back(
                {{"file", problem.file}, {"why", fileProblemWords(problem)}, {"readInPart", problem.partlyRead()}});
        json["files"] = files;
    }
    return json;
}

// Makes text from files or the command line fit for one terminal line. Line breaks, tabs and
// escape characters become spaces, so a title can neither start a new line nor send a control
// sequence; other characters stay as decoded.
std::string terminalText(const std::string& text) {
    std::string out = decodedUtf8(text);
    for (size_t i = 0; i < out.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(out[i]);
        if (c < 0x20 || c == 0x7F) {
            // In UTF-8 the byte C2 only ever begins a character, so this pair cannot be part of
            // another one. Two bytes become one space, and the loop reads the size again each
            // round, so the shorter text is still walked to its end.
            out[i] = ' ';
        } else if (c == 0xC2 && i + 1 < out.size() && static_cast<unsigned char>(out[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(out[i + 1]) < 0xA0) {
            // C1 controls (U+0080…U+009F) are escape sequences too.
            out.replace(i, 2, " ");
        }
    }
    return out;
}

// Prints once in either mode, and again on each change notice when watching. The observer refers
// to the caller's print by reference, which holds because it is removed before this returns.
void printAndFollowCalendar(ToolSession& session, const std::function<void()>& print) {
    print();
    if (!session.options.watch) return;
    auto& center = platform::NotificationCenter::defaultCenter();
    auto token = center.addObserver(platform::EKEventStoreChangedNotification, nullptr,
                                    [&](const platform::Notification&) { print(); });
    // The timer prints nothing itself: it only asks the store to look at its folder, and output
    // comes through the observer above. That is why the observer is added first.
    auto poll = platform::RunLoop::main().every(pollSeconds, 0.5,
                                                [] { platform::CalendarStore::shared().reloadFolderIfChanged(); });
    session.watch();
    // Both are undone by hand once the watch ends, the timer first, so no further look at the
    // folder is started while the observer is being taken away.
    poll.invalidate();
    center.removeObserver(token);
}

}  // namespace pellucor::kit
