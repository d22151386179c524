// Saved layouts: made from what the script names, or captured from the
// windows on a display and brought back.

#include "app/core/mosaq_controller.h"
#include "app/core/mosaq_preferences.h"
#include "app/program/script/script_command.h"
#include "app/program/script/script_session.h"
#include "platform/desktop/screen.h"
#include "platform/foundation/uuid.h"

namespace pellucor {

namespace {

using Arguments = ScriptCommand::Arguments;
using Outcome = ScriptCommand::Outcome;

// The front application's window filling the display's visible frame.
Outcome layout(ScriptSession& session, const Arguments& arguments) {
    const bool restores = arguments.size() == 4;
    if (asciiLowercased(arguments[1]) != "on" || (restores && asciiLowercased(arguments[3]) != "restores"))
        return ScriptCommand::wrongUsage();
    const platform::DisplayConfig* display = session.findDisplay(arguments[2]);
    if (!display) return platform::fail("no display named '" + arguments[2] + "'");

    MosaqController& controller = session.controller();
    SavedLayout layout;
    layout.id = platform::UUID::random().uuidString();
    layout.name = arguments[0];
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
    const std::string& name = arguments[0];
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
    const auto saved = layoutNamed(controller.preferences(), name);
    if (saved && restores) controller.preferences().setRestoresOnConnect(saved->id, true);
    const std::size_t windows = saved ? saved->windows.size() : 0;
    session.print("layout " + name + ": " + std::to_string(windows) + (windows == 1 ? " window on " : " windows on ") +
                  (saved ? saved->display.name : std::string("?")));
    return {};
}

Outcome restoreLayout(ScriptSession& session, const Arguments& arguments) {
    MosaqController& controller = session.controller();
    const auto layout = layoutNamed(controller.preferences(), arguments[0]);
    if (!layout) return platform::fail("no layout named '" + arguments[0] + "'");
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
