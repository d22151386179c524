#include <algorithm>

#include "kit/tool/tool_command.h"
#include "kit/tool/tool_session.h"

namespace pellucor::kit {

namespace {

// The order `help` lists them in.
constexpr ToolCommand commands[] = {
    {"activity", "", "the kit's pauses now: asleep, displays asleep, away, locked", activityCommand},
    {"git", "PATH…", "each working copy's standing, branch, upstream, changes and operation", gitCommand},
    {"servers", "[stop PORT [--force]]", "the local servers listening: port, process, project, kind", serversCommand},
    {"containers", "[start|stop|restart NAME]", "the container engine found and its containers with their state",
     containersCommand},
    {"github", "[--gh PATH] [prs|runs|contributions]",
     "your pull requests, the latest workflow runs and your contribution calendar, through gh", githubCommand},
    {"endpoints", "[add URL | remove URL | check]", "the web addresses you keep and whether each is up",
     endpointsCommand},
    {"run", "NAME [-- COMMAND…]", "run a shell command under zsh (a stored one without COMMAND) and keep its result",
     runCommand},
    {"commands", "", "the stored shell commands and how each last run ended", commandsCommand},
    {"documents", "[--namespace W] list | show NAME", "the shared documents of the maker's applications",
     documentsCommand},
    {"timers", "[add SECONDS [TITLE] | ACTION ID [SECONDS]]",
     "the shared timers; ACTION pause, resume, restart, remove, extend or shorten", timersCommand},
    {"stopwatches", "[start | toggle|lap|reset ID]", "the shared stopwatches, their times and laps",
     stopwatchesCommand},
    {"countdowns", "[add DAY [TITLE] [--yearly] | remove ID]", "the shared countdowns to days, in display order",
     countdownsCommand},
    {"todos", "[add LIST TITLE | ACTION LIST [ITEM]]", "the shared to-do lists; ACTION done, open, remove or clear",
     todosCommand},
    {"camera", "[claim NAME | release NAME]", "the camera claims of the maker's applications; --watch holds a claim",
     cameraCommand},
    {"awake", "[start [MINUTES] [--system] | stop]", "the shared keep-awake session; --watch holds its assertion",
     awakeCommand},
    {"pomodoro", "[start | skip | reset]", "this program's pomodoro; start also pauses and resumes", pomodoroCommand},
    {"focus", "", "the week of focus of every application", focusCommand},
    {"sky", "[--lat L --lon L] [--date YYYY-MM-DD] [--zone Z]",
     "sunrise, sunset, solar noon, the Sun and the Moon in the sky, moonrise, moonset and the phase", skyCommand},
    {"almanac", "[--date YYYY-MM-DD] [--zone Z] [--city QUERY]",
     "the year, month, week and day so far, the year in dots, the weekend countdown, the flip clock and world cities",
     almanacCommand},
    {"stats", "[--interval S]", "this machine's CPU, memory, network and disk figures", statsCommand},
    {"sensors", "[--describe] [--hwmon DIR] [--brand TEXT]",
     "the Mac's temperatures and fans; --describe says where each comes from", sensorsCommand},
    {"network", "", "whether the Mac is online and over what, and its Wi-Fi signal", networkCommand},
    {"health", "", "the Mac's health: heat, memory pressure, swap and time since start", healthCommand},
    {"about", "[--profiler PATH]", "which Mac this is: model, chip and system version", aboutCommand},
    {"backups", "[--tmutil PATH] [--preferences FILE]", "the Mac's backups: their situation, progress and latest",
     backupsCommand},
    {"storage", "", "the startup disk's space and how full it is", storageCommand},
    {"drives", "", "the mounted external drives and their space", drivesCommand},
    {"topapps", "[--sort cpu|memory] [--count N]", "the applications using the most CPU or memory, measured over 1 s",
     topappsCommand},
    {"screentime", "[--db FILE] [today|week]",
     "screen time from the usage database: each day's total, applications and hours", screentimeCommand},
    {"battery", "[--sysfs DIR]", "the Mac's battery: charge, state and time left (no battery on a desktop)",
     batteryCommand},
    {"devices", "[--sysfs DIR]", "the batteries of the Mac's accessories, each piece's charge", devicesCommand},
    {"agenda", "[--days N] [--calendar-folder DIR]",
     "the calendar's coming days: countdowns, times, places and meeting links", agendaCommand},
    {"month", "[YYYY-MM] [--calendar-folder DIR]", "a month of the calendar in weeks, a dot on days with events",
     monthCommand},
    {"nowplaying", "[play|pause|next|previous|seek S]",
     "what the Mac is playing, each source with its state and position; a command to the selected one",
     nowplayingCommand},
    {"lyrics", "TITLE ARTIST [--duration S]", "a track's lyrics from the lyrics service, timed lines with their times",
     lyricsCommand},
    {"photos", "DIR [--slideshow]", "a folder's photos in name order, or a slideshow over them stepped a few times",
     photosCommand},
    {"usage", "", "the AI coding tools' limits, resets and tokens today and this week, from the files in HOME",
     usageCommand},
    {"help", "", "list the subcommands", helpCommand},
};

}  // namespace

std::span<const ToolCommand> toolCommands() { return commands; }

const ToolCommand* findToolCommand(std::string_view name) {
    auto found = std::find_if(std::begin(commands), std::end(commands),
                              [&](const ToolCommand& command) { return command.name == name; });
    return found == std::end(commands) ? nullptr : found;
}

std::string toolHelp() {
    std::string text =
        "usage: pellucor [--json] [--watch] SUBCOMMAND [ARGUMENTS]\n"
        "  --json   the same as JSON, one object a line\n"
        "  --watch  print each new snapshot until interrupted (Ctrl-C)\n";
    size_t width = 0;
    for (const auto& command : commands)
        width = std::max(width, command.name.size() + 1 + command.usage.size());
    for (const auto& command : commands) {
        std::string head = std::string(command.name) + (command.usage.empty() ? "" : " ") + std::string(command.usage);
        // Widths in bytes; pad by characters so "…" lines up.
        size_t shown = 0;
        for (unsigned char c : head)
            shown += (c & 0xC0) != 0x80;
        text +=
            "  " + head + std::string(width + 2 - std::min(width + 2, shown), ' ') + std::string(command.help) + "\n";
    }
    return text;
}

int helpCommand(ToolSession& session, const ToolCommand::Arguments&) {
    session.printText(toolHelp());
    return 0;
}

}  // namespace pellucor::kit
