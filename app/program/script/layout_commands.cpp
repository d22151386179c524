// Saved layouts, made from what the script names rather than captured.

#include "app/core/mosaq_controller.h"
#include "app/core/mosaq_preferences.h"
#include "app/program/script/script_command.h"
#include "app/program/script/script_session.h"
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
    controller.layoutsChanged();
    return {};
}

const ScriptCommand commands[] = {
    {"layout", "NAME on DISPLAY [restores]", ArgumentCount::between(3, 4), layout,
     "save the front application's window as a layout; restores brings it back on connect"},
};

}  // namespace

std::span<const ScriptCommand> layoutCommands() { return commands; }

}  // namespace pellucor
