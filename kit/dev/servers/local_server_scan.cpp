/*
 * Turns listener records into the finished servers list: it leaves out ignored programs, low ports
 * and debugger ports, folds endpoints of one process that share a port, adds what the inspector
 * knows, and sorts. The builder gets both listeners and inspector as arguments, so it also works
 * on recorded data. The other functions only choose its inputs: an lsof run, given lsof text or
 * the native scan. Those that use the system inspector look at processes after the listeners were
 * gathered, so some facts may be missing by then.
 */
#include "kit/dev/servers/local_server_scan.h"

#include <algorithm>
#include <charconv>
#include <map>

namespace pellucor::kit {

namespace {

constexpr std::string_view ignoredCommands[] = {
    "rapportd",          "ControlCenter",    "sharingd",       "launchd",        "mDNSResponder",
    "identityservicesd", "AirPlayXPCHelper", "SystemUIServer", "UserEventAgent", "remoted",
    "WiFiAgent",         "screensharingd",   "ARDAgent",       "netbiosd",       "cupsd",
    "Spotify",           "Dropbox",          "figma_agent",    "AdobeIPCBroker", "Adobe Desktop Service",
    "Creative Cloud",    "zoom.us"};
// The closing slashes keep a folder that merely begins alike, such as "/sbin-old/", from matching.
constexpr std::string_view systemPrefixes[] = {"/System/", "/usr/libexec/", "/usr/sbin/", "/sbin/", "/Library/Apple/"};
// All of these can be reached as "localhost", so they are shown under that one name. IPv6 forms
// carry brackets, as the endpoints do.
constexpr std::string_view localHosts[] = {"*", "0.0.0.0", "127.0.0.1", "[::]", "[::1]", "localhost"};
constexpr const char* localHost = "localhost";

bool isIgnored(const LocalListener& listener, const std::optional<std::string>& path) {
    if (std::find(std::begin(ignoredCommands), std::end(ignoredCommands), listener.command) !=
        std::end(ignoredCommands))
        return true;
    if (path && std::any_of(std::begin(systemPrefixes), std::end(systemPrefixes),
                            [&](std::string_view prefix) { return path->starts_with(prefix); }))
        return true;
    return LocalServerScan::isContainerEngine(path, listener.command);
}

std::optional<int> portOf(std::string_view text) {
    int port = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    // from_chars would accept a minus, so it is refused here. The "*" that lsof prints for an open
    // port gives none. There is no upper limit; the entry's `url()` checks the range itself.
    if (text.empty() || text.front() == '-' || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return port;
}

}  // namespace

std::vector<LocalServer> LocalServerScan::servers(const std::vector<LocalListener>& listeners,
                                                  const LocalServerInspector& inspector) {
    // Keyed by "pid:port" text, so the order is that of text: "812:3000" comes before "90:8080".
    // The stable sort keeps this order among equal entries.
    std::map<std::string, LocalServer> found;
    for (const auto& listener : listeners) {
        if (listener.pid <= 0 || listener.endpoints.empty()) continue;
        const auto path = inspector.path(listener.pid);
        if (isIgnored(listener, path)) continue;
        // Both are filled when a port first needs them, so each is asked at most once per process.
        // The double optional tells "not asked yet" from "asked, and there is no project".
        std::optional<std::vector<std::string>> arguments;
        std::optional<std::optional<std::string>> project;
        for (const auto& endpoint : listener.endpoints) {
            // Searching from the end finds the port's colon in "[::1]:3000" too, giving the host
            // "[::1]".
            const auto colon = endpoint.rfind(':');
            if (colon == std::string::npos) continue;
            const auto port = portOf(std::string_view(endpoint).substr(colon + 1));
            if (!port) continue;
            std::string host = endpoint.substr(0, colon);
            if (std::find(std::begin(localHosts), std::end(localHosts), host) != std::end(localHosts)) host = localHost;
            if (*port < lowestPort) continue;
            const std::string key = std::to_string(listener.pid) + ":" + std::to_string(*port);
            if (auto existing = found.find(key); existing != found.end() && existing->second.host == localHost)
                continue;
            if (!arguments) arguments = inspector.arguments(listener.pid);
            if (isDebuggerPort(*port, *arguments)) continue;
            if (!project) project = inspector.project(listener.pid);
            // The host is moved because it belongs to this endpoint alone; path, project and
            // arguments are copied or read, as the next endpoint needs them again.
            found[key] = LocalServer{listener.pid,
                                     listener.command,
                                     *port,
                                     std::move(host),
                                     path,
                                     *project,
                                     scriptName(*arguments),
                                     isService(listener.command, *arguments)};
        }
    }
    std::vector<LocalServer> result;
    result.reserve(found.size());
    for (auto& [key, server] : found)
        result.push_back(std::move(server));
    // Services go last, known runtimes lead the rest, and ports decide within a group: node on
    // 5173, then an unknown program on 3000, then postgres on 5432.
    std::stable_sort(result.begin(), result.end(), [](const LocalServer& a, const LocalServer& b) {
        if (a.isService != b.isService) return !a.isService;
        const bool aRuntime = isDevRuntime(a.name), bRuntime = isDevRuntime(b.name);
        if (aRuntime != bRuntime) return aRuntime;
        return a.port < b.port;
    });
    return result;
}

std::optional<std::vector<LocalServer>> LocalServerScan::runLsof() {
    auto listeners = LocalListeners::runLsof();
    // None is passed on, so a caller can tell a failed start of lsof from an empty list.
    if (!listeners) return std::nullopt;
    return servers(*listeners, LocalServerInspector::system());
}

std::vector<LocalServer> LocalServerScan::fromLsofOutput(std::string_view text, const LocalServerInspector& inspector) {
    return servers(LocalListeners::parse(text), inspector);
}

std::vector<LocalServer> LocalServerScan::native() {
    return servers(LocalListeners::scan(), LocalServerInspector::system());
}

}  // namespace pellucor::kit
