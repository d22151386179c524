// `pellucor containers [start|stop|restart NAME]`: the container engine
// monitor, once or watched; an action on the container of that name or id.

#include "kit/dev/containers/container_engine_monitor.h"
#include "kit/tool/outside_field.h"
#include "kit/tool/tool_command.h"
#include "kit/tool/tool_session.h"

namespace pellucor::kit {

namespace {

using Json = nlohmann::json;

// The list command's own time-out, and time to read it.
constexpr double containerScanAllowance = ContainerEngine::listTimeout + 5;

// An absent app gives an empty string, but print asks only when one is set, so the JSON holds null
// there rather than an empty name.
std::string kindName(const std::optional<ContainerEngineMonitor::App>& app) { return app ? app->name : ""; }

void print(ToolSession& session, const ContainerEngineMonitor& monitor) {
    Json list = Json::array();
    const std::string engine(ContainerEngineMonitor::name(*monitor.engine));
    // In words for the text; JSON keeps the raw name.
    constexpr const char* engineWords[] = {"not known yet", "not installed", "stopped", "running"};
    // The engine state's number picks the word, so the four words must keep the order of the enum:
    // value 3 reads "engine: running". A state added to the enum needs its word here, or the index
    // runs past the array.
    std::string text = std::string("engine: ") + engineWords[static_cast<int>(*monitor.engine)] +
                       (monitor.cli() ? " (" + outsideField(*monitor.cli()) + ")" : "") +
                       (*monitor.toolFailed ? ", the docker tool could not be run" : "") +
                       // A watch goes on without the answer: its state is then a guess.
                       (monitor.unanswered() ? ", docker did not answer in time" : "") + "\n";
    for (const auto& container : *monitor.containers) {
        Json ports = Json::array();
        std::string portText;
        for (const auto& port : container.ports) {
            ports.push_back(port.address());
            portText += " " + outsideField(port.address());
        }
        Json entry = {{"id", container.id},
                      {"name", container.name},
                      {"image", container.shortImage()},
                      {"state", std::string(EngineContainer::rawValue(container.state))},
                      {"status", container.status},
                      {"ports", ports},
                      {"project", container.project ? Json(*container.project) : Json(nullptr)}};
        // Failures are looked up by container id. The key is there only for a container that has
        // one, and the text output leaves it out.
        if (auto failure = monitor.failures->find(container.id); failure != monitor.failures->end())
            entry["failure"] = failure->second.fullText;
        list.push_back(std::move(entry));
        text += "  " + outsideField(container.name) + "  " + std::string(EngineContainer::rawValue(container.state)) +
                "  " + outsideField(container.status) + "  " + outsideField(container.shortImage()) + portText + "\n";
    }
    session.print({{"engine", engine},
                   {"cli", monitor.cli() ? Json(*monitor.cli()) : Json(nullptr)},
                   {"app", monitor.app->has_value() ? Json(kindName(*monitor.app)) : Json(nullptr)},
                   {"containers", list}},
                  text);
}

}  // namespace

int containersCommand(ToolSession& session, const ToolCommand::Arguments& arguments) {
    std::optional<EngineContainerAction> action;
    if (!arguments.empty()) {
        // An unknown verb gives no action, and a verb without exactly one name is refused too.
        // Both are checked before a monitor is made, so a mistyped command asks the engine
        // nothing.
        action = engineContainerAction(arguments[0]);
        if (!action || arguments.size() != 2)
            return session.fail("usage: pellucor containers [start|stop|restart NAME]", exitUsage);
    }
    auto monitor = ContainerEngineMonitor::make(ContainerEngineSetup::standard());
    monitor->refresh();
    // An engine that never answered is not shown as stopped: a look or an
    // action without its answer fails. A watch goes on and asks again.
    if (!session.runUntil([&] { return monitor->asking() == 0; }, containerScanAllowance) ||
        (monitor->unanswered() && !session.options.watch))
        return session.fail("docker did not answer in time", exitFailure);
    if (action) {
        const auto& containers = *monitor->containers;
        // Name and id must match in full, so a shortened id finds nothing; the first match in list
        // order is taken.
        auto found = std::find_if(containers.begin(), containers.end(), [&](const EngineContainer& container) {
            return container.name == arguments[1] || container.id == arguments[1];
        });
        if (found == containers.end()) return session.fail("no container named " + arguments[1], exitFailure);
        // A copy, because found points into the monitor's list, which may be replaced while the
        // loop runs below.
        const EngineContainer container = *found;
        monitor->perform(*action, container);
        // The wait ends when the action has left the monitor's set and no question is still open;
        // the first alone could print a list still being asked for. The time allowed is a stop's
        // time-out plus a listing's, whichever action runs.
        if (!session.runUntil([&] { return !monitor->actions->contains(container.id) && monitor->asking() == 0; },
                              ContainerEngine::stopTimeout + containerScanAllowance))
            return session.fail("docker did not answer in time", exitFailure);
        if (auto failure = monitor->failures->find(container.id); failure != monitor->failures->end())
            return session.fail(failure->second.fullText, exitFailure);
        // An action prints its result once and ends here, even under --watch.
        print(session, *monitor);
        return 0;
    }
    print(session, *monitor);
    if (!session.options.watch) return 0;
    bool first = true;
    // The subscriber is called at once with the list just printed, and the flag swallows that
    // first call. Subscribing comes before setWanted so that changes this brings are heard, and
    // the subscription must live until watch returns.
    auto subscription = monitor->containers.subscribe([&](const auto&) {
        if (!std::exchange(first, false)) print(session, *monitor);
    });
    monitor->setWanted("pellucor", true);
    session.watch();
    return 0;
}

}  // namespace pellucor::kit
