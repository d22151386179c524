#include "kit/tool/calendar_tool_support.h"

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

constexpr double pollSeconds = 2.0;
constexpr int maxDays = 366;

}  // namespace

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
            if (error != std::errc() || end != text.data() + text.size() || days < 1 || days > maxDays)
                return "--days takes a whole number from 1 to " + std::to_string(maxDays);
            options.days = days;
        }
    }
    for (const auto& argument : arguments) {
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
    if (options.folderGiven && !std::filesystem::is_directory(options.folder, error)) return false;
    auto& store = platform::CalendarStore::shared();
    store.setAuthorizationStatus(static_cast<int>(platform::CalendarAuthorization::fullAccess));
    store.loadFolder(options.folder);
    return true;
}

std::optional<std::string> missingFolderText(const CalendarToolOptions& options) {
    std::error_code error;
    if (options.folderGiven || std::filesystem::is_directory(options.folder, error)) return std::nullopt;
    return "no calendars yet: they are read from " + terminalText(options.folder) +
           " (.ics files); --calendar-folder DIR reads another folder";
}

std::string omissionsText(const platform::StoreOmissions& omissions, const platform::Calendar& calendar) {
    std::string text;
    if (omissions.eventsFrom)
        text += "not shown: events from " + platform::DateFormats::relativeDateTime(*omissions.eventsFrom, calendar) +
                " on, past what one read of a calendar takes\n";
    if (omissions.filesNotRead > 0)
        text += "not read: " + std::to_string(omissions.filesNotRead) +
                (omissions.filesNotRead == 1 ? " calendar file" : " calendar files") + " past the first " +
                std::to_string(platform::CalendarStore::maxFiles) + " in name order or over " +
                std::to_string(platform::IcsLimits::maxBytes / (1024 * 1024)) + " MiB\n";
    return text;
}

nlohmann::json omissionsJson(const platform::StoreOmissions& omissions) {
    nlohmann::json json = nlohmann::json::object();
    if (omissions.eventsFrom) json["eventsFrom"] = omissions.eventsFrom->iso8601();
    if (omissions.filesNotRead > 0) json["filesNotRead"] = omissions.filesNotRead;
    return json;
}

std::string terminalText(const std::string& text) {
    std::string out = decodedUtf8(text);
    for (size_t i = 0; i < out.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(out[i]);
        if (c < 0x20 || c == 0x7F) {
            out[i] = ' ';
        } else if (c == 0xC2 && i + 1 < out.size() && static_cast<unsigned char>(out[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(out[i + 1]) < 0xA0) {
            // C1 controls (U+0080…U+009F) are escape sequences too.
            out.replace(i, 2, " ");
        }
    }
    return out;
}

void printAndFollowCalendar(ToolSession& session, const std::function<void()>& print) {
    print();
    if (!session.options.watch) return;
    auto& center = platform::NotificationCenter::defaultCenter();
    auto token = center.addObserver(platform::EKEventStoreChangedNotification, nullptr,
                                    [&](const platform::Notification&) { print(); });
    auto poll = platform::RunLoop::main().every(pollSeconds, 0.5,
                                                [] { platform::CalendarStore::shared().reloadFolderIfChanged(); });
    session.watch();
    poll.invalidate();
    center.removeObserver(token);
}

}  // namespace pellucor::kit
