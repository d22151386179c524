#pragma once

// Turns raw listeners into the local servers list: drops system daemons,
// well-known desktop applications, container engines, privileged and
// debugger ports; folds each process's sockets into one entry per port;
// fills in what the inspector knows; orders the result. The rules are data
// and pure logic; the three ready-made scans block their caller.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/dev/servers/local_listener.h"
#include "kit/dev/servers/local_server.h"
#include "kit/dev/servers/local_server_inspector.h"

namespace pellucor::kit {

struct LocalServerScan {
    LocalServerScan() = delete;

    static constexpr int lowestPort = 1024;

    static std::vector<LocalServer> servers(const std::vector<LocalListener>& listeners,
                                            const LocalServerInspector& inspector);
    // None when lsof could not be started.
    static std::optional<std::vector<LocalServer>> runLsof();
    static std::vector<LocalServer> fromLsofOutput(std::string_view text, const LocalServerInspector& inspector);
    static std::vector<LocalServer> native();

    // The classification rules.
    static bool isContainerEngine(const std::optional<std::string>& path, const std::string& command);
    static bool isDebuggerPort(int port, const std::vector<std::string>& arguments);
    static std::optional<std::string> scriptName(const std::vector<std::string>& arguments);
    static bool isService(const std::string& command, const std::vector<std::string>& arguments);
    static bool isDevRuntime(const std::string& name);
};

}  // namespace pellucor::kit
