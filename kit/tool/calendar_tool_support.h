#pragma once

// What `pellucor agenda` and `pellucor month` share: their options, the
// calendar folder they read through the platform's calendar store, the
// terminal-safe form of event texts, and following the store's change
// notice under --watch.

#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "kit/tool/tool_command.h"
#include "kit/tool/tool_session.h"
#include "platform/calendar/calendar_store.h"

namespace pellucor::kit {

class ToolSession;

struct CalendarToolOptions {
    std::string folder;
    // Whether --calendar-folder named the folder.
    bool folderGiven = false;
    std::optional<int> days;
    std::optional<std::string> month;
};

// Reads `--days N`, `--calendar-folder DIR` and one word (when `takesMonth`);
// the error text on a bad argument.
std::optional<std::string> readCalendarToolOptions(const ToolOptionValues& given,
                                                   const ToolCommand::Arguments& arguments, bool takesDays,
                                                   bool takesMonth, CalendarToolOptions& options);
// The default folder: "calendars" in the kit's application support folder.
std::string defaultCalendarFolder();
// Loads the folder into the shared store, as the user's own calendars
// (full access); false when a folder named on the command line is not one.
// The default folder may not be there yet: it reads as no calendars, and a
// watch reads it once it comes.
bool loadCalendarFolder(const CalendarToolOptions& options);
// The line that says where calendars are read from, while the default
// folder is not there; none otherwise.
std::optional<std::string> missingFolderText(const CalendarToolOptions& options);
// What the store's bounds left out of a read, as lines of text (each ending
// in a line break) and as JSON; nothing when it left nothing out.
std::string omissionsText(const platform::StoreOmissions& omissions, const platform::Calendar& calendar);
nlohmann::json omissionsJson(const platform::StoreOmissions& omissions);
// Event text as one line for a terminal: controls (escape sequences, line
// breaks) become spaces, ill-formed UTF-8 U+FFFD.
std::string terminalText(const std::string& text);
// Runs `print` now and again after each change notice of the store; under
// --watch the folder is looked at every `pollSeconds`.
void printAndFollowCalendar(ToolSession& session, const std::function<void()>& print);

}  // namespace pellucor::kit
