/*
 * Builds a WiFiInterfaceState from the folders below sys/class/net, the text table
 * proc/net/wireless and, for the machine's own root, nl80211 over netlink. kernelInterface picks
 * one interface, settles whether it has power and a link, and only then asks linkDetails, whose
 * two callbacks fill one LinkDetails through their context pointer. A state given to setInterface
 * takes the place of all this in interface().
 */
#include "platform/desktop/wifi_client.h"

#include <linux/nl80211.h>
#include <net/if.h>
#include <netlink/genl/ctrl.h>
#include <netlink/genl/genl.h>
#include <sys/socket.h>

#include <algorithm>
#include <charconv>
#include <memory>
#include <mutex>
#include <sstream>
#include <vector>

#include "platform/desktop/sysfs_value.h"

namespace pellucor::platform {

namespace {

namespace fs = std::filesystem;

// Guards chosenInterface.
std::mutex wifiLock;
// A test's interface, in place of the kernel's.
std::optional<std::optional<WiFiInterfaceState>> chosenInterface;

// /proc/net/wireless holds a line an interface; a few thousand bytes.
constexpr std::size_t wirelessTableLimit = 64 << 10;
// The kernel's answer comes at once or not at all.
constexpr int netlinkTimeoutMicroseconds = 500000;
constexpr unsigned upFlag = 0x1;  // IFF_UP

// Lists the interfaces that have a "wireless" folder. Errors end the walk without throwing, so a
// root with no sys/class/net gives an empty list.
std::vector<std::string> wirelessInterfaces(const fs::path& root) {
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(root / "sys/class/net", error), end; !error && it != end; it.increment(error)) {
        std::error_code kindError;
        if (fs::is_directory(it->path() / "wireless", kindError)) names.push_back(it->path().filename().string());
    }
    // Directory order is unspecified; sorting makes kernelInterface's "first" the same on each
    // call.
    std::ranges::sort(names);
    return names;
}

// A figure of /proc/net/wireless ("-56." or "200"): dBm, the old 8-bit
// form taken back below zero.
std::optional<std::int64_t> decibels(std::string field) {
    // The table may put a dot after a figure, which from_chars would leave unread and the check
    // below would then refuse.
    while (!field.empty() && field.back() == '.')
        field.pop_back();
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    // The whole field must be a number: "loud" and an empty field both give none.
    if (error != std::errc() || end != field.data() + field.size()) return std::nullopt;
    // 200 becomes 200 - 256 = -56, while 54 and figures already below zero stay as they are.
    if (value > 63 && value < 256) value -= 256;
    return value;
}

struct SignalLine {
    std::int64_t level = 0;
    std::int64_t noise = 0;
};

// Finds the interface's line by its exact label, colon included, so "wlan1" does not match
// "wlan10:". The table's heading lines fall out by the same test. No line, an unreadable level or
// one not below zero all mean no link.
std::optional<SignalLine> signalOf(const std::string& table, const std::string& name) {
    std::istringstream lines(table);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string label, status, quality, level, noise;
        if (!(fields >> label >> status >> quality >> level >> noise) || label != name + ":") continue;
        const auto dBm = decibels(level);
        if (!dBm || *dBm >= 0) return std::nullopt;
        const auto floor = decibels(noise);
        // −256 (and anything not below zero) is no noise figure.
        return SignalLine{*dBm, floor && *floor < 0 && *floor > -256 ? *floor : 0};
    }
    return std::nullopt;
}

// A soft or a hard block on one rfkill switch is enough. An interface without a phy80211 folder,
// or without a switch in it, counts as not blocked.
bool isBlocked(const fs::path& interface) {
    std::error_code error;
    for (fs::directory_iterator it(interface / "phy80211", error), end; !error && it != end; it.increment(error)) {
        if (!it->path().filename().string().starts_with("rfkill")) continue;
        if (SysfsValue::text(it->path() / "soft") == "1" || SysfsValue::text(it->path() / "hard") == "1") return true;
    }
    return false;
}

// The "0x" is skipped by hand because from_chars takes no prefix: it would read the 0, stop at the
// x and report every interface as down. Flags that are missing or unreadable also count as down.
bool isUp(const fs::path& interface) {
    const auto flags = SysfsValue::text(interface / "flags");
    if (!flags) return false;
    unsigned value = 0;
    const char* first = flags->data() + (flags->starts_with("0x") ? 2 : 0);
    const auto [end, error] = std::from_chars(first, flags->data() + flags->size(), value, 16);
    return error == std::errc() && (value & upFlag) != 0;
}

// What nl80211 adds to the kernel's signal table: the channel's band and
// width, the transmit rate and the standard it runs at.
struct LinkDetails {
    // Stays empty until an answer brings a frequency.
    std::optional<WiFiChannel> channel;
    double transmitRate = 0;
    std::int64_t phyMode = 0;
};

// The ranges are in MHz and half-open where they meet: 2437 gives 1, 5180 gives 2, and 5925
// already falls to 3.
std::int64_t bandOf(std::uint32_t megahertz) {
    if (megahertz >= 2400 && megahertz < 2500) return 1;
    if (megahertz >= 5150 && megahertz < 5925) return 2;
    if (megahertz >= 5925 && megahertz <= 7125) return 3;
    return 0;
}

// Widths without a code here, such as 5 or 10 MHz, give 0 like an unknown one.
std::int64_t widthOf(std::uint32_t width) {
    switch (width) {
        case NL80211_CHAN_WIDTH_20_NOHT:
        case NL80211_CHAN_WIDTH_20:
            return 1;
        case NL80211_CHAN_WIDTH_40:
            return 2;
        case NL80211_CHAN_WIDTH_80:
            return 3;
        case NL80211_CHAN_WIDTH_80P80:
        case NL80211_CHAN_WIDTH_160:
            return 4;
        default:
            return 0;
    }
}

// libnl calls this with a valid message; the result leaves through the context, so the return
// value is NL_SKIP on success and failure alike.
int onInterfaceAnswer(nl_msg* message, void* context) {
    auto& details = *static_cast<LinkDetails*>(context);
    // Attributes are indexed by their type number, hence one slot more than the highest type.
    nlattr* attributes[NL80211_ATTR_MAX + 1] = {};
    auto* header = static_cast<genlmsghdr*>(nlmsg_data(nlmsg_hdr(message)));
    if (nla_parse(attributes, NL80211_ATTR_MAX, genlmsg_attrdata(header, 0), genlmsg_attrlen(header, 0), nullptr) < 0)
        return NL_SKIP;
    // Without a frequency the channel stays empty, even if a width was sent.
    if (!attributes[NL80211_ATTR_WIPHY_FREQ]) return NL_SKIP;
    WiFiChannel channel{bandOf(nla_get_u32(attributes[NL80211_ATTR_WIPHY_FREQ])), 0};
    if (attributes[NL80211_ATTR_CHANNEL_WIDTH])
        channel.width = widthOf(nla_get_u32(attributes[NL80211_ATTR_CHANNEL_WIDTH]));
    details.channel = channel;
    return NL_SKIP;
}

// Unpacks three levels: the message holds the station's info, that holds its transmit bitrate, and
// that holds the rate's figures. If several stations answer, a later one's rate replaces an
// earlier one's.
int onStationAnswer(nl_msg* message, void* context) {
    auto& details = *static_cast<LinkDetails*>(context);
    nlattr* attributes[NL80211_ATTR_MAX + 1] = {};
    auto* header = static_cast<genlmsghdr*>(nlmsg_data(nlmsg_hdr(message)));
    if (nla_parse(attributes, NL80211_ATTR_MAX, genlmsg_attrdata(header, 0), genlmsg_attrlen(header, 0), nullptr) < 0 ||
        !attributes[NL80211_ATTR_STA_INFO])
        return NL_SKIP;
    nlattr* station[NL80211_STA_INFO_MAX + 1] = {};
    if (nla_parse_nested(station, NL80211_STA_INFO_MAX, attributes[NL80211_ATTR_STA_INFO], nullptr) < 0 ||
        !station[NL80211_STA_INFO_TX_BITRATE])
        return NL_SKIP;
    // The 32-bit bitrate is preferred because the 16-bit one ends at 6553.5 Mbit/s. A raw 8667
    // becomes 866.7.
    nlattr* rate[NL80211_RATE_INFO_MAX + 1] = {};
    if (nla_parse_nested(rate, NL80211_RATE_INFO_MAX, station[NL80211_STA_INFO_TX_BITRATE], nullptr) < 0)
        return NL_SKIP;
    // In units of 100 kbit/s.
    if (rate[NL80211_RATE_INFO_BITRATE32])
        details.transmitRate = nla_get_u32(rate[NL80211_RATE_INFO_BITRATE32]) / 10.0;
    else if (rate[NL80211_RATE_INFO_BITRATE])
        details.transmitRate = nla_get_u16(rate[NL80211_RATE_INFO_BITRATE]) / 10.0;
    // Newest standard first. A rate with none of these indices leaves phyMode as it was, 0 unless
    // an earlier station set it.
    if (rate[NL80211_RATE_INFO_EHT_MCS])
        details.phyMode = 7;
    else if (rate[NL80211_RATE_INFO_HE_MCS])
        details.phyMode = 6;
    else if (rate[NL80211_RATE_INFO_VHT_MCS])
        details.phyMode = 5;
    else if (rate[NL80211_RATE_INFO_MCS])
        details.phyMode = 4;
    return NL_SKIP;
}

// One request to nl80211 and its answers, under the socket's time-out.
bool ask(nl_sock* socket, int family, std::uint8_t command, int flags, unsigned index, nl_recvmsg_msg_cb_t answer,
         LinkDetails& details) {
    std::unique_ptr<nl_msg, decltype(&nlmsg_free)> message(nlmsg_alloc(), nlmsg_free);
    if (!message || !genlmsg_put(message.get(), NL_AUTO_PORT, NL_AUTO_SEQ, family, 0, flags, command, 0) ||
        nla_put_u32(message.get(), NL80211_ATTR_IFINDEX, index) < 0)
        return false;
    // Replaces the callback of the request before. The pointer to details must stay valid while
    // answers are received, which it does because that happens within this call.
    if (nl_socket_modify_cb(socket, NL_CB_VALID, NL_CB_CUSTOM, answer, &details) < 0) return false;
    if (nl_send_auto(socket, message.get()) < 0) return false;
    return nl_recvmsgs_default(socket) >= 0;
}

// Gives whatever could be learnt: each early return hands back the defaults, and the outcome of
// the two requests is not checked, so a refused one just leaves its fields unset.
LinkDetails linkDetails(const std::string& name) {
    LinkDetails details;
    const unsigned index = ::if_nametoindex(name.c_str());
    if (index == 0) return details;
    std::unique_ptr<nl_sock, decltype(&nl_socket_free)> socket(nl_socket_alloc(), nl_socket_free);
    if (!socket || genl_connect(socket.get()) < 0) return details;
    // Has to come after genl_connect, which creates the descriptor, and before the family lookup,
    // so that this wait is bounded too.
    timeval timeout{0, netlinkTimeoutMicroseconds};
    ::setsockopt(nl_socket_get_fd(socket.get()), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    const int family = genl_ctrl_resolve(socket.get(), "nl80211");
    if (family < 0) return details;
    ask(socket.get(), family, NL80211_CMD_GET_INTERFACE, 0, index, onInterfaceAnswer, details);
    // A dump, since the request names no station address.
    ask(socket.get(), family, NL80211_CMD_GET_STATION, NLM_F_DUMP, index, onStationAnswer, details);
    return details;
}

}  // namespace

std::optional<WiFiInterfaceState> WiFiClient::interface() {
    {
        // The lock covers only the chosen state; it is released before the kernel is read, so a
        // slow netlink answer does not hold up setInterface.
        std::lock_guard guard(wifiLock);
        if (chosenInterface) return *chosenInterface;
    }
    return kernelInterface("/");
}

void WiFiClient::setInterface(std::optional<WiFiInterfaceState> state) {
    std::lock_guard guard(wifiLock);
    // The outer optional is filled even when state is empty, so setting nullopt makes interface()
    // report no interface rather than return to the kernel's.
    chosenInterface = state;
}

std::optional<WiFiInterfaceState> WiFiClient::kernelInterface(const fs::path& root) {
    const auto names = wirelessInterfaces(root);
    if (names.empty()) return std::nullopt;
    // An unreadable table counts as an empty one: the interface is still reported, but without a
    // link.
    const auto table = SysfsValue::contents(root / "proc/net/wireless", wirelessTableLimit).value_or("");
    // The first interface with a link, else the first that is up, else the first.
    std::optional<std::string> chosen;
    for (const auto& name : names)
        if (!chosen && signalOf(table, name)) chosen = name;
    for (const auto& name : names)
        if (!chosen && isUp(root / "sys/class/net" / name)) chosen = name;
    if (!chosen) chosen = names.front();
    const auto folder = root / "sys/class/net" / *chosen;

    WiFiInterfaceState state;
    state.powerOn = isUp(folder) && !isBlocked(folder);
    const auto signal = signalOf(table, *chosen);
    // A down or blocked interface may still have a line in the table; returning here keeps its
    // stale signal out of the state.
    if (!state.powerOn || !signal) return state;
    state.rssi = signal->level;
    state.noise = signal->noise;
    // nl80211 speaks only of this machine's interfaces.
    const auto details = root == "/" ? linkDetails(*chosen) : LinkDetails{};
    // Filled even if nl80211 said nothing, because a present channel is what marks the interface
    // as associated.
    state.channel = details.channel.value_or(WiFiChannel{});
    state.transmitRate = details.transmitRate;
    state.phyMode = details.phyMode;
    return state;
}

}  // namespace pellucor::platform
