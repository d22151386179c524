#include "kit/dev/endpoints/network_path_monitor.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

namespace pellucor::kit {

namespace {

class NetlinkPathMonitor : public NetworkPathMonitor {
  public:
    ~NetlinkPathMonitor() override { cancel(); }

    void start(Handler handler) override {
        if (thread_.joinable()) return;
        wake_ = ::eventfd(0, EFD_CLOEXEC);
        socket_ = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
        if (socket_ >= 0) {
            sockaddr_nl address{};
            address.nl_family = AF_NETLINK;
            address.nl_groups =
                RTMGRP_LINK | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR;
            if (::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
                ::close(socket_);
                socket_ = -1;
            }
        }
        thread_ = std::thread([this, handler = std::move(handler)] { run(handler); });
    }

    void cancel() override {
        if (!thread_.joinable()) return;
        const std::uint64_t one = 1;
        [[maybe_unused]] auto written = ::write(wake_, &one, sizeof one);
        thread_.join();
        if (socket_ >= 0) ::close(socket_);
        ::close(wake_);
        socket_ = wake_ = -1;
    }

  private:
    void run(const Handler& handler) {
        handler(hasDefaultRoute());
        char buffer[8192];
        while (true) {
            pollfd fds[2] = {{wake_, POLLIN, 0}, {socket_, POLLIN, 0}};
            const int count = socket_ >= 0 ? 2 : 1;
            if (::poll(fds, static_cast<nfds_t>(count), -1) < 0) continue;
            if (fds[0].revents) return;
            if (count == 2 && fds[1].revents) {
                // Every message of the burst read, one answer for all.
                while (::recv(socket_, buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
                }
                handler(hasDefaultRoute());
            }
        }
    }

    std::thread thread_;
    int socket_ = -1;
    int wake_ = -1;
};

}  // namespace

std::unique_ptr<NetworkPathMonitor> NetworkPathMonitor::system() { return std::make_unique<NetlinkPathMonitor>(); }

bool NetworkPathMonitor::hasDefaultRoute() {
    std::ifstream v4("/proc/net/route");
    std::string line;
    std::getline(v4, line);  // the heading
    while (std::getline(v4, line)) {
        std::istringstream fields(line);
        std::string name, destination;
        if (fields >> name >> destination && destination == "00000000") return true;
    }
    std::ifstream v6("/proc/net/ipv6_route");
    while (std::getline(v6, line)) {
        std::istringstream fields(line);
        std::string destination, length;
        if (fields >> destination >> length && destination == std::string(32, '0') && length == "00" &&
            line.find(" lo") == std::string::npos)
            return true;
    }
    return false;
}

}  // namespace pellucor::kit
