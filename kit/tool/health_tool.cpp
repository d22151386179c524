// `pellucor health`, `pellucor about` and `pellucor backups`: the Mac's
// health at a glance, which Mac it is, and its backups, each read once as
// its reader reads it. About and backups take the paths of their tools
// (and the backup preferences) for trying them on other machines' output;
// about's --root reads a Linux machine's facts below another folder.

#include <map>

#include "kit/system/health/mac_about.h"
#include "kit/system/health/mac_health.h"
#include "kit/system/health/time_machine_probe.h"
#include "kit/tool/outside_field.h"
#include "kit/tool/tool_command.h"
#include "kit/tool/tool_session.h"
#include "platform/calendar/calendar.h"
#include "platform/foundation/clock.h"

namespace pellucor::kit {

namespace {

// Indexed by the encoded level, so the order has to follow the numbers of `MacHealthLevel`: 0 is
// "calm", 2 is "high".
constexpr const char* healthLevelNames[] = {"calm", "raised", "high"};
// Indexed by the number of the situation, as is `situationWords`. A new situation needs an entry
// in both, at the same place: index 1 gives "backedUp" for the JSON and "backed up" for the text.
constexpr const char* situationNames[] = {"running", "backedUp", "notSetUp", "noBackupsYet", "needsAccess"};
// The same in words, for the text.
constexpr const char* situationWords[] = {"backing up", "backed up", "not set up", "no backups yet",
                                          "the backup settings cannot be read"};

const char* levelName(MacHealthLevel level) { return healthLevelNames[encoded(level)]; }

// The options' values over `paths`' defaults; false when a word was given.
bool readPaths(const ToolSession& session, const ToolCommand::Arguments& arguments,
               std::map<std::string, std::string>& paths) {
    // The options come without their dashes, while the callers' defaults are keyed with them: a
    // given "profiler" replaces the value at "--profiler". An option left out keeps its default.
    for (const auto& [option, value] : session.options.given)
        paths["--" + option] = value;
    return arguments.empty();
}

}  // namespace

// Takes one reading and builds both the JSON and the text from it, so the two agree.
int healthCommand(ToolSession& session, const ToolCommand::Arguments& arguments) {
    if (!arguments.empty()) return session.fail("usage: pellucor health", exitUsage);
    const auto reading = MacHealthProbe().read();
    // Swap is judged against the memory total, and that level goes into the overall status beside
    // heat and pressure.
    const auto swap = MacHealthText::swapLevel(reading.swapUsed, reading.memoryTotal);
    const auto status = MacHealthText::status(reading.heat, reading.pressure, swap);
    const auto calendar = platform::Calendar::current();
    const std::string locale = calendar.locale();

    // The level is a number here and a word in the text: 1 in the JSON goes with "raised" in the
    // line.
    nlohmann::json json{{"status", status.text},
                        {"level", encoded(status.level)},
                        {"heat", title(reading.heat)},
                        {"pressure", MacHealthText::pressureTitle(reading.pressure)},
                        {"memoryTotal", reading.memoryTotal},
                        {"swapUsed", reading.swapUsed}};
    std::string text =
        status.text + " (" + levelName(status.level) + ")\nheat: " + title(reading.heat) + "\nmemory: " +
        (reading.memoryUsed ? MacHealthText::memory(*reading.memoryUsed, reading.memoryTotal, locale) : "unknown") +
        ", pressure " + MacHealthText::pressureTitle(reading.pressure) +
        "\nswap: " + MacHealthText::bytes(reading.swapUsed, locale) + "\n";
    // Unknown memory use leaves the key out of the JSON, where the text says "unknown".
    if (reading.memoryUsed) json["memoryUsed"] = *reading.memoryUsed;
    if (reading.bootTime) {
        // Taken once, so that the time up and the date it started are worked out from the same
        // moment.
        const auto now = platform::Date::now();
        json["bootTime"] = reading.bootTime->unixTime();
        text += "up " + MacHealthText::uptime(now - *reading.bootTime, locale) + ", since " +
                MacHealthText::since(*reading.bootTime, now, calendar) + "\n";
    }
    session.print(json, text);
    return 0;
}

int aboutCommand(ToolSession& session, const ToolCommand::Arguments& arguments) {
    std::map<std::string, std::string> paths{{"--profiler", MacAbout::reportTool}, {"--root", "/"}};
    if (!readPaths(session, arguments, paths))
        return session.fail("usage: pellucor about [--profiler PATH] [--root DIR]", exitUsage);
    // Both keys are sure to be there, as the defaults put them in the map and options can only
    // replace their values.
    const auto about = MacAbout::read(paths["--profiler"], paths["--root"]);
    nlohmann::json json{{"model", about.model}, {"system", about.system}, {"symbol", about.symbol()}};
    if (about.chip) json["chip"] = *about.chip;
    // Printed before the fallback test, so a run that ends in failure still shows the model and
    // system it fell back to.
    session.print(json, about.model + (about.chip ? ", " + *about.chip : "") + "\n" + about.system + "\n");
    if (about.isFallback())
        return session.fail("the model and the system could not be read under " + outsideField(paths["--root"]),
                            exitFailure);
    return 0;
}

// Prints the situation in any case, then adds the disk, the running backup and the last backup,
// each only if the reading has it.
int backupsCommand(ToolSession& session, const ToolCommand::Arguments& arguments) {
    std::map<std::string, std::string> paths{{"--tmutil", TimeMachineProbe::tool},
                                             {"--preferences", TimeMachineProbe::preferencesPath}};
    if (!readPaths(session, arguments, paths))
        return session.fail("usage: pellucor backups [--tmutil PATH] [--preferences FILE]", exitUsage);
    const auto reading = TimeMachineProbe::read({paths["--tmutil"], paths["--preferences"]});
    const auto calendar = platform::Calendar::current();
    const std::string locale = calendar.locale();
    const auto situation = situationNames[static_cast<int>(reading.situation())];

    nlohmann::json json{{"situation", situation}, {"canReadPreferences", reading.canReadPreferences}};
    std::string text = std::string("situation: ") + situationWords[static_cast<int>(reading.situation())] + "\n";
    if (const auto disk = reading.diskName()) {
        json["disk"] = *disk;
        text += "disk: " + *disk + "\n";
    }
    // A status can be there while no backup runs; its phase and progress are then left out of both
    // outputs.
    if (reading.status && reading.status->running) {
        const auto& status = *reading.status;
        text += TimeMachineParse::phaseTitle(status.phase);
        // Progress is a fraction, and the cast cuts off rather than rounds: 0.428 prints as 42%,
        // so 100% appears only at 1. The JSON gets the fraction itself.
        if (status.progress) text += " " + std::to_string(static_cast<int>(*status.progress * 100)) + "%";
        // Needs both figures, as the phrase sets one against the other; with either missing it is
        // left out.
        if (status.bytesCopied && status.bytesTotal)
            text += ", " + TimeMachineText::copied(*status.bytesCopied, *status.bytesTotal, locale);
        if (status.timeRemaining) text += ", " + TimeMachineText::remaining(*status.timeRemaining, locale);
        text += "\n";
        json["phase"] = TimeMachineParse::phaseTitle(status.phase);
        if (status.progress) json["progress"] = *status.progress;
    }
    // Independent of a running backup, so both can appear. The JSON gives Unix time, the text a
    // date worded by the current calendar.
    if (reading.lastBackup) {
        json["lastBackup"] = reading.lastBackup->unixTime();
        text += "last backup: " + TimeMachineText::when(*reading.lastBackup, calendar) + "\n";
    }
    session.print(json, text);
    return 0;
}

}  // namespace pellucor::kit
