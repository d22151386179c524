#pragma once

// Whether the Mac is online and over what (Wi-Fi, Ethernet, cellular or
// something else), and whether the link costs or is held back: a shared
// monitor that watches the network path while a view wants it and publishes
// on the main thread, a demo value in place of the live one, and the texts
// of transfer rates with the full scale of a rate graph.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/desktop/network_path.h"
#include "platform/foundation/published.h"
#include "platform/foundation/serial_queue.h"

namespace pellucor::kit {

struct NetworkConnection {
    enum class Medium { none, wifi, wired, cellular, other };

    // Offline always has no medium.
    NetworkConnection(bool isOnline, Medium medium, bool isExpensive, bool isConstrained)
        : isOnline(isOnline),
          medium(isOnline ? medium : Medium::none),
          isExpensive(isExpensive),
          isConstrained(isConstrained) {}

    bool isOnline;
    Medium medium;
    bool isExpensive;
    bool isConstrained;
    bool operator==(const NetworkConnection&) const = default;

    static const NetworkConnection offline;
    static NetworkConnection from(const platform::NetworkPath& path);
    static Medium chooseMedium(const std::function<bool(Medium)>& uses, const std::vector<Medium>& available);

    bool isHotspot() const { return medium == Medium::wifi && isExpensive; }
    std::string title() const;
    std::string symbol() const;
};
std::string_view rawValue(NetworkConnection::Medium medium);

class NetworkConnectionMonitor : public std::enable_shared_from_this<NetworkConnectionMonitor> {
  public:
    using MakePathMonitor = std::function<std::unique_ptr<platform::NetworkPathMonitor>()>;

    static std::shared_ptr<NetworkConnectionMonitor> shared();
    static std::shared_ptr<NetworkConnectionMonitor> make(MakePathMonitor makePathMonitor);
    ~NetworkConnectionMonitor();

    platform::Published<std::optional<NetworkConnection>>& connection() { return connection_; }
    const std::optional<NetworkConnection>& demo() const { return demo_; }
    void setDemo(std::optional<NetworkConnection> demo);
    void setWanted(bool wanted, const std::string& key);
    bool isRunning() const { return monitor_ != nullptr; }
    std::int64_t generation() const { return generation_; }

  private:
    explicit NetworkConnectionMonitor(MakePathMonitor makePathMonitor);
    void reconcile();
    void start();
    void stop();
    void publish(std::optional<NetworkConnection> value);

    MakePathMonitor makePathMonitor_;
    platform::Published<std::optional<NetworkConnection>> connection_;
    std::optional<NetworkConnection> demo_;
    std::set<std::string> wanted_;
    std::int64_t generation_ = 0;
    platform::SerialQueue queue_;
    // After the queue: it is cancelled before the queue ends.
    std::unique_ptr<platform::NetworkPathMonitor> monitor_;
};

namespace NetworkSpeedText {
inline constexpr const char* widestNumber = "000";
// ("1.5", "KB/s") for 1,500 bytes a second.
std::pair<std::string, std::string> parts(double bytesPerSecond, const std::string& locale);
std::string string(double bytesPerSecond, const std::string& locale);
}  // namespace NetworkSpeedText

namespace NetworkGraphScale {
inline constexpr double floor = 20000;
double ceiling(const std::vector<std::vector<std::optional<double>>>& series);
}  // namespace NetworkGraphScale

}  // namespace pellucor::kit
