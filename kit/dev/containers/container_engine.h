#pragma once

// Finds the container engine and talks to it through the docker command
// line: where its socket is (DOCKER_HOST, the docker contexts, the default
// socket), which docker executable to run, which kind of engine it is,
// whether the socket is alive, what the list command says, and the three
// container actions. Everything blocks its caller; never on the main thread.

#include <sys/un.h>

#include <optional>
#include <string>
#include <vector>

#include "kit/dev/activity/dev_tool.h"
#include "kit/dev/containers/engine_container.h"

namespace pellucor::kit {

struct ContainerEngineScan {
    enum class Kind { stopped, running, notInstalled, noAnswer };
    Kind kind = Kind::notInstalled;
    // The docker executable used (stopped, running).
    std::string cli;
    ContainerEngineKind engine = ContainerEngineKind::other;
    // In output order (running).
    std::vector<EngineContainer> containers;
    // The docker executable was found but could not be started (stopped).
    bool cliFailed = false;
    // Why the docker executable gave no list (stopped): it could not be
    // started, or it failed; or why none was asked (no answer). Empty when
    // the engine's socket said it is down.
    std::string failure;

    friend bool operator==(const ContainerEngineScan&, const ContainerEngineScan&) = default;
};

// Where the engine and its tool are looked for: the process's environment
// and home, or a test's.
struct ContainerEngineSetup {
    DevTool::Environment environment;
    std::string home;
    std::vector<std::string> candidates;

    // This process's, read once.
    static const ContainerEngineSetup& standard();
    // The docker candidates under `home`, in order: the usual places of the
    // engines' own installers, then the system's package (/usr/bin), then
    // the absolute folders of `searchPath`.
    static std::vector<std::string> standardCandidates(const std::string& home, std::string_view searchPath = "");
};

struct ContainerEngine {
    ContainerEngine() = delete;

    static constexpr const char* defaultSocket = "/var/run/docker.sock";
    static constexpr double listTimeout = 10;
    static constexpr double startTimeout = 60;
    static constexpr double stopTimeout = 90;
    static constexpr const char* unknownContainer = "Docker doesn\u2019t know this container";
    static constexpr const char* toolFailed = "The docker tool couldn\u2019t be run";
    static constexpr const char* noTimelyAnswer = "Docker didn\u2019t answer in time";

    static std::optional<std::string> socketPath(const ContainerEngineSetup& setup = ContainerEngineSetup::standard());
    static std::optional<std::string> dockerExecutable(
        const ContainerEngineSetup& setup = ContainerEngineSetup::standard());
    static ContainerEngineKind kind(const std::string& docker, const std::optional<std::string>& socket);
    // False only when the socket is missing or nothing listens on it.
    static bool socketAnswers(const std::string& path);
    static ContainerEngineScan scan(const ContainerEngineSetup& setup = ContainerEngineSetup::standard());
    // None on success, else the error text.
    static std::optional<std::string> run(EngineContainerAction action, const std::string& id,
                                          const std::string& docker,
                                          const ContainerEngineSetup& setup = ContainerEngineSetup::standard());
    // Every docker command's environment: hints and hooks off.
    static DevTool::Environment cliEnvironment(const ContainerEngineSetup& setup);

    // The socket address of a path of 1 to 103 bytes.
    static std::optional<sockaddr_un> unixAddress(const std::string& path);
};

}  // namespace pellucor::kit
