/*
 * Checks how listeners are gathered, from fixed text up to the live system. The first tests feed
 * lsof field output and kernel TCP tables to the parsers and compare whole results, so they depend
 * on no running process. The last one opens real sockets in the test process, on ports the kernel
 * picks, and looks for them under its own pid in both the native scan and the lsof run.
 */
#include "kit/dev/servers/local_listener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace pellucor::kit {
namespace {

// The first letter of a line tells its meaning: "p" opens a process, "c" names it and "n" adds an
// endpoint. Other lines, such as "f3", are passed over, and carriage returns are stripped.
TEST(LocalListenersParse, FieldOutput) {
    struct Case {
        const char* text;
        std::vector<LocalListener> expected;
    };
    // A pid that is no number, or too large as 99999999999 is, becomes 0 and its entry is kept;
    // "+7" still reads as 7.
    const Case cases[] = {
        {"p123\ncnode\nn*:3000\nn[::1]:3000\np456\ncpostgres\nn127.0.0.1:5432\n",
         {{123, "node", {"*:3000", "[::1]:3000"}}, {456, "postgres", {"127.0.0.1:5432"}}}},
        // An endpoint before the command is dropped.
        {"p12\nn*:80\ncweb", {{12, "web", {}}}},
        {"pabc\ncx\nn*:1", {{0, "x", {"*:1"}}}},
        {"p+7\ncx", {{7, "x", {}}}},
        {"p99999999999\ncx", {{0, "x", {}}}},
        {"p1\r\n\r\ncweb\r\nf3\r\nn*:8080\r\n\n", {{1, "web", {"*:8080"}}}},
        // A process without a command yields nothing; a later "c" wins.
        {"p5\nn*:1\np6\nca\ncb\nn*:2", {{6, "b", {"*:2"}}}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LocalListeners::parse(c.text), c.expected) << c.text;
}

TEST(LocalListenersTables, EndpointForms) {
    const char* tcp =
        "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
        "   0: 0100007F:0BB8 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 101 1 0 100 0\n"
        "   1: 00000000:0BB9 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 102 1 0 100 0\n"
        "   2: 0100007F:0BBA 0100007F:9C40 01 00000000:00000000 00:00000000 00000000     0        0 103 1 0 100 0\n"
        "   3: garbage\n";
    // An IPv6 address is four such words, each reversed on its own: the last one, 01000000, holds
    // the bytes 0, 0, 0, 1 and gives ::1.
    const char* tcp6 =
        "  sl  local_address                         remote_address                        st …\n"
        "   0: 00000000000000000000000000000000:0BB8 00000000000000000000000000000000:0000 0A 00000000:00000000 "
        "00:00000000 00000000     0        0 201 1\n"
        "   1: 00000000000000000000000001000000:0BB8 00000000000000000000000000000000:0000 0A 00000000:00000000 "
        "00:00000000 00000000     0        0 202 1\n";
    const std::map<std::uint64_t, std::string> v4{{101, "127.0.0.1:3000"}, {102, "*:3001"}};
    const std::map<std::uint64_t, std::string> v6{{201, "*:3000"}, {202, "[::1]:3000"}};
    EXPECT_EQ(LocalListeners::listeningSockets(tcp, false), v4);
    EXPECT_EQ(LocalListeners::listeningSockets(tcp6, true), v6);
}

// A listening socket closed with its scope. `port` stays 0 when binding or listening failed, for
// instance on a machine without IPv6, and callers test for that.
struct Listener {
    explicit Listener(int family, const char* host) {
        fd = ::socket(family, SOCK_STREAM, 0);
        // Zeroed, so the port asked for is 0 and the kernel picks a free one, which `getsockname`
        // then reports.
        sockaddr_storage storage{};
        socklen_t length = 0;
        if (family == AF_INET) {
            auto* address = reinterpret_cast<sockaddr_in*>(&storage);
            address->sin_family = AF_INET;
            ::inet_pton(AF_INET, host, &address->sin_addr);
            length = sizeof(sockaddr_in);
        } else {
            auto* address = reinterpret_cast<sockaddr_in6*>(&storage);
            address->sin6_family = AF_INET6;
            ::inet_pton(AF_INET6, host, &address->sin6_addr);
            // Keeps the "::" socket to IPv6 whatever the system default is.
            int only = 1;
            ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &only, sizeof only);
            length = sizeof(sockaddr_in6);
        }
        if (::bind(fd, reinterpret_cast<sockaddr*>(&storage), length) != 0 || ::listen(fd, 4) != 0) return;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&storage), &length);
        port = ntohs(family == AF_INET ? reinterpret_cast<sockaddr_in*>(&storage)->sin_port
                                       : reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port);
    }
    ~Listener() { ::close(fd); }
    int fd = -1;
    int port = 0;
};

// The pid must match too, so another process's listener on the same endpoint can't satisfy the
// test.
bool lists(const std::vector<LocalListener>& listeners, const std::string& endpoint) {
    return std::any_of(listeners.begin(), listeners.end(), [&](const LocalListener& listener) {
        return listener.pid == ::getpid() &&
               std::find(listener.endpoints.begin(), listener.endpoints.end(), endpoint) != listener.endpoints.end();
    });
}

TEST(LocalListenersScan, FindsOurListenersPastManyDescriptors) {
    // Descriptors are given out lowest first, so the sockets opened next land behind these 300 and
    // the scan has to read that far.
    std::vector<int> spare;
    for (int i = 0; i < 300; ++i)
        spare.push_back(::open("/dev/null", O_RDONLY));
    Listener loopback(AF_INET, "127.0.0.1"), any(AF_INET, "0.0.0.0");
    ASSERT_GT(loopback.port, 0);
    const auto native = LocalListeners::scan();
    EXPECT_TRUE(lists(native, "127.0.0.1:" + std::to_string(loopback.port)));
    EXPECT_TRUE(lists(native, "*:" + std::to_string(any.port)));

    Listener six(AF_INET6, "::1"), sixAny(AF_INET6, "::");
    // Without IPv6 this part is passed over instead of failing.
    if (six.port > 0) {
        const auto again = LocalListeners::scan();
        EXPECT_TRUE(lists(again, "[::1]:" + std::to_string(six.port)));
        EXPECT_TRUE(lists(again, "*:" + std::to_string(sixAny.port)));
    }

    const auto lsof = LocalListeners::runLsof();
    ASSERT_TRUE(lsof);
    EXPECT_TRUE(lists(*lsof, "127.0.0.1:" + std::to_string(loopback.port)));
    for (int fd : spare)
        ::close(fd);
}

}  // namespace
}  // namespace pellucor::kit
