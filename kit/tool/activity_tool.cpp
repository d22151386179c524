// `pellucor activity`: the kit's pauses, from the simulated desktop's session.

#include "kit/dev/activity/pellucor_activity.h"
#include "kit/tool/tool_command.h"
#include "kit/tool/tool_session.h"
#include "platform/desktop/desktop_notifications.h"
#include "platform/desktop/session_broadcast.h"
#include "platform/foundation/run_loop.h"

namespace pellucor::kit {

namespace {

void print(ToolSession& session, const PellucorActivity& activity) {
    nlohmann::json pauses = nlohmann::json::array();
    std::string text;
    for (auto pause : activity.pauses()) {
        pauses.push_back(std::string(PellucorActivity::name(pause)));
        text += (text.empty() ? "" : ", ") + std::string(PellucorActivity::name(pause));
    }
    session.print({{"active", activity.isActive()}, {"pauses", pauses}},
                  activity.isActive() ? "active\n" : "paused: " + text + "\n");
}

}  // namespace

int activityCommand(ToolSession& session, const ToolCommand::Arguments& arguments) {
    if (!arguments.empty()) return session.fail("usage: pellucor activity", exitUsage);
    // The simulated session follows what other programs' desktops (mosaq)
    // broadcast; the screen lock reaches the activity directly.
    auto follower = platform::SessionBroadcast::follow(platform::distributedNotificationCenter());
    PellucorActivity& activity = PellucorActivity::shared();
    // What the session's notifications already said.
    session.runUntil([] { return false; }, 0.05);
    print(session, activity);
    if (!session.options.watch) return 0;
    // After every notification the activity hears (it observed first, so it
    // has taken it in): changes among reasons while paused run no handler.
    auto shown = activity.pauses();
    auto printIfChanged = [&] {
        if (activity.pauses() == shown) return;
        shown = activity.pauses();
        print(session, activity);
    };
    auto& workspace = platform::NotificationCenter::workspaceCenter();
    auto& bus = platform::distributedNotificationCenter();
    auto workspaceToken = workspace.addObserver("", nullptr, [&](const auto&) { printIfChanged(); });
    auto busToken = bus.addObserver("", std::nullopt, [&](const auto&) { printIfChanged(); });
    session.watch();
    workspace.removeObserver(workspaceToken);
    bus.removeObserver(busToken);
    return 0;
}

}  // namespace pellucor::kit
