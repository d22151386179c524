#pragma once

// Asks the container engine for its container list straight over its Unix
// socket: one HTTP/1.1 request, one response, one deadline for the whole
// exchange, a 16 MiB cap. Blocks its caller; never on the main thread.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "kit/dev/containers/engine_container.h"

namespace pellucor::kit {

struct ContainerSocketScan {
    enum class Kind { running, notInstalled, stopped, noAnswer };
    Kind kind = Kind::noAnswer;
    // In display order; only for `running`.
    std::vector<EngineContainer> containers;

    friend bool operator==(const ContainerSocketScan&, const ContainerSocketScan&) = default;
};

struct ContainerSocket {
    ContainerSocket() = delete;

    static constexpr std::string_view request =
        "GET /containers/json HTTP/1.1\r\nHost: docker\r\nConnection: close\r\n\r\n";
    static constexpr std::size_t responseLimit = 16u << 20;
    static constexpr std::size_t longestPath = 103;

    static ContainerSocketScan scan(double timeout);
    static ContainerSocketScan scan(const std::optional<std::string>& path, double timeout);
    static bool engineInstalled();

    struct Response {
        int status = 0;
        std::string body;
    };
    // A whole response's status and body; none when it is not one.
    static std::optional<Response> decodeResponse(std::string_view bytes);
    // Whether the bytes so far hold the whole response.
    static bool isComplete(std::string_view bytes);
    // The chunked coding's body; none when it is malformed or unfinished.
    static std::optional<std::string> dechunk(std::string_view bytes);

    enum class Failure { refused, failed };
    // The response bytes of one exchange on the socket at `path`.
    static std::variant<std::string, Failure> exchange(const std::string& path, double timeout);
};

}  // namespace pellucor::kit
