// The engine's answers and the docker tool's lines are outside input: any
// bytes must read without fault as a response, a list or nothing, and what
// reads keeps the records' own bounds.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kit/dev/containers/container_socket.h"
#include "kit/dev/containers/engine_container.h"

using namespace pellucor::kit;

namespace {

void check(const std::vector<EngineContainer>& containers) {
    for (const auto& container : containers) {
        if (container.id.empty() || container.name.empty()) __builtin_trap();
        if (container.project && container.project->empty()) __builtin_trap();
        for (const auto& port : container.ports)
            if (port.host.empty()) __builtin_trap();
        (void)container.shortImage();
        (void)container.needsAttention();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (auto response = ContainerSocket::decodeResponse(bytes)) {
        if (response->body.size() > bytes.size()) __builtin_trap();
    }
    if (auto list = containersFromEngineJSON(bytes)) check(*list);
    check(containersFromCLIOutput(bytes));
    const auto ports = ContainerPortMapping::fromCLI(bytes);
    if (ports.size() > 8 * (bytes.size() / 4 + 1)) __builtin_trap();
    (void)EngineContainerFailure::fromErrorText(bytes);
    return 0;
}
