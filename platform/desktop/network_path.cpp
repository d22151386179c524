/*
 * Reads the machine's network path from kernel files and keeps a monitor's handler told of it. A
 * read lists the links that are up, ranks them by kind and marks as used those with a default
 * route. The system source adds a thread that waits on a routing socket; when it wakes, the
 * monitor's callback queues a fresh read, so both the reading and the handler run on the monitor's
 * queue.
 */
#include "platform/desktop/network_path.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>

#include "platform/desktop/sysfs_value.h"

namespace pellucor::platform {
namespace {

using InterfaceType = NetworkPath::InterfaceType;

// A root's files may be FIFOs: each is read without blocking, and bounded.
std::string linkValue(const std::filesystem::path& file) { return SysfsValue::text(file).value_or(""); }

// Enough for a full routing table's first hundred thousand routes.
constexpr std::size_t routeTableLimit = 16 << 20;

// A table that cannot be read gives an empty stream, and so counts as having no routes.
std::istringstream routeTable(const std::filesystem::path& file) {
    return std::istringstream(SysfsValue::head(file, routeTableLimit).value_or(""));
}

// The kind of a link by what the kernel says of it.
InterfaceType typeOf(const std::filesystem::path& link, const std::string& name) {
    // Wireless is tested first because Wi-Fi links also report type 1 with a device, and would
    // pass for wired below. The error argument makes a failed lookup answer false instead of
    // throwing.
    std::error_code error;
    if (std::filesystem::exists(link / "wireless", error) || std::filesystem::exists(link / "phy80211", error))
        return InterfaceType::wifi;
    const auto type = linkValue(link / "type");
    if (type == "772") return InterfaceType::loopback;
    if (name.starts_with("wwan") || name.starts_with("rmnet") || type == "519" || type == "530")
        return InterfaceType::cellular;
    // Ethernet framing with hardware behind it; bridges and virtual pairs
    // have none.
    if (type == "1" && std::filesystem::exists(link / "device", error)) return InterfaceType::wiredEthernet;
    return InterfaceType::other;
}

// Links that carry a default route, from the IPv4 and IPv6 tables.
std::set<std::string> defaultRouteLinks(const std::filesystem::path& root) {
    std::set<std::string> out;
    auto routes = routeTable(root / "proc/net/route");
    std::string line;
    std::getline(routes, line);  // the heading
    for (int count = 0; count < 100000 && std::getline(routes, line); ++count) {
        std::istringstream fields(line);
        std::string name, destination, gateway, flags, references, use, metric, mask;
        if (fields >> name >> destination >> gateway >> flags >> references >> use >> metric >> mask &&
            destination == "00000000" && mask == "00000000")
            out.insert(name);
    }
    // This table has no heading, so its first row counts. The kernel can list an unreachable
    // default route on lo, which is why that name is left out.
    auto routes6 = routeTable(root / "proc/net/ipv6_route");
    for (int count = 0; count < 100000 && std::getline(routes6, line); ++count) {
        std::istringstream fields(line);
        std::string destination, length, source, sourceLength, next, metric, references, use, flags, name;
        if (fields >> destination >> length >> source >> sourceLength >> next >> metric >> references >> use >> flags >>
                name &&
            destination == std::string(32, '0') && length == "00" && name != "lo")
            out.insert(name);
    }
    return out;
}

class SystemPathSource : public NetworkPathSource {
  public:
    NetworkPath current() override { return NetworkPath::read(); }

    // Any failure to set up gives an empty subscription, with whatever was opened closed again.
    Subscription watch(std::function<void()> changed) override {
        const int socket = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
        if (socket < 0) return {};
        sockaddr_nl address{};
        address.nl_family = AF_NETLINK;
        address.nl_groups =
            RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_IFADDR | RTMGRP_IPV6_ROUTE;
        // Writing to this descriptor is what wakes the thread from its endless poll when the
        // subscription ends.
        const int stop = ::eventfd(0, EFD_CLOEXEC);
        if (stop < 0 || ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(socket);
            if (stop >= 0) ::close(stop);
            return {};
        }
        // Out of threads: nothing watches, and the path is read when asked.
        std::shared_ptr<std::thread> thread;
        try {
            thread = std::make_shared<std::thread>([socket, stop, changed = std::move(changed)] {
                char buffer[16384];
                for (;;) {
                    pollfd entries[2] = {{socket, POLLIN, 0}, {stop, POLLIN, 0}};
                    // The entries are rebuilt with zero revents each round, so an interrupted poll
                    // falls through both tests below and waits again.
                    if (::poll(entries, 2, -1) < 0 && errno != EINTR) break;
                    if (entries[1].revents) break;
                    if (!(entries[0].revents & POLLIN)) continue;
                    // One change comes as a burst of messages: read them all, then
                    // tell once.
                    while (::recv(socket, buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
                    }
                    // The messages' contents are dropped: they only signal that the files should
                    // be read again.
                    changed();
                }
            });
        } catch (const std::system_error&) {
            ::close(socket);
            ::close(stop);
            return {};
        }
        // The order matters: wake the thread, wait for it, then close. Closing earlier could leave
        // it polling a number already reused for another file. The thread cannot join itself, so
        // `changed` must not end the subscription.
        return Subscription([thread, socket, stop] {
            const std::uint64_t one = 1;
            [[maybe_unused]] const auto written = ::write(stop, &one, sizeof one);
            if (thread->joinable()) thread->join();
            ::close(socket);
            ::close(stop);
        });
    }
};

}  // namespace

NetworkPath NetworkPath::read(const std::filesystem::path& root) {
    NetworkPath path;
    const auto routed = defaultRouteLinks(root);
    std::vector<std::filesystem::path> links;
    std::error_code error;
    // The error form of each step too: a folder that fails mid-listing ends
    // the list instead of throwing.
    for (std::filesystem::directory_iterator entry(root / "sys/class/net", error), end; !error && entry != end;
         entry.increment(error))
        links.push_back(entry->path());
    // Directory order is not fixed; sorting here, with the stable sort below, keeps links of one
    // kind in name order.
    std::ranges::sort(links);
    std::vector<std::pair<InterfaceType, std::string>> up;
    for (const auto& link : links) {
        const auto name = link.filename().string();
        const auto type = typeOf(link, name);
        if (type == InterfaceType::loopback) continue;
        const auto state = linkValue(link / "operstate");
        // Some drivers leave operstate at "unknown", so a carrier of 1 then counts as up.
        if (state != "up" && !(state == "unknown" && linkValue(link / "carrier") == "1")) continue;
        up.emplace_back(type, name);
    }
    // Wired before wireless before cellular, as the system prefers them.
    const auto rank = [](InterfaceType type) {
        return type == InterfaceType::wiredEthernet ? 0
               : type == InterfaceType::wifi        ? 1
               : type == InterfaceType::cellular    ? 2
                                                    : 3;
    };
    std::ranges::stable_sort(up, {}, [&](const auto& link) { return rank(link.first); });
    for (const auto& [type, name] : up) {
        // Two wired links put their type here twice, but only once in the used set.
        path.available.push_back(type);
        if (routed.contains(name)) path.used.insert(type);
    }
    // With eth0 and wlan0 up and the default route on wlan0 alone, available is wired then Wi-Fi,
    // used is Wi-Fi, and the path is satisfied. Links without a default route leave it
    // unsatisfied.
    path.status = path.used.empty() ? Status::unsatisfied : Status::satisfied;
    path.isExpensive = path.uses(InterfaceType::cellular);
    return path;
}

std::shared_ptr<NetworkPathSource> NetworkPathSource::system() { return std::make_shared<SystemPathSource>(); }

NetworkPathMonitor::NetworkPathMonitor(std::shared_ptr<NetworkPathSource> source) : source_(std::move(source)) {}

NetworkPathMonitor::~NetworkPathMonitor() { cancel(); }

void NetworkPathMonitor::start(SerialQueue& queue) {
    // The copies let a queued delivery outlive the monitor. The queue is held by reference, so it
    // must last as long as the watch.
    auto deliver = [source = source_, handler = handler_, state = state_, &queue] {
        queue.async([source, handler, state] {
            const auto path = source->current();
            // The lock is taken after the read, so cancel never waits for file access, and is held
            // while the handler runs. The handler must therefore not call cancel, which takes the
            // same mutex.
            std::lock_guard lock(state->lock);
            if (!state->cancelled && handler) handler(path);
        });
    };
    deliver();
    watch_ = source_->watch(deliver);
}

// Ending the watch first stops new deliveries from being queued; the flag then silences those
// still waiting. It is never cleared, so a cancelled monitor stays silent even if started again.
void NetworkPathMonitor::cancel() {
    watch_.cancel();
    std::lock_guard lock(state_->lock);
    state_->cancelled = true;
}

}  // namespace pellucor::platform
