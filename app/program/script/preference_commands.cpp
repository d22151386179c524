// The settings the engine reacts to, changed as the settings window would:
// through the preferences' setters (the controller carries them on).

#include <cmath>
#include <cstdlib>

#include "app/core/mosaq_controller.h"
#include "app/core/mosaq_preferences.h"
#include "app/program/script/script_command.h"
#include "app/program/script/script_session.h"
#include "layout/snap_settings.h"

namespace pellucor {

namespace {

using Arguments = ScriptCommand::Arguments;
using Outcome = ScriptCommand::Outcome;

// Nothing means neither word was given, which callers must tell apart from off. Case does not
// matter: "ON" counts as on.
std::optional<bool> onOff(const std::string& word) {
    const std::string lowered = asciiLowercased(word);
    if (lowered == "on") return true;
    if (lowered == "off") return false;
    return std::nullopt;
}

Outcome setGap(ScriptSession& session, const Arguments& arguments) {
    const std::string& value = arguments[0];
    char* end = nullptr;
    const double points = std::strtod(value.c_str(), &end);
    const auto range = SnapSettings::gapRange;
    // strtod reports no error for an empty string, and `end` then points at the terminator, so
    // emptiness needs its own test. Trailing text such as "12px" leaves `end` on the "p", and
    // "nan" or "inf" parse but are not finite.
    if (value.empty() || *end != '\0' || !std::isfinite(points) || points < range.lowerBound ||
        points > range.upperBound)
        return platform::fail("a gap is 0 to 24 points, not '" + value + "'");
    session.controller().preferences().setGap(points);
    return {};
}

Outcome setAnimates(ScriptSession& session, const Arguments& arguments) {
    const std::string& value = arguments[0];
    auto on = onOff(value);
    if (!on) return platform::fail("animates is on or off, not '" + value + "'");
    session.controller().preferences().setAnimates(*on);
    return {};
}

Outcome setRepeat(ScriptSession& session, const Arguments& arguments) {
    const std::string& value = arguments[0];
    auto mode = RepeatMode::fromRawValue(value);
    // Goes by the raw value as typed, without the lowercasing that onOff does. The message lists
    // the modes from allCases, so a new mode shows up in it without a change here.
    if (!mode) {
        std::string modes;
        for (RepeatMode m : RepeatMode::allCases())
            modes += (modes.empty() ? "" : ", ") + std::string(m.rawValue());
        return platform::fail("unknown repeat mode '" + value + "': " + modes);
    }
    session.controller().preferences().setRepeatMode(*mode);
    return {};
}

constexpr ScriptSubcommand settings[] = {
    {"gap", "N", ArgumentCount::exactly(1), setGap},
    {"animates", "on|off", ArgumentCount::exactly(1), setAnimates},
    {"repeat", "MODE", ArgumentCount::exactly(1), setRepeat},
};

// An application by name, with the bundle identifier the settings keep.
std::optional<std::string> bundleOf(ScriptSession& session, const std::string& name, std::string& error) {
    // `error` is written only when the result is empty. The two failures have separate messages,
    // since an application can be found and still have no identifier to store.
    auto app = session.findApplication(name);
    if (!app) {
        error = "no application named '" + name + "'";
        return std::nullopt;
    }
    if (!app->bundleIdentifier()) {
        error = "'" + name + "' has no bundle identifier";
        return std::nullopt;
    }
    return app->bundleIdentifier();
}

// The arguments are joined into one name, so an application whose name has spaces needs no
// quoting.
Outcome ignore(ScriptSession& session, const Arguments& arguments) {
    std::string error;
    auto bundle = bundleOf(session, joinedArguments(arguments), error);
    if (!bundle) return platform::fail(error);
    // The setter can refuse an identifier, and its false must be passed on, or the script would
    // carry on as if the application were ignored.
    if (!session.controller().preferences().setIgnored(*bundle, true))
        return platform::fail("cannot ignore '" + *bundle + "'");
    return {};
}

Outcome todo(ScriptSession& session, const Arguments& arguments) {
    auto on = onOff(arguments[0]);
    if (!on) return platform::fail("usage: todo on|off [APP]");
    MosaqPreferences& preferences = session.controller().preferences();
    if (arguments.size() > 1) {
        std::string error;
        auto bundle = bundleOf(session, joinedArguments(arguments, 1), error);
        if (!bundle) return platform::fail(error);
        if (!preferences.setTodoApp(bundle)) return platform::fail("cannot choose '" + *bundle + "'");
    }
    preferences.setTodoOn(*on);
    return {};
}

const ScriptCommand commands[] = {
    ScriptCommand::withSubcommands("set", settings, "change a setting the engine follows", "setting"),
    {"ignore", "APP", ArgumentCount::atLeast(1), ignore, "leave an application's windows alone"},
    {"todo", "on|off [APP]", ArgumentCount::atLeast(1), todo, "turn Todo mode on or off, for an application"},
};

}  // namespace

std::span<const ScriptCommand> preferenceCommands() { return commands; }

}  // namespace pellucor
