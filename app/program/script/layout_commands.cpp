// Saved layouts: made from what the script names, or captured from the
// windows on a display and brought back.

#include "app/core/mosaq_controller.h"
#include "app/core/mosaq_preferences.h"
#include "app/program/script/script_command.h"
#include "app/program/script/script_session.h"
#include "layout/unicode_text.h"
#include "platform/desktop/screen.h"
#include "platform/foundation/uuid.h"

namespace pellucor {

namespace {

using Arguments = ScriptCommand::Arguments;
using Outcome = ScriptCommand::Outcome;

// A layout's name as each command here reads it: trimmed, as the settings
// window stores it, and bounded as a display's or an application's name is.
constexpr std::size_t longestLayoutName = 255;

platform::Result<std::string, std::string> layoutName(const std::string& argument) {
    std::string name = trimmedWhitespaceAndNewlines(argument);
    if (showsNothing(name)) return platform::fail("a layout's name shows nothing");
    if (name.size() > longestLayoutName) return platform::fail("a layout's name has 1 to 255 bytes");
    return name;
}

// The front application's window filling the display's visible frame.
Outcome layout(ScriptSession& session, const Arguments& arguments) {
    const bool restores = arguments.size() == 4;
    if (asciiLowercased(arguments[1]) != "on" || (restores && asciiLowercased(arguments[3]) != "restores"))
        return ScriptCommand::wrongUsage();
    const auto name = layoutName(arguments[0]);
    if (!name) return platform::fail(name.error());
    const platform::DisplayConfig* display = session.findDisplay(arguments[2]);
    if (!display) return platform::fail("no display named '" + arguments[2] + "'");

    MosaqController& controller = session.controller();
    SavedLayout layout;
    layout.id = platform::UUID::random().uuidString();
    layout.name = *name;
    layout.display =
        LayoutDisplay{*platform::displayUUIDString(display->id), display->name, display->frame, display->visibleFrame};
    if (auto front = controller.currentState().frontApp)
        layout.windows.push_back(LayoutWindow{front->bundleID, front->name, std::nullopt, display->visibleFrame, 0});
    layout.savedAt = platform::Date::now().timeIntervalSinceReferenceDate();

    MosaqPreferences& preferences = controller.preferences();
    // The layout of that name is replaced, so a script can run again; the
    // old one goes only once the new one is stored.
    std::vector<std::string> same;
    for (const auto& existing : preferences.layouts())
        if (existing.name == layout.name) same.push_back(existing.id);
    if (!preferences.addLayout(layout)) return platform::fail("could not store the layout '" + layout.name + "'");
    for (const auto& id : same)
        preferences.deleteLayout(id);
    if (restores) preferences.setRestoresOnConnect(layout.id, true);
    return {};
}

std::optional<SavedLayout> layoutNamed(const MosaqPreferences& preferences, const std::string& name) {
    for (const auto& layout : preferences.layouts())
        if (layout.name == name) return layout;
    return std::nullopt;
}

// Captures the windows of the display (else of the front window's screen);
// a layout of that name is saved again, on its own display unless another
// is named.
Outcome saveLayout(ScriptSession& session, const Arguments& arguments) {
    const auto read = layoutName(arguments[0]);
    if (!read) return platform::fail(read.error());
    const std::string& name = *read;
    const bool restores = arguments.size() == 3;
    if (restores && asciiLowercased(arguments[2]) != "restores") return ScriptCommand::wrongUsage();
    std::optional<std::string> displayUUID;
    if (arguments.size() >= 2) {
        const platform::DisplayConfig* display = session.findDisplay(arguments[1]);
        if (!display) return platform::fail("no display named '" + arguments[1] + "'");
        displayUUID = platform::displayUUIDString(display->id);
    }
    MosaqController& controller = session.controller();
    const auto existing = layoutNamed(controller.preferences(), name);
    bool done = false;
    bool stored = false;
    if (existing && (!displayUUID || *displayUUID == existing->display.id)) {
        controller.recaptureLayout(existing->id, [&](bool ok) {
            stored = ok;
            done = true;
        });
    } else {
        controller.saveNewLayout(name, displayUUID, [&](std::optional<SavedLayout> layout) {
            stored = layout.has_value();
            done = true;
        });
    }
    // Scans answer on the applications' connection threads.
    if (!session.awaitEngine([&] { return done; })) return platform::fail("the capture did not finish");
    if (!stored) return platform::fail("nothing to save as '" + name + "'");
    // Saved anew on another display: the new one takes the old one's name.
    if (existing && displayUUID && *displayUUID != existing->display.id) {
        controller.preferences().deleteLayout(existing->id);
    }
    // Stored under the name read, as the settings window stores a name.
    const auto saved = layoutNamed(controller.preferences(), name);
    if (!saved) return platform::fail("the layout '" + name + "' was not stored");
    if (restores) controller.preferences().setRestoresOnConnect(saved->id, true);
    const std::size_t windows = saved->windows.size();
    session.print("layout " + saved->name + ": " + std::to_string(windows) +
                  (windows == 1 ? " window on " : " windows on ") + saved->display.name);
    return {};
}

Outcome restoreLayout(ScriptSession& session, const Arguments& arguments) {
    const auto name = layoutName(arguments[0]);
    if (!name) return platform::fail(name.error());
    MosaqController& controller = session.controller();
    const auto layout = layoutNamed(controller.preferences(), *name);
    if (!layout) return platform::fail("no layout named '" + *name + "'");
    controller.engine().restoreLayout(*layout, std::nullopt, "asked");
    // The windows move once every application has answered.
    session.settleEngine();
    return {};
}

constexpr ScriptSubcommand saveActions[] = {
    {"layout", "NAME [DISPLAY [restores]]", ArgumentCount::between(1, 3), saveLayout},
};

constexpr ScriptSubcommand restoreActions[] = {
    {"layout", "NAME", ArgumentCount::exactly(1), restoreLayout},
};

const ScriptCommand commands[] = {
    {"layout", "NAME on DISPLAY [restores]", ArgumentCount::between(3, 4), layout,
     "save the front application's window as a layout; restores brings it back on connect"},
    ScriptCommand::withSubcommands("save", saveActions,
                                   "save the windows of a display (else the front window's) as a layout, or save it "
                                   "again; restores brings it back on connect"),
    ScriptCommand::withSubcommands("restore", restoreActions,
                                   "bring the windows of a saved layout back where they were"),
};

}  // namespace

std::span<const ScriptCommand> layoutCommands() { return commands; }

}  // namespace pellucor
