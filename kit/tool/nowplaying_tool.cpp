// `pellucor nowplaying [play|pause|next|previous|seek S]`: what the Mac is
// playing as the now-playing monitor publishes it, and a command to the
// selected source. The helper's programs can be given, for a bridge or a
// script runner of another place.

#include <algorithm>
#include <charconv>
#include <cmath>

#include <utility>

#include "kit/media/nowplaying/now_playing_monitor.h"
#include "kit/tool/tool_command.h"
#include "kit/tool/tool_session.h"

namespace pellucor::kit {

namespace {

using Json = nlohmann::json;

constexpr const char* nowplayingUsage =
    "usage: pellucor nowplaying [play|pause|next|previous|seek S] [--bridge LIBRARY] [--perl PATH] "
    "[--script-runner PATH] [--wait S]";

// Rounds down and holds at zero, so a negative position shows 0:00. Minutes are not folded into
// hours: 75.9 gives 1:15 and 3725 gives 62:05.
std::string clock(double seconds) {
    // Within what a long long holds, whatever a helper reported.
    const auto whole = static_cast<long long>(std::clamp(std::floor(seconds), 0.0, 1e15));
    const std::string s = std::to_string(whole % 60);
    return std::to_string(whole / 60) + ":" + (s.size() < 2 ? "0" : "") + s;
}

// Takes the text only if all of it is one finite number: "1.5s", "inf" and the empty text give
// nothing, and so does "+5", since `from_chars` takes no plus sign. A negative number passes, so a
// caller with a lower bound tests it itself.
std::optional<double> finiteNumber(const std::string& text) {
    double value = 0;
    const auto parsed = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || parsed.ec != std::errc() || parsed.ptr != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

void print(ToolSession& session, NowPlayingMonitor& monitor) {
    Json list = Json::array();
    std::string text;
    // One instant for all the sources, so their positions are worked out for the same moment.
    const auto now = platform::Date::now();
    const auto selected = monitor.current();
    for (const auto& source : *monitor.sources) {
        // A source may have no known position or duration. The JSON then has null for it, and the
        // text shows the times only when both are there.
        const auto position = source.position(now);
        const bool isSelected = selected && selected->id() == source.id();
        list.push_back({{"id", source.id()},
                        {"title", source.title},
                        {"subtitle", source.subtitle()},
                        {"playing", source.isPlaying},
                        {"position", position ? Json(*position) : Json(nullptr)},
                        {"duration", source.duration ? Json(*source.duration) : Json(nullptr)},
                        {"selected", isSelected},
                        {"backward", source.backwardSymbol()},
                        {"forward", source.forwardSymbol()}});
        text += std::string(isSelected ? "* " : "  ") + (source.isPlaying ? "playing " : "paused  ") + source.title;
        if (const auto subtitle = source.subtitle(); !subtitle.empty()) text += " — " + subtitle;
        if (position && source.duration) text += " (" + clock(*position) + " of " + clock(*source.duration) + ")";
        text += "\n";
    }
    session.print({{"sources", list}}, list.empty() ? "nothing playing\n" : text);
}

}  // namespace

// Options and arguments are read in full before the monitor is made, so a usage error starts no
// helper. Then come the wait for a first source, the command if one was given, and the print,
// which therefore shows the sources after the command.
int nowplayingCommand(ToolSession& session, const ToolCommand::Arguments& arguments) {
    NowPlayingMonitor::Dependencies dependencies;
    std::optional<std::string> command;
    std::optional<double> target;
    double wait = 2;
    // Each option replaces one setting of the helper; those not given keep the defaults of
    // `Dependencies`.
    if (const auto given = session.options.value("bridge")) dependencies.helper.bridgeLibrary = *given;
    if (const auto given = session.options.value("perl")) dependencies.helper.perl = *given;
    if (const auto given = session.options.value("script-runner")) dependencies.helper.scriptRunner = *given;
    if (const auto given = session.options.value("wait")) {
        auto seconds = finiteNumber(*given);
        if (!seconds || *seconds < 0 || *seconds > 60) return session.fail(nowplayingUsage, exitUsage);
        wait = *seconds;
    }
    // Takes one command at most: once `command` is set, any further word reaches the last branch
    // and is a usage error. So does "seek" as the last word, as it has no value to take.
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        if (!command && (argument == "play" || argument == "pause" || argument == "next" || argument == "previous")) {
            command = argument;
        } else if (!command && argument == "seek" && hasValue) {
            command = argument;
            // The increment consumes the number, so the loop does not meet it again as a word of
            // its own.
            target = finiteNumber(arguments[++i]);
            if (!target) return session.fail(nowplayingUsage, exitUsage);
        } else {
            return session.fail(nowplayingUsage, exitUsage);
        }
    }
    auto monitor = NowPlayingMonitor::make(dependencies);
    monitor->setWantsMusic([] { return true; });
    // The first report, or nothing within the wait.
    session.runUntil([&] { return !monitor->sources->empty(); }, wait);

    if (command) {
        // There may be no current source. Play and pause go on without one; the other commands
        // fail here, which is why the seek branch below can use `source` without a test.
        auto source = monitor->current();
        if (!source && *command != "play" && *command != "pause")
            return session.fail("nothing playing to send " + *command + " to", exitFailure);
        if (*command == "next") {
            monitor->next();
        } else if (*command == "previous") {
            monitor->previous();
        } else if (*command == "seek") {
            if (!source->canSeek()) return session.fail("\"" + source->title + "\" cannot seek", exitFailure);
            monitor->seek(std::nullopt, *target);
        } else if (!source || (*command == "play") != source->isPlaying) {
            // This call toggles, so it is made only when the state differs from the one asked for:
            // "play" to a source already playing would pause it. With no source there is no state
            // to compare, and the toggle is sent.
            monitor->togglePlayPause();
        }
        // Lines to the bridge are written at once; scripts take a moment.
        session.runUntil([] { return false; }, 0.5);
    }
    print(session, *monitor);
    // A stopped helper is killed after a grace if it must be; none outlives us.
    const auto stop = [&] {
        monitor->stopStream();
        // The wait is one longer than the grace, leaving time for a helper killed at its end to be
        // gone. The stream is stopped first, as otherwise there would be no ending to wait for.
        MediaHelperProcess::waitUntilAllEnded(MediaHelperProcess::terminationGrace + 1);
    };
    if (!session.options.watch) {
        stop();
        return 0;
    }
    // The subscription hears the sources now at once, printed already.
    bool first = true;
    // What the subscription hands over is not used; `print` reads the sources and the selection
    // from the monitor itself.
    auto subscription = monitor->sources.subscribe([&](const auto&) {
        if (!std::exchange(first, false)) print(session, *monitor);
    });
    session.watch();
    stop();
    return 0;
}

}  // namespace pellucor::kit
