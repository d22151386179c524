// `pellucor servers [stop PORT]`: the local servers monitor, once or watched;
// `stop` ends the listed server on that port.

#include <charconv>

#include "kit/dev/servers/local_server_scan.h"
#include "kit/dev/servers/local_servers_monitor.h"
#include "kit/tool/outside_field.h"
#include "kit/tool/tool_command.h"
#include "kit/tool/tool_session.h"

namespace pellucor::kit {

namespace {

using Json = nlohmann::json;

// lsof's own time-out, and time to read what it found.
constexpr double serverScanAllowance = 20;

// Builds both forms in one pass. The JSON carries names and scripts unaltered, since its encoding
// escapes line breaks; only the text needs outsideField.
void print(ToolSession& session, const std::vector<LocalServer>& servers) {
    Json list = Json::array();
    std::string text;
    for (const auto& server : servers) {
        list.push_back({{"pid", server.pid},
                        {"name", server.name},
                        {"port", server.port},
                        {"host", server.host},
                        {"path", optionalJson(server.path)},
                        {"project", optionalJson(server.project)},
                        {"script", optionalJson(server.script)},
                        {"kind", server.isService ? "service" : "server"},
                        {"title", server.title()},
                        {"url", optionalJson(server.url())}});
        // Names, folders and scripts come from outside: each stays within its line.
        text += std::to_string(server.port) + "  " + outsideField(server.title()) + "  " + outsideField(server.name) +
                " (" + std::to_string(server.pid) + ")" +
                (server.project ? "  project " + outsideField(*server.project) : "") +
                (server.script ? "  runs " + outsideField(*server.script) : "") + "  " +
                (server.isService ? "service" : "server") + "  " + outsideField(server.address()) + "\n";
    }
    if (servers.empty()) text = "no local servers\n";
    session.print({{"servers", list}}, text);
}

// Used in messages and also as the key by which stillListening spots repeats; the pid keeps two
// processes of the same name apart.
std::string serverNamed(const LocalServer& server) { return server.name + " (" + std::to_string(server.pid) + ")"; }

// What still listens on the stopped server's port by the rescan after the
// signal, as the sentence of a failure; none once the port is free.
std::optional<std::string> stillListening(const LocalServer& stopped, const std::vector<LocalServer>& servers,
                                          bool forced) {
    // One pass sorts the listeners on the port into the stopped process, known by its pid, and
    // others. A process listed twice for the port is named once: a second "node (12)" is already
    // found in the text and is not added.
    bool stoppedListens = false;
    std::string others;
    for (const auto& server : servers) {
        if (server.port != stopped.port) continue;
        if (server.pid == stopped.pid)
            stoppedListens = true;
        else if (others.find(serverNamed(server)) == std::string::npos)
            others += (others.empty() ? "" : ", ") + serverNamed(server);
    }
    const std::string port = std::to_string(stopped.port);
    // The stopped process still listening comes first, with any others added to the sentence. The
    // hint to use --force is left out when SIGKILL was already sent.
    if (stoppedListens)
        return std::string("sent ") + (forced ? "SIGKILL" : "SIGTERM") + " to " + serverNamed(stopped) +
               ", which still listens" + (forced ? "" : " (try --force)") +
               (others.empty() ? "" : "; " + others + " listens on port " + port + " too");
    // The signal worked but the port is not free, which the caller also reports as a failure.
    if (!others.empty())
        return "stopped " + serverNamed(stopped) + ", but " + others + " still listens on port " + port;
    return std::nullopt;
}

std::optional<int> portArgument(const std::string& text) {
    int port = 0;
    // from_chars skips no spaces and reports overflow as an error. Comparing `end` with the end of
    // the text refuses "80a", where parsing stops at the "a"; the range check refuses "-1", "0"
    // and "65536".
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    if (error != std::errc() || end != text.data() + text.size() || port <= 0 || port > 65535) return std::nullopt;
    return port;
}

}  // namespace

int serversCommand(ToolSession& session, const ToolCommand::Arguments& arguments) {
    std::optional<int> stopPort;
    bool force = false;
    if (!arguments.empty()) {
        // The order matters: the size is checked before arguments[1] is read, and the port is
        // assigned only once the word and the count fit.
        if (arguments[0] != "stop" || arguments.size() != 2 || !(stopPort = portArgument(arguments[1])))
            return session.fail("usage: pellucor servers [stop PORT [--force]]", exitUsage);
        force = session.options.has("force");
    }
    auto monitor = LocalServersMonitor::make([] { return LocalServerScan::runLsof(); });
    monitor->refresh();
    // Waits for a finished scan, not merely a started one, so that the list and `unstarted` read
    // below belong to its outcome.
    if (!session.runUntil([&] { return *monitor->scanned && !*monitor->scanning; }, serverScanAllowance))
        return session.fail("lsof did not answer in time", exitFailure);
    if (const auto& why = *monitor->unstarted)
        return session.fail("the servers could not be read: " + *why, exitFailure);
    if (stopPort) {
        const auto& servers = *monitor->servers;
        auto found = std::find_if(servers.begin(), servers.end(),
                                  [&](const LocalServer& server) { return server.port == *stopPort; });
        if (found == servers.end())
            return session.fail("no listed server on port " + std::to_string(*stopPort), exitFailure);
        // A copy, because `found` points into the monitor's list, which the rescan may replace
        // while the messages below still need the server.
        const LocalServer server = *found;
        // The monitor rescans a moment after the signal; what that scan
        // shows is what is said.
        int finishedScans = 0;
        bool scanRuns = false;
        // Subscribed before the stop is sent, so a rescan cannot start and end unnoticed.
        auto counting = monitor->scanning.subscribe([&](bool scanning) {
            // Counts a scan only when it was seen running and then ended: the values false, true,
            // false leave the count at 0, 0, 1. A first report of "not scanning" therefore does
            // not pass for a finished rescan.
            if (!scanning && std::exchange(scanRuns, false)) ++finishedScans;
            scanRuns = scanRuns || scanning;
        });
        if (!monitor->stop(server, force)) return session.fail("could not stop " + serverNamed(server), exitFailure);
        // The limit covers the monitor's delay before it rescans plus the time allowed for the
        // scan itself.
        if (!session.runUntil([&] { return finishedScans > 0; },
                              LocalServersMonitor::rescanAfterStop + serverScanAllowance))
            return session.fail("lsof did not answer in time after the stop", exitFailure);
        if (auto left = stillListening(server, *monitor->servers, force)) return session.fail(*left, exitFailure);
        session.print({{"stopped", {{"pid", server.pid}, {"name", server.name}, {"port", server.port}}}},
                      "stopped " + serverNamed(server) + " on port " + std::to_string(server.port) + "\n");
        return 0;
    }
    print(session, *monitor->servers);
    if (!session.options.watch) return 0;
    bool first = true;
    // The first delivery is dropped because the list was printed just above; later ones print in
    // full. The subscription is held in a local so that it lasts until session.watch() returns.
    auto subscription = monitor->servers.subscribe([&](const auto& servers) {
        if (!std::exchange(first, false)) print(session, servers);
    });
    monitor->setWanted("pellucor", true);
    session.watch();
    return 0;
}

}  // namespace pellucor::kit
