#include "platform/desktop/wifi_client.h"

#include <mutex>

namespace pellucor::platform {

namespace {
std::mutex wifiLock;
std::optional<WiFiInterfaceState> currentInterface;
}  // namespace

std::optional<WiFiInterfaceState> WiFiClient::interface() {
    std::lock_guard guard(wifiLock);
    return currentInterface;
}

void WiFiClient::setInterface(std::optional<WiFiInterfaceState> state) {
    std::lock_guard guard(wifiLock);
    currentInterface = state;
}

}  // namespace pellucor::platform
