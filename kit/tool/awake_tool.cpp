// `pellucor awake [start [MINUTES] [--system] | stop]`: the keep-awake
// session the maker's applications share. With --watch this process also
// holds the power assertion the session asks for (an inhibitor lock of the
// login manager, and says so where none is granted), follows other
// processes' changes and the system clock, and ends timed sessions on time.

#include "kit/timers/keep_awake.h"
#include "kit/tool/document_tool.h"
#include "kit/tool/tool_command.h"
#include "kit/tool/tool_session.h"
#include "platform/foundation/system_clock_watch.h"

#include <charconv>

namespace pellucor::kit {

namespace {

using platform::Date;

constexpr const char* awakeUsage = "usage: pellucor awake [start [MINUTES] [--system] | stop]";

// Builds the JSON and the sentence side by side, so a new state needs both. A null hold means this
// process holds nothing itself, and "holding" is then left out rather than written as false.
void print(ToolSession& session, const std::optional<SharedKeepAwake::Session>& awake, const KeepAwakeHold* hold) {
    nlohmann::json json = nlohmann::json::object();
    std::string text = "not keeping awake\n";
    if (awake) {
        const std::string mode(awake->mode.rawValue());
        json["mode"] = mode;
        text = "keeping the " + std::string(awake->mode == SharedKeepAwake::Mode::display ? "display" : "system") +
               " awake";
        if (awake->until) {
            const auto until = awake->until->iso8601();
            // A stored end past what a calendar writes reads as such.
            json["until"] = until.empty() ? nlohmann::json(nullptr) : nlohmann::json(until);
            // The flag tells a null "until" apart from a session without an end, which has no
            // "until" key at all.
            if (until.empty()) json["untilBeyondCalendar"] = true;
            text += until.empty() ? " until a time beyond any calendar" : " until " + until;
        }
        text += "\n";
    }
    if (hold) {
        json["holding"] = hold->isHolding();
        // Not holding is a refusal only while a session is on; with none there is nothing to hold,
        // so no reason is printed.
        if (awake && !hold->isHolding()) {
            const auto refusal = hold->refusal();
            json["holdRefused"] = refusal;
            text += "the system is not kept awake: " + refusal + "\n";
        }
    }
    session.print({{"session", json}}, text);
}

// Takes a whole positive number and nothing around it: "90" gives 90, while "0", "-5", "1.5",
// "90m" and a number too large for 64 bits give nothing.
std::optional<std::int64_t> minutesFrom(const std::string& text) {
    std::int64_t minutes = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), minutes);
    if (error != std::errc() || end != text.data() + text.size() || minutes <= 0) return std::nullopt;
    return minutes;
}

}  // namespace

int awakeCommand(ToolSession& session, const ToolCommand::Arguments& given) {
    const ToolCommand::Arguments& arguments = given;
    const bool system = session.options.has("system");
    auto share = KeepAwakeShare::make();
    tellSetAside(session, share->document());
    if (!arguments.empty()) {
        if (arguments[0] == "start" && arguments.size() <= 2) {
            std::optional<std::int64_t> minutes;
            // Assigns and tests at once. With "start" alone the test is skipped and minutes stays
            // empty, which asks for a session without a given length.
            if (arguments.size() == 2 && !(minutes = minutesFrom(arguments[1])))
                return session.fail("\"" + arguments[1] + "\" is not a number of minutes", exitUsage);
            const auto started =
                share->start(minutes, system ? SharedKeepAwake::Mode::system : SharedKeepAwake::Mode::display);
            if (!started)
                return session.fail("\"" + arguments[1] + "\" minutes is longer than any clock runs", exitUsage);
            if (auto failed = refusedToolChange(session, *started)) return *failed;
        } else if (arguments[0] == "stop" && arguments.size() == 1) {
            if (auto failed = refusedToolChange(session, share->stop())) return *failed;
        } else {
            return session.fail(awakeUsage, exitUsage);
        }
    }
    // Comes after any change and before the first print, so a document that cannot be read ends
    // the command instead of being shown as no session.
    if (auto failed = unreadableToolDocument(session, share->document())) return *failed;
    if (!session.options.watch) {
        print(session, share->session().value(), nullptr);
        return 0;
    }
    auto clockWatch = platform::SystemClockWatch::start();
    KeepAwakeHold hold("pellucor awake");
    auto follow = [&](const std::optional<SharedKeepAwake::Session>& awake) {
        // The hold is set before printing, because print reads isHolding and refusal from it. No
        // session passes an empty mode.
        hold.hold(awake ? std::optional(awake->mode) : std::nullopt);
        print(session, awake, &hold);
    };
    // The present session is followed once by hand, before onChange takes over for later changes.
    follow(share->session().value());
    share->onChange = follow;
    session.watch();
    // The callback refers to hold and session by reference, so it is taken off before the hold is
    // released and these locals go away.
    share->onChange = nullptr;
    hold.release();
    return 0;
}

}  // namespace pellucor::kit
