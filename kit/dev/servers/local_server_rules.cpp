// The classification rules of the local servers list.

#include <algorithm>
#include <cctype>
#include <charconv>
#include <string_view>

#include "kit/dev/servers/local_server_scan.h"
#include "kit/shared/text_rules.h"

#include "kit/dev/activity/dev_text.h"

namespace pellucor::kit {

namespace {

// Searched for anywhere in the executable's path, whereas the commands below must begin the name.
// Both comparisons heed case.
constexpr std::string_view engineFolders[] = {"/Docker.app/",         "/OrbStack.app/", "/Rancher Desktop.app/",
                                              "/Podman Desktop.app/", "/colima",        "/lima"};
constexpr std::string_view engineCommands[] = {"com.docker", "vpnkit",  "limactl", "gvproxy",
                                               "OrbStack",   "rancher", "podman"};
// Compared with the whole text before "=", so each spelling needs its own entry.
constexpr std::string_view inspectOptions[] = {"--inspect", "--inspect-brk", "--inspect-wait", "--inspect-port"};
constexpr int defaultInspectPort = 9229;
constexpr std::string_view launchers[] = {"tsx",  "ts-node", "nodemon", "npm", "npx",   "pnpm",
                                          "yarn", "bun",     "deno",    "uv",  "poetry"};
constexpr std::size_t longestScript = 40;
constexpr std::size_t longestLaunched = 30;
// Matched as prefixes of the lowercased command, so entries must be lowercase.
constexpr std::string_view serviceCommands[] = {
    "postgres",    "mysqld",     "mariadbd",  "redis-server", "redis",     "mongod", "memcached", "adb",
    "ollama",      "clickhouse", "rabbitmq",  "beam.smp",     "epmd",      "minio",  "etcd",      "consul",
    "nats-server", "influxd",    "cockroach", "valkey",       "dragonfly", "sqld",   "neo4j"};
// Looked for anywhere in the command line, because such services often run under a general runtime
// such as java and their own name appears only among the arguments.
constexpr std::string_view serviceArguments[] = {"elasticsearch", "neo4j",    "kafka",
                                                 "zookeeper",     "rabbitmq", "cassandra"};
// Prefixes again, so that "python" covers "python3.12".
constexpr std::string_view devRuntimes[] = {"node",     "bun",         "deno", "python", "ruby",  "php",
                                            "java",     "dotnet",      "beam", "hugo",   "puma",  "uvicorn",
                                            "gunicorn", "next-server", "vite", "caddy",  "nginx", "httpd"};

template <size_t N>
bool beginsWithAny(std::string_view text, const std::string_view (&prefixes)[N]) {
    return std::any_of(std::begin(prefixes), std::end(prefixes),
                       [&](std::string_view prefix) { return text.starts_with(prefix); });
}

template <size_t N>
bool containsAny(std::string_view text, const std::string_view (&needles)[N]) {
    return std::any_of(std::begin(needles), std::end(needles),
                       [&](std::string_view needle) { return text.find(needle) != std::string_view::npos; });
}

std::optional<long long> decimal(std::string_view text) {
    long long value = 0;
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be a number, so "localhost" and a lone "+" give none instead of 0.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

bool LocalServerScan::isContainerEngine(const std::optional<std::string>& path, const std::string& command) {
    // An unknown path is no obstacle: the command name alone can then decide.
    return (path && containsAny(*path, engineFolders)) || beginsWithAny(command, engineCommands);
}

bool LocalServerScan::isDebuggerPort(int port, const std::vector<std::string>& arguments) {
    if (arguments.size() < 2) return false;
    // The first argument is the program's own name and is passed over.
    for (auto it = arguments.begin() + 1; it != arguments.end(); ++it) {
        const std::string_view argument = *it;
        // This option marks every port of the process as a debugger's, whatever number it carries.
        if (argument.starts_with("--remote-debugging-port")) return true;
        const auto equals = argument.find('=');
        const std::string_view head = argument.substr(0, equals);
        if (std::find(std::begin(inspectOptions), std::end(inspectOptions), head) == std::end(inspectOptions)) continue;
        std::string_view value = equals == std::string_view::npos ? "" : argument.substr(equals + 1);
        std::string_view last;
        while (!value.empty()) {
            const auto colon = value.find(':');
            if (auto piece = value.substr(0, colon); !piece.empty()) last = piece;
            if (colon == std::string_view::npos) break;
            value.remove_prefix(colon + 1);
        }
        if (auto number = decimal(last)) {
            if (*number == port) return true;
            // A stated port replaces the default, so "--inspect=9230" leaves 9229 listed. Later
            // arguments may still match.
            continue;
        }
        // Reached with no value, as in "--inspect", or one without a port, as in
        // "--inspect=localhost".
        if (port == defaultInspectPort) return true;
    }
    return false;
}

std::optional<std::string> LocalServerScan::scriptName(const std::vector<std::string>& arguments) {
    if (arguments.size() < 2) return std::nullopt;
    std::vector<std::string> words;
    // Options are dropped but their separate values stay as words: "python -m http.server 8000"
    // leaves "http.server" and "8000", and the first becomes the name. Paths shrink to their last
    // component, so "/srv/app/server.js" reads "server.js".
    for (auto it = arguments.begin() + 1; it != arguments.end(); ++it)
        if (!it->starts_with("-")) words.push_back(LocalServerInspector::lastPathComponent(*it));
    if (words.empty()) return std::nullopt;
    const std::string& first = words.front();
    // A name that is too long gives none; it is not shortened.
    if (first.empty() || graphemeCount(first) > longestScript) return std::nullopt;
    const bool isLauncher = std::find(std::begin(launchers), std::end(launchers), first) != std::end(launchers);
    // A launcher says little alone, so "tsx src/index.ts" after the runtime's name becomes "tsx
    // index.ts". A second word over the limit is left off and the launcher stands by itself.
    if (isLauncher && words.size() > 1 && graphemeCount(words[1]) <= longestLaunched) return first + " " + words[1];
    return first;
}

bool LocalServerScan::isService(const std::string& command, const std::vector<std::string>& arguments) {
    if (beginsWithAny(lowercased(command), serviceCommands)) return true;
    std::string joined;
    // Joined with spaces so that the end of one argument and the start of the next cannot form a
    // service name together.
    for (size_t i = 0; i < arguments.size(); ++i)
        joined += (i ? " " : "") + arguments[i];
    return containsAny(lowercased(joined), serviceArguments);
}

// In the list builder this affects the order of entries, not whether they appear.
bool LocalServerScan::isDevRuntime(const std::string& name) { return beginsWithAny(lowercased(name), devRuntimes); }

}  // namespace pellucor::kit
