/*
 * Finds the docker client and the socket it would use, tells which engine stands behind them, and
 * lists, starts or stops containers through the client. `scan` goes from cheap to costly: pick an
 * executable, work out the socket, try to connect, and only then run `docker ps`. Both `scan` and
 * `run` start the client with the variables from `cliEnvironment`. Everything read from the
 * surroundings comes in through a `ContainerEngineSetup`, which `standard` fills once from this
 * process.
 */
#include "kit/dev/containers/container_engine.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "layout/stored_json.h"
#include "platform/foundation/files.h"
#include "platform/foundation/sha256.h"

extern char** environ;

namespace pellucor::kit {

namespace {

constexpr const char* unixScheme = "unix://";
constexpr std::size_t configLimit = 1u << 20;

// A missing variable and an empty one both read as "", so callers treat them alike.
std::string variable(const ContainerEngineSetup& setup, const char* name) {
    auto found = setup.environment.find(name);
    return found == setup.environment.end() ? "" : found->second;
}

// An unreadable file, malformed JSON and JSON that is not an object all give none, so callers may
// look up keys without checking the type.
std::optional<nlohmann::json> readJSONObject(const std::string& path) {
    auto text = platform::readFile(path, configLimit);
    if (!text) return std::nullopt;
    auto json = parseStoredJson(std::string_view(text.value()));
    if (!json || !json->is_object()) return std::nullopt;
    return json;
}

std::optional<std::string> unixPath(std::string_view host) {
    if (!host.starts_with(unixScheme)) return std::nullopt;
    return std::string(host.substr(std::strlen(unixScheme)));
}

bool contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

// What a failed docker said first, within one line of ours; its status when
// it said nothing.
std::string failureLine(const DevToolRun& run) {
    constexpr std::size_t longest = 300;
    for (std::size_t start = 0; start < run.errors.size();) {
        // Without a further newline `find` returns npos, which `min` turns into the end of the
        // text, so an unterminated last line counts too. For "\nno daemon\n" the first line is
        // blank and skipped, and the result is "docker failed: no daemon".
        const std::size_t end = std::min(run.errors.find('\n', start), run.errors.size());
        std::string line = run.errors.substr(start, end - start);
        if (line.find_first_not_of(" \t\r") != std::string::npos) {
            if (line.size() > longest) line = line.substr(0, longest) + "\u2026";
            return "docker failed: " + line;
        }
        start = end + 1;
    }
    return "docker failed with status " + std::to_string(run.status);
}

}  // namespace

const ContainerEngineSetup& ContainerEngineSetup::standard() {
    // Built on first use and then kept: later changes to the environment are not seen.
    static const ContainerEngineSetup setup = [] {
        ContainerEngineSetup made;
        for (char** entry = environ; entry && *entry; ++entry) {
            std::string_view text = *entry;
            const auto equals = text.find('=');
            // Splits at the first equals sign, so `A=b=c` gives `A` the value `b=c`. Of a name
            // listed twice `emplace` keeps the first.
            if (equals != std::string_view::npos)
                made.environment.emplace(std::string(text.substr(0, equals)), std::string(text.substr(equals + 1)));
        }
        made.home = variable(made, "HOME");
        made.candidates = standardCandidates(made.home, variable(made, "PATH"));
        return made;
    }();
    return setup;
}

std::vector<std::string> ContainerEngineSetup::standardCandidates(const std::string& home,
                                                                  std::string_view searchPath) {
    // The order is the order of preference, since `dockerExecutable` hands the list to
    // `firstExecutable`. The fixed places come before those from PATH.
    std::vector<std::string> list = {"/usr/local/bin/docker",
                                     "/opt/homebrew/bin/docker",
                                     home + "/.orbstack/bin/docker",
                                     home + "/.docker/bin/docker",
                                     "/Applications/Docker.app/Contents/Resources/bin/docker",
                                     "/Applications/OrbStack.app/Contents/MacOS/xbin/docker",
                                     "/usr/bin/docker"};
    // A PATH of `/usr/bin:/opt/x` adds only `/opt/x/docker`, because `/usr/bin/docker` is already
    // listed.
    for (auto& candidate : DevTool::searchPathCandidates(searchPath, "docker"))
        if (std::find(list.begin(), list.end(), candidate) == list.end()) list.push_back(std::move(candidate));
    return list;
}

std::optional<std::string> ContainerEngine::socketPath(const ContainerEngineSetup& setup) {
    // DOCKER_HOST outranks DOCKER_CONTEXT, which outranks `currentContext` in the configuration
    // file. A host that is not a unix socket ends the search with none; falling through would name
    // a socket the client does not use.
    if (const std::string host = variable(setup, "DOCKER_HOST"); !host.empty()) return unixPath(host);
    std::string config = variable(setup, "DOCKER_CONFIG");
    if (config.empty()) config = setup.home + "/.docker";
    std::string context = variable(setup, "DOCKER_CONTEXT");
    if (context.empty())
        if (auto json = readJSONObject(config + "/config.json"))
            if (auto current = json->find("currentContext"); current != json->end() && current->is_string())
                context = current->get<std::string>();
    // The default context is built into docker and has no metadata file to read.
    if (context.empty() || context == "default") return defaultSocket;
    // Docker names a context's metadata folder by the SHA-256 of the context's name.
    auto meta = readJSONObject(config + "/contexts/meta/" + platform::sha256Hex(context) + "/meta.json");
    if (!meta) return std::nullopt;
    // Walks down to `Endpoints.docker` without copying; `step` points into `meta`, which must stay
    // alive until the host is read.
    const nlohmann::json* step = &*meta;
    for (const char* key : {"Endpoints", "docker"}) {
        auto found = step->find(key);
        if (found == step->end() || !found->is_object()) return std::nullopt;
        step = &*found;
    }
    auto host = step->find("Host");
    if (host == step->end() || !host->is_string()) return std::nullopt;
    return unixPath(host->get_ref<const std::string&>());
}

std::optional<std::string> ContainerEngine::dockerExecutable(const ContainerEngineSetup& setup) {
    return DevTool::firstExecutable(setup.candidates);
}

ContainerEngineKind ContainerEngine::kind(const std::string& docker, const std::optional<std::string>& socket) {
    std::error_code error;
    // Follows symbolic links, so a `/usr/local/bin/docker` that leads into Docker.app is
    // recognised by its target. If that fails, the path is judged as given.
    auto resolved = std::filesystem::canonical(docker, error);
    const std::string path = error ? docker : resolved.string();
    if (contains(path, "/OrbStack.app/") || contains(path, "/.orbstack/")) return ContainerEngineKind::orbStack;
    // Tested before the Docker.app path: a client from Docker Desktop that talks to an OrbStack
    // socket counts as OrbStack.
    if (socket && contains(*socket, "/.orbstack/")) return ContainerEngineKind::orbStack;
    if (contains(path, "/Docker.app/")) return ContainerEngineKind::dockerDesktop;
    if (!socket) return ContainerEngineKind::other;
    if (contains(*socket, "/.docker/run/")) return ContainerEngineKind::dockerDesktop;
    return ContainerEngineKind::other;
}

std::optional<sockaddr_un> ContainerEngine::unixAddress(const std::string& path) {
    sockaddr_un address{};
    // Accepts 1 to 103 bytes, and only while `sun_path` has a byte to spare: the zeroed structure
    // then supplies the closing NUL.
    if (path.empty() || path.size() > 103 || path.size() >= sizeof address.sun_path) return std::nullopt;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());
    return address;
}

// Says no only when the error shows that nothing listens: no such path, or a refused connection.
// Any other trouble, such as no free descriptor or a path that does not fit an address, counts as
// an answer and leaves the verdict to the client.
bool ContainerEngine::socketAnswers(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return true;
    ::fcntl(fd, F_SETFL, O_NONBLOCK);
    auto address = unixAddress(path);
    bool answers = true;
    // The socket is non-blocking, so a busy engine cannot hold us here. `errno` is read before
    // `close`, which may overwrite it.
    if (address && ::connect(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof(sockaddr_un)) != 0)
        answers = errno != ENOENT && errno != ENOTDIR && errno != ECONNREFUSED;
    ::close(fd);
    return answers;
}

DevTool::Environment ContainerEngine::cliEnvironment(const ContainerEngineSetup& setup) {
    return DevTool::environment({{"DOCKER_CLI_HINTS", "false"}, {"DOCKER_CLI_HOOKS", "false"}}, setup.environment);
}

ContainerEngineScan ContainerEngine::scan(const ContainerEngineSetup& setup) {
    using Kind = ContainerEngineScan::Kind;
    auto docker = dockerExecutable(setup);
    if (!docker) return {};
    const auto socket = socketPath(setup);
    const auto engine = kind(*docker, socket);
    // Spares a run of the client, which could take up to `listTimeout`, when the engine is plainly
    // down.
    if (socket && !socketAnswers(*socket)) return {Kind::stopped, *docker, engine, {}};
    // `attempt` and not `run`, because the reason for a failed start goes into the result. The
    // format makes docker print one JSON object per line.
    auto run = DevTool::attempt(*docker, {"ps", "--all", "--size=false", "--format", "{{json .}}"},
                                cliEnvironment(setup), std::nullopt, listTimeout);
    if (!run) return {Kind::stopped, *docker, engine, {}, true, run.error().message};
    // Checked before the status: a child ended by a signal also has a non-zero status and would
    // pass for a failed client.
    if (run->timedOut) return {Kind::noAnswer, *docker, engine, {}};
    // Its socket took the connection, or none is known: a failing client
    // (one that cannot make its threads, say) has not found the engine down.
    if (run->status != 0) return {Kind::stopped, *docker, engine, {}, false, failureLine(*run)};
    return {Kind::running, *docker, engine, containersFromCLIOutput(run->text())};
}

std::optional<std::string> ContainerEngine::run(EngineContainerAction action, const std::string& id,
                                                const std::string& docker, const ContainerEngineSetup& setup) {
    // Hexadecimal digits only, so an id can never reach docker as an option such as `--all`. The
    // parameter is an unsigned char because `isxdigit` is undefined for negative values.
    if (id.empty() || !std::all_of(id.begin(), id.end(), [](unsigned char c) { return std::isxdigit(c); }))
        return unknownContainer;
    auto run = DevTool::run(docker, {std::string(rawValue(action)), id}, cliEnvironment(setup), std::nullopt,
                            action == EngineContainerAction::start ? startTimeout : stopTimeout);
    if (!run) return toolFailed;
    if (run->timedOut) return noTimelyAnswer;
    // None means success, so callers must test for presence: a client that failed silently gives
    // an empty string, which is still a failure.
    if (run->status != 0) return run->errors;
    return std::nullopt;
}

}  // namespace pellucor::kit
