// The simulated world around the window manager: the session, accessibility
// trust, displays and applications.

#include <algorithm>

#include "app/program/script/script_command.h"
#include "app/program/script/script_session.h"

namespace pellucor {

namespace {

using Arguments = ScriptCommand::Arguments;
using Outcome = ScriptCommand::Outcome;

// Each of these is a pair of commands, one for either answer.
template <bool locked>
Outcome screenLocked(ScriptSession& session, const Arguments&) {
    session.world().setScreenLocked(locked);
    return {};
}

template <bool asleep>
Outcome systemAsleep(ScriptSession& session, const Arguments&) {
    session.world().setSystemAsleep(asleep);
    session.world().setScreensAsleep(asleep);
    return {};
}

template <bool trusted>
Outcome accessibilityTrusted(ScriptSession& session, const Arguments&) {
    session.world().setTrusted(trusted);
    return {};
}

Outcome connect(ScriptSession& session, const Arguments& arguments) {
    const std::string name = joinedArguments(arguments);
    if (session.findDisplay(name)) return platform::fail("display '" + name + "' is connected already");
    auto& gone = session.disconnectedDisplays();
    const std::string lowered = asciiLowercased(name);
    auto found =
        std::find_if(gone.begin(), gone.end(), [&](const auto& d) { return asciiLowercased(d.name) == lowered; });
    if (found != gone.end()) {
        platform::DisplayConfig display = *found;
        gone.erase(found);
        session.world().connectDisplay(display);
        return {};
    }
    // A new display, right of the others, under an identifier none had.
    double right = 0;
    platform::DisplayID id = 1;
    for (const auto& d : session.world().displays()) {
        right = std::max(right, d.frame.maxX());
        id = std::max(id, d.id + 1);
    }
    for (const auto& d : gone)
        id = std::max(id, d.id + 1);
    session.world().connectDisplay(platform::DisplayConfig(id, name, {right, 0, 1920, 1080}, {right, 0, 1920, 1055}));
    return {};
}

Outcome disconnect(ScriptSession& session, const Arguments& arguments) {
    const std::string name = joinedArguments(arguments);
    const platform::DisplayConfig* display = session.findDisplay(name);
    if (!display) return platform::fail("no display named '" + name + "'");
    session.disconnectedDisplays().push_back(*display);
    session.world().disconnectDisplay(display->id);
    return {};
}

Outcome front(ScriptSession& session, const Arguments& arguments) {
    auto app = session.findApplication(joinedArguments(arguments));
    if (!app) return platform::fail("no application named '" + joinedArguments(arguments) + "'");
    session.world().activate(app->processIdentifier());
    return {};
}

Outcome quitApp(ScriptSession& session, const Arguments& arguments) {
    auto app = session.findApplication(joinedArguments(arguments));
    if (!app) return platform::fail("no application named '" + joinedArguments(arguments) + "'");
    session.world().terminate(app->processIdentifier());
    return {};
}

Outcome loginApproval(ScriptSession& session, const Arguments& arguments) {
    if (arguments[0] != "on" && arguments[0] != "off") return ScriptCommand::wrongUsage();
    session.world().requireLoginItemApproval(arguments[0] == "on");
    return {};
}

Outcome approveLogin(ScriptSession& session, const Arguments&) {
    if (!session.world().approveLoginItem()) return platform::fail("no login item waits for approval");
    return {};
}

const ScriptCommand commands[] = {
    {"lock", "", ArgumentCount::none, screenLocked<true>, "lock the screen"},
    {"unlock", "", ArgumentCount::none, screenLocked<false>, "unlock the screen"},
    {"sleep", "", ArgumentCount::none, systemAsleep<true>, "put the system and its displays to sleep"},
    {"wake", "", ArgumentCount::none, systemAsleep<false>, "wake the system and its displays"},
    {"grant", "", ArgumentCount::none, accessibilityTrusted<true>, "grant accessibility trust"},
    {"revoke", "", ArgumentCount::none, accessibilityTrusted<false>, "revoke accessibility trust"},
    {"connect", "DISPLAY", ArgumentCount::atLeast(1), connect, "connect a display again, or a new one of that name"},
    {"disconnect", "DISPLAY", ArgumentCount::atLeast(1), disconnect, "disconnect a display"},
    {"front", "APP", ArgumentCount::atLeast(1), front, "bring an application to the front"},
    {"quit-app", "APP", ArgumentCount::atLeast(1), quitApp, "quit an application"},
    {"login-approval", "on|off", ArgumentCount::exactly(1), loginApproval,
     "make a new login item wait for approval in System Settings"},
    {"approve-login", "", ArgumentCount::none, approveLogin, "approve the waiting login item in System Settings"},
};

}  // namespace

std::span<const ScriptCommand> worldCommands() { return commands; }

}  // namespace pellucor
