/*
 * Keeps one constexpr table of subcommands and derives lookup, help text and a JSON description
 * from its rows. A row names its handler and holds views and spans into the arrays declared before
 * the table, which live as long as the program, so what toolCommands and findToolCommand hand out
 * stays valid. Text help is built by the two toolHelp functions, which lay out their columns
 * through appendWrapped; toolCommandJson builds the JSON from the same rows. printToolHelp chooses
 * between the two forms, and helpCommand reaches it after resolving the name it was given. The
 * table is never written to, so the functions need no order of calls.
 */
#include <algorithm>

#include <nlohmann/json.hpp>

#include "kit/tool/tool_command.h"
#include "kit/tool/tool_session.h"

namespace pellucor::kit {

namespace {

using Kind = ToolOption::Kind;

// The verbs that change something. A claim and a keep-awake start are
// not among them: --watch holds those until interrupted.
constexpr std::string_view serversVerbs[] = {"stop"};
constexpr std::string_view containersVerbs[] = {"start", "stop", "restart"};
// `check` is in the subcommand's usage but not here, so this list does not keep it from being
// combined with --watch.
constexpr std::string_view endpointsVerbs[] = {"add", "remove"};
// These must match the verbs timersCommand acts on. One left out here would not be refused under
// --watch: the handler would make the change and then go on to follow the timers.
constexpr std::string_view timersVerbs[] = {"add", "pause", "resume", "restart", "remove", "extend", "shorten"};
constexpr std::string_view stopwatchesVerbs[] = {"start", "toggle", "lap", "reset"};
constexpr std::string_view countdownsVerbs[] = {"add", "remove"};
constexpr std::string_view todosVerbs[] = {"new", "add", "done", "open", "remove", "clear"};
constexpr std::string_view cameraVerbs[] = {"release"};
constexpr std::string_view awakeVerbs[] = {"stop"};
constexpr std::string_view pomodoroVerbs[] = {"start", "skip", "reset"};
constexpr std::string_view drivesVerbs[] = {"eject"};
constexpr std::string_view nowplayingVerbs[] = {"play", "pause", "next", "previous", "seek"};

// A flag leaves its value text empty, since optionHead prints no value for it. The array has to
// stay at namespace scope: the row keeps only a span over it, not a copy.
constexpr ToolOption serversOptions[] = {
    {"force", Kind::flag, "", "stop with SIGKILL, not SIGTERM"},
};
constexpr ToolOption drivesOptions[] = {
    {"force", Kind::flag, "", "eject even what is in use"},
};
constexpr ToolOption githubOptions[] = {
    {"gh", Kind::program, "PATH", "the GitHub CLI to run (gh on PATH by default)"},
};
constexpr ToolOption documentsOptions[] = {
    {"namespace", Kind::value, "W", "the documents of another namespace"},
};
constexpr ToolOption countdownsOptions[] = {
    {"yearly", Kind::flag, "", "the countdown comes back every year"},
};
constexpr ToolOption awakeOptions[] = {
    {"system", Kind::flag, "", "keep the system awake, not only the display"},
};
constexpr ToolOption skyOptions[] = {
    {"lat", Kind::value, "L", "latitude in degrees, north positive (with --lon)"},
    {"lon", Kind::value, "L", "longitude in degrees, east positive (with --lat)"},
    {"date", Kind::value, "YYYY-MM-DD", "the day (today by default)"},
    {"zone", Kind::value, "Z", "the time zone, as Europe/London (this machine's by default)"},
};
constexpr ToolOption almanacOptions[] = {
    {"date", Kind::value, "YYYY-MM-DD", "the day (today by default)"},
    {"zone", Kind::value, "Z", "the time zone, as Europe/London (this machine's by default)"},
    {"city", Kind::value, "QUERY", "the world cities whose names match"},
};
// ToolOption has no field for bounds, so the range and the default are only words for the reader
// here. If the accepted range changes, this text must be changed by hand.
constexpr ToolOption statsOptions[] = {
    {"interval", Kind::value, "S", "seconds between samples, 0.5 to 60 (1 by default)"},
};
constexpr ToolOption sensorsOptions[] = {
    {"describe", Kind::flag, "", "say where each reading comes from"},
    {"hwmon", Kind::path, "DIR", "read the hardware monitors of another folder"},
    {"brand", Kind::value, "TEXT", "the processor's brand string, for its sensors"},
};
constexpr ToolOption aboutOptions[] = {
    {"profiler", Kind::program, "PATH", "the hardware report tool to run"},
    {"root", Kind::path, "DIR", "read os-release, cpuinfo and DMI below another folder"},
};
constexpr ToolOption networkOptions[] = {
    {"wifi-root", Kind::path, "DIR", "read the Wi-Fi link's kernel files below another folder"},
};
constexpr ToolOption backupsOptions[] = {
    {"tmutil", Kind::program, "PATH", "the backup tool to run"},
    {"preferences", Kind::path, "FILE", "the backup preferences to read"},
};
constexpr ToolOption topappsOptions[] = {
    {"sort", Kind::value, "cpu|memory", "what to rank by (cpu by default)"},
    {"count", Kind::value, "N", "how many applications to list"},
};
constexpr ToolOption screentimeOptions[] = {
    {"db", Kind::path, "FILE", "the usage database to read"},
};
// Shared by the battery and devices rows, so an option added here appears in the help of both, and
// both handlers have to cope with it.
constexpr ToolOption sysfsOptions[] = {
    {"sysfs", Kind::path, "DIR", "read the power supplies of another folder"},
};
constexpr ToolOption agendaOptions[] = {
    {"days", Kind::value, "N", "how many days to show"},
    {"calendar-folder", Kind::path, "DIR", "read the .ics files of this folder"},
};
// Kept apart from agendaOptions because a month takes no --days; the folder option is written out
// in both and should read the same.
constexpr ToolOption monthOptions[] = {
    {"calendar-folder", Kind::path, "DIR", "read the .ics files of this folder"},
};
constexpr ToolOption nowplayingOptions[] = {
    {"bridge", Kind::path, "LIBRARY", "the media bridge library to load"},
    {"perl", Kind::program, "PATH", "the perl that runs the media helper"},
    {"script-runner", Kind::program, "PATH", "the script runner that asks the players"},
    {"wait", Kind::value, "S", "seconds to wait for the first answer, up to 60"},
};
constexpr ToolOption lyricsOptions[] = {
    {"duration", Kind::value, "S", "the track's length in seconds"},
    {"service", Kind::value, "URL", "another lyrics service"},
};
constexpr ToolOption photosOptions[] = {
    {"slideshow", Kind::flag, "", "step a slideshow over them a few times"},
};

// The order `help` lists them in.
constexpr ToolCommand commands[] = {
    {"activity", "", "the kit's pauses now: asleep, displays asleep, away, locked", activityCommand},
    {"git", "PATH…", "each working copy's standing, branch, upstream and changes", gitCommand},
    {.name = "servers",
     .usage = "[stop PORT]",
     .help = "the local servers listening: port, process, project",
     .handler = serversCommand,
     .options = serversOptions,
     .changingVerbs = serversVerbs},
    {.name = "containers",
     .usage = "[start|stop|restart NAME]",
     .help = "the container engine and its containers",
     .handler = containersCommand,
     .changingVerbs = containersVerbs},
    {"github", "[prs|runs|contributions]", "your pull requests, workflow runs and contributions", githubCommand,
     githubOptions},
    {.name = "endpoints",
     .usage = "[add URL | remove URL | check]",
     .help = "the web addresses you keep and whether each is up",
     .handler = endpointsCommand,
     .changingVerbs = endpointsVerbs},
    {.name = "run",
     .usage = "NAME [-- COMMAND…]",
     .help = "run a shell command under zsh and keep its result",
     .handler = runCommand,
     .passesCommand = true,
     .titled = true},
    {"commands", "", "the stored shell commands and how each last run ended", commandsCommand},
    {.name = "documents",
     .usage = "list | show NAME",
     .help = "the shared documents of the maker's applications",
     .handler = documentsCommand,
     .options = documentsOptions,
     .watches = false},
    {.name = "timers",
     .usage = "[add SECONDS [TITLE] | ACTION ID [SECONDS]]",
     .help = "the shared timers; ACTION pause, resume, restart, remove, extend, shorten",
     .handler = timersCommand,
     .titled = true,
     .changingVerbs = timersVerbs},
    {.name = "stopwatches",
     .usage = "[start | toggle|lap|reset ID]",
     .help = "the shared stopwatches, their times and laps",
     .handler = stopwatchesCommand,
     .titled = true,
     .changingVerbs = stopwatchesVerbs},
    {.name = "countdowns",
     .usage = "[add DAY [TITLE] | remove ID]",
     .help = "the shared countdowns to days, in display order",
     .handler = countdownsCommand,
     .options = countdownsOptions,
     .titled = true,
     .changingVerbs = countdownsVerbs},
    {.name = "todos",
     .usage = "[new TITLE | add LIST TITLE | ACTION LIST [ITEM]]",
     .help = "the shared to-do lists by id; new starts one; ACTION done, open, remove, clear",
     .handler = todosCommand,
     .titled = true,
     .changingVerbs = todosVerbs},
    {.name = "camera",
     .usage = "[claim NAME | release NAME]",
     .help = "the camera claims; --watch holds a claim",
     .handler = cameraCommand,
     .titled = true,
     .changingVerbs = cameraVerbs},
    {.name = "awake",
     .usage = "[start [MINUTES] | stop]",
     .help = "the shared keep-awake session; --watch holds it through logind",
     .handler = awakeCommand,
     .options = awakeOptions,
     .changingVerbs = awakeVerbs},
    {.name = "pomodoro",
     .usage = "[start | skip | reset]",
     .help = "this program's pomodoro; start also pauses and resumes",
     .handler = pomodoroCommand,
     .changingVerbs = pomodoroVerbs},
    {"focus", "", "the week of focus of every application", focusCommand},
    {.name = "sky",
     .usage = "",
     .help = "the Sun and the Moon: rise, set, noon, where they are, the phase",
     .handler = skyCommand,
     .options = skyOptions,
     .watches = false},
    {.name = "almanac",
     .usage = "",
     .help = "the year, month, week and day so far, the clock and world cities",
     .handler = almanacCommand,
     .options = almanacOptions,
     .watches = false},
    {"stats", "", "this machine's CPU, memory, network and disk figures", statsCommand, statsOptions},
    {.name = "sensors",
     .usage = "",
     .help = "the temperatures and fans",
     .handler = sensorsCommand,
     .options = sensorsOptions,
     .watches = false},
    {"network", "", "whether the machine is online and over what, its Wi-Fi signal", networkCommand, networkOptions},
    {.name = "health",
     .usage = "",
     .help = "heat, memory pressure, swap and time since start",
     .handler = healthCommand,
     .watches = false},
    {.name = "about",
     .usage = "",
     .help = "which machine this is: model, chip and system version",
     .handler = aboutCommand,
     .options = aboutOptions,
     .watches = false},
    {.name = "backups",
     .usage = "",
     .help = "the backups: their situation, progress and latest",
     .handler = backupsCommand,
     .options = backupsOptions,
     .watches = false},
    {"storage", "", "the startup disk's space and how full it is", storageCommand},
    {.name = "drives",
     .usage = "[eject PATH]",
     .help = "the mounted external drives and their space; eject one",
     .handler = drivesCommand,
     .options = drivesOptions,
     .changingVerbs = drivesVerbs},
    {"topapps", "", "the applications using the most CPU or memory, over 1 s", topappsCommand, topappsOptions},
    {.name = "screentime",
     .usage = "[today|week]",
     .help = "screen time from the usage database: days, applications, hours",
     .handler = screentimeCommand,
     .options = screentimeOptions,
     .watches = false},
    {"battery", "", "the battery: charge, state and time left", batteryCommand, sysfsOptions},
    {"devices", "", "the batteries of the accessories, each piece's charge", devicesCommand, sysfsOptions},
    {"agenda", "", "the calendar's coming days: times, places and meeting links", agendaCommand, agendaOptions},
    {"month", "[YYYY-MM]", "a month of the calendar in weeks, a dot on days with events", monthCommand, monthOptions},
    {.name = "nowplaying",
     .usage = "[play|pause|next|previous|seek S]",
     .help = "what is playing, each source; a command to the selected one",
     .handler = nowplayingCommand,
     .options = nowplayingOptions,
     .changingVerbs = nowplayingVerbs},
    {.name = "lyrics",
     .usage = "TITLE ARTIST",
     .help = "a track's timed lines from the lyrics service",
     .handler = lyricsCommand,
     .options = lyricsOptions,
     .watches = false},
    {.name = "photos",
     .usage = "DIR",
     .help = "a folder's photos in name order, or a slideshow over them",
     .handler = photosCommand,
     .options = photosOptions,
     .watches = false},
    {"usage", "", "the AI coding tools' limits, resets and tokens, from the files in HOME", usageCommand},
    {.name = "help",
     .usage = "[SUBCOMMAND]",
     .help = "list the subcommands, or one subcommand's usage and options",
     .handler = helpCommand,
     .watches = false},
};

}  // namespace

std::span<const ToolCommand> toolCommands() { return commands; }

// Compares the whole name, case included: "timer" does not find "timers". The result points into
// the static table, so the caller must not free it and may keep it. Null means there is no such
// row.
const ToolCommand* findToolCommand(std::string_view name) {
    auto found = std::find_if(std::begin(commands), std::end(commands),
                              [&](const ToolCommand& command) { return command.name == name; });
    // The table is a plain array, so the iterator is already a pointer to the row and can be
    // returned as it is.
    return found == std::end(commands) ? nullptr : found;
}

namespace {

// The last column a line may fill: a line of exactly 80 bytes is still allowed.
constexpr std::size_t helpWidth = 80;

// Bytes, as the terminal's tools count them (mawk, wc -L in the C locale):
// a line that fits in bytes fits in columns.
void appendWrapped(std::string& text, std::string_view head, std::size_t indent, std::string_view words) {
    // Builds one line at a time and appends it to the text only when it is full or the words run
    // out. Callers pass a head shorter than the indent, or an empty one with indent 0, so the
    // first line's words and those of wrapped lines begin in the same column.
    std::string line = std::string(head);
    if (line.size() < indent)
        line.resize(indent, ' ');
    else if (!line.empty())
        line += ' ';
    // Where the words begin. A line no longer than this holds no word yet, which decides below
    // whether a separating space is due and whether wrapping makes sense.
    const std::size_t start = line.size();
    while (!words.empty()) {
        const auto space = words.find(' ');
        const auto word = words.substr(0, space);
        // The 1 is the space before the word: at 74 bytes a word of 5 still fits (74 + 1 + 5 = 80)
        // and one of 6 wraps. The first word of a line is never wrapped, so a word too long for
        // any line stands alone and runs past the width instead of leaving a blank line before it.
        if (line.size() > start && line.size() + 1 + word.size() > helpWidth) {
            text += line + "\n";
            line = std::string(indent, ' ');
        } else if (line.size() > start) {
            line += ' ';
        }
        line += word;
        // The last word has no space after it, and npos + 1 would wrap round to 0 and start the
        // same words again without end, so that case empties the view instead.
        words = space == std::string_view::npos ? std::string_view() : words.substr(space + 1);
    }
    // The last line is still pending when the loop ends, as a line is written out only when a
    // further word does not fit.
    text += line + "\n";
}

// Gives "--force" for a flag and "--days N" for an option with a value. The help measures its
// column with this same text, so the measured width is the printed one.
std::string optionHead(const ToolOption& option) {
    std::string head = "--" + std::string(option.name);
    if (option.kind != ToolOption::Kind::flag) head += " " + std::string(option.value);
    return head;
}

}  // namespace

// The separating space goes before each option but the first, so nothing trails. Without options
// the result is empty, and callers test for that first so as not to add a space of their own.
std::string toolOptionsUsage(const ToolCommand& command) {
    std::string text;
    for (const auto& option : command.options)
        text += (text.empty() ? "[" : " [") + optionHead(option) + "]";
    return text;
}

std::string toolHelp() {
    std::string text =
        "usage: pellucor [--json] [--watch] SUBCOMMAND [ARGUMENTS]\n"
        "  --json      the same as JSON, one object a line\n"
        "  --watch     print each new snapshot until interrupted (Ctrl-C)\n"
        "  -h, --help  this help; after a subcommand, that subcommand's own\n"
        "\n"
        "subcommands (pellucor help SUBCOMMAND for one's usage and options):\n";
    // The column must be known before the first line is written, so the names are gone through
    // twice. The longest is "stopwatches" with 11 bytes, which makes the indent 15: two spaces
    // before the name and at least two after it. "  git" is padded from 5 to 15, and 65 bytes are
    // left for the help.
    std::size_t width = 0;
    for (const auto& command : commands)
        width = std::max(width, command.name.size());
    for (const auto& command : commands)
        appendWrapped(text, "  " + std::string(command.name), width + 4, command.help);
    return text;
}

// Shows the usage line, the row's help as a sentence, then the options: the subcommand's own
// first, then the two that are listed for every subcommand.
std::string toolHelp(const ToolCommand& command) {
    std::string usage = "pellucor " + std::string(command.name);
    if (!command.usage.empty()) usage += " " + std::string(command.usage);
    if (!command.options.empty()) usage += " " + toolOptionsUsage(command);
    std::string text;
    // "usage:" is 6 bytes, padded to 7, so wrapped lines continue under "pellucor". Wrapping
    // breaks at any space, even between an option and its value inside the brackets.
    appendWrapped(text, "usage:", 7, usage);
    // The full stop is added here because the list of subcommands prints the same words without
    // one; a row's help must therefore not end in a full stop.
    appendWrapped(text, "", 0, std::string(command.help) + ".");
    text += "\noptions:\n";
    // Starts from the longer of the two common options, which are in no option table, so the
    // column fits them even when a subcommand has none of its own. For agenda, "--calendar-folder
    // DIR" raises it from 7 to 21, and the help begins after 25 bytes.
    std::size_t width = std::string_view("--watch").size();
    for (const auto& option : command.options)
        width = std::max(width, optionHead(option).size());
    for (const auto& option : command.options)
        appendWrapped(text, "  " + optionHead(option), width + 4, option.help);
    appendWrapped(text, "  --json", width + 4, "the same as JSON, one object a line");
    // Listed even where it is refused, so that the reader learns why it does not work with this
    // subcommand.
    appendWrapped(text, "  --watch", width + 4,
                  command.watches ? "print each new snapshot until interrupted (Ctrl-C)"
                                  : "refused: this subcommand prints once");
    return text;
}

// The usage here has no leading "pellucor", unlike the text form: drives gives "drives [eject
// PATH] [--force]". A null value marks a flag; the other kinds are not told apart, so a path and a
// plain value look alike but for their placeholder.
nlohmann::json toolCommandJson(const ToolCommand& command) {
    // Made an array from the start: a default JSON value is null, and a subcommand without options
    // would then show null in place of an empty list.
    auto options = nlohmann::json::array();
    for (const auto& option : command.options)
        options.push_back(
            {{"name", "--" + std::string(option.name)},
             {"value", option.kind == ToolOption::Kind::flag ? nlohmann::json(nullptr) : nlohmann::json(option.value)},
             {"help", option.help}});
    std::string usage = std::string(command.name);
    if (!command.usage.empty()) usage += " " + std::string(command.usage);
    if (!command.options.empty()) usage += " " + toolOptionsUsage(command);
    return {{"name", command.name},
            {"usage", usage},
            {"options", options},
            {"help", command.help},
            {"watches", command.watches}};
}

nlohmann::json toolTableJson() {
    auto list = nlohmann::json::array();
    for (const auto& command : commands)
        list.push_back(toolCommandJson(command));
    return {{"usage", "pellucor [--json] [--watch] SUBCOMMAND [ARGUMENTS]"}, {"subcommands", list}};
}

// A null command means the whole table, in both forms. The JSON branch leaves the text argument
// empty, since it is taken only when JSON was asked for.
void printToolHelp(ToolSession& session, const ToolCommand* command) {
    if (session.options.json)
        session.print(command ? toolCommandJson(*command) : toolTableJson(), "");
    else
        session.printText(command ? toolHelp(*command) : toolHelp());
}

int helpCommand(ToolSession& session, const ToolCommand::Arguments& arguments) {
    if (arguments.size() > 1) return session.fail("usage: pellucor help [SUBCOMMAND]", exitUsage);
    // Null stands both for no word given and for a word that names nothing. The next check
    // separates them by looking at the arguments; without it a misspelt name would print the
    // general help and exit with 0.
    const ToolCommand* command = arguments.empty() ? nullptr : findToolCommand(arguments[0]);
    if (!arguments.empty() && !command)
        return session.fail("unknown subcommand '" + arguments[0] + "'; see pellucor help", exitUsage);
    printToolHelp(session, command);
    return 0;
}

}  // namespace pellucor::kit
