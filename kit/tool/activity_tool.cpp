// `pellucor activity`: the kit's pauses, from the simulated desktop's session.

#include "kit/dev/activity/pellucor_activity.h"
#include "kit/tool/tool_command.h"
#include "kit/tool/tool_session.h"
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
    PellucorActivity& activity = PellucorActivity::shared();
    // What the session's notifications already said.
    session.runUntil([] { return false; }, 0.05);
    print(session, activity);
    if (!session.options.watch) return 0;
    // Changes among reasons while paused run no handler: compare each pass.
    auto shown = activity.pauses();
    auto timer = platform::RunLoop::main().every(0.1, 0.02, [&] {
        if (activity.pauses() == shown) return;
        shown = activity.pauses();
        print(session, activity);
    });
    session.watch();
    timer.invalidate();
    return 0;
}

}  // namespace pellucor::kit
