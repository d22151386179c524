#include "platform/desktop/wifi_client.h"

#include <mutex>

namespace pellucor::platform {

namespace {
std::mutex lock;
std::optional<WiFiInterfaceState> current;
}  // namespace

std::optional<WiFiInterfaceState> WiFiClient::interface() {
    std::lock_guard guard(lock);
    return current;
}

void WiFiClient::setInterface(std::optional<WiFiInterfaceState> state) {
    std::lock_guard guard(lock);
    current = state;
}

}  // namespace pellucor::platform
