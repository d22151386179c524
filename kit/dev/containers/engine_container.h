#pragma once

// The container monitor's values: one container of the engine with its
// published ports, the three actions on a container, the failure texts they
// produce, the kind of engine; and the small rules the parsers and views
// share (state, short image name, port links, display order).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace pellucor::kit {

struct ContainerPortMapping {
    std::string host;
    int port = 0;

    friend bool operator==(const ContainerPortMapping&, const ContainerPortMapping&) = default;

    std::string address() const;
    // "https" for 443 and 8443, else "http"; none when no valid address.
    std::optional<std::string> url() const;

    // The published TCP ports of the engine's "Ports" array.
    static std::vector<ContainerPortMapping> fromEngine(const nlohmann::json& ports);
    // The published TCP ports of the command line's "Ports" text.
    static std::vector<ContainerPortMapping> fromCLI(std::string_view text);
};

struct EngineContainer {
    enum class State { running, restarting, paused, created, exited, dead, removing, unknown };

    // The engine's identifier, cut to 12 characters.
    std::string id;
    // Never empty: the id when the engine gives no name.
    std::string name;
    std::string image;
    State state = State::unknown;
    std::string status;
    std::vector<ContainerPortMapping> ports;
    std::optional<std::string> project;

    friend bool operator==(const EngineContainer&, const EngineContainer&) = default;

    static std::optional<State> stateFromRawValue(std::string_view text);
    static std::string_view rawValue(State state);
    static State stateFromStatus(std::string_view status);
    static State resolve(const std::optional<std::string>& state, std::string_view status);

    bool isUp() const;
    bool canStart() const;
    bool isUnhealthy() const;
    bool needsAttention() const;
    std::string shortImage() const;

    // Up first, then created, then the rest; by name within each, as a file
    // browser orders names; stable.
    static std::vector<EngineContainer> sorted(std::vector<EngineContainer> containers);

    // One object of the engine's list answer, or one line of the command
    // line's JSON output; none when it names no container.
    static std::optional<EngineContainer> fromEngineRecord(const nlohmann::json& record);
    static std::optional<EngineContainer> fromCLILine(std::string_view line);
    // The value of `key` in a "k=v,k=v" labels text; none when absent or empty.
    static std::optional<std::string> label(std::string_view key, std::string_view labels);
};

enum class EngineContainerAction { start, stop, restart };

// The docker subcommand, and the texts of the action's button.
std::string_view rawValue(EngineContainerAction action);
std::string_view title(EngineContainerAction action);
std::string_view symbolName(EngineContainerAction action);
std::string_view progressTitle(EngineContainerAction action);
std::optional<EngineContainerAction> engineContainerAction(std::string_view rawValue);

struct EngineContainerFailure {
    // One line for the container's row.
    std::string shortText;
    // Every line of the error, for details.
    std::string fullText;

    friend bool operator==(const EngineContainerFailure&, const EngineContainerFailure&) = default;

    static EngineContainerFailure fromErrorText(std::string_view text);
};

enum class ContainerEngineKind { dockerDesktop, orbStack, other };

// The engine's list answer: none when the body is no JSON array.
std::optional<std::vector<EngineContainer>> containersFromEngineJSON(std::string_view body);
// The same with an empty list for an unreadable body.
std::vector<EngineContainer> containersFromJSON(std::string_view body);
// The command line's list output, in output order.
std::vector<EngineContainer> containersFromCLIOutput(std::string_view text);

}  // namespace pellucor::kit
