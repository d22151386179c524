/*
 * Lays out throwaway copies of the kernel's network files under a temporary root and checks what
 * NetworkPath::read reports from them: status, interfaces in use, interfaces available and
 * expense. A test rewrites a link or the route tables and reads again, so each stage builds on the
 * files left by the one before. The last test instead starts a live watch in a child process that
 * may create no threads.
 */
#include "platform/desktop/network_path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/foundation/tests/temporary_folder.h"
#include "platform/foundation/tests/thread_limit.h"

namespace pellucor::platform {
namespace {

using InterfaceType = NetworkPath::InterfaceType;

// Paths below root mirror the kernel's absolute ones, so root.path() can be handed to
// NetworkPath::read as the root to read under.
struct FakeLinks {
    testing::TemporaryFolder root;
    void link(const std::string& name, const std::string& type, const std::string& state, bool device,
              bool wireless = false) const {
        const auto folder = std::filesystem::path(root.path()) / "sys/class/net" / name;
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "type") << type << "\n";
        std::ofstream(folder / "operstate") << state << "\n";
        // Only the presence of these folders can matter, as they stay empty. A later call for the
        // same name rewrites type and operstate but leaves folders made earlier.
        if (device) std::filesystem::create_directories(folder / "device");
        if (wireless) std::filesystem::create_directories(folder / "wireless");
    }
    // Each call replaces both tables. Leaving out ipv6 empties that file, so an earlier IPv6 route
    // does not linger.
    void routes(const std::string& ipv4, const std::string& ipv6 = "") const {
        std::filesystem::create_directories(std::filesystem::path(root.path()) / "proc/net");
        std::ofstream(root / "proc/net/route")
            << "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
            << ipv4;
        std::ofstream(root / "proc/net/ipv6_route") << ipv6;
    }
};

TEST(NetworkPathTest, TheDefaultRouteSaysWhatIsUsed) {
    FakeLinks links;
    links.link("lo", "772", "unknown", false);
    links.link("wlp2s0", "1", "up", true, true);
    // Same type as wlp2s0; only the wireless folder sets the two apart.
    links.link("enp3s0", "1", "up", true);
    links.link("docker0", "1", "down", false);
    links.link("wwan0", "519", "down", true);
    // The first row, with destination and mask zero, is the default route; the second covers only
    // the local subnet.
    links.routes(
        "wlp2s0\t00000000\t0102A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"
        "wlp2s0\t0002A8C0\t00000000\t0001\t0\t0\t600\t00FFFFFF\t0\t0\t0\n");
    auto path = NetworkPath::read(links.root.path());
    EXPECT_EQ(path, (NetworkPath{NetworkPath::Status::satisfied,
                                 {InterfaceType::wifi},
                                 {InterfaceType::wiredEthernet, InterfaceType::wifi}}));

    // Only an IPv6 default route, over the cable.
    links.routes("",
                 "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
                 "fe800000000000000000000000000001 00000400 00000001 00000000 00000003 enp3s0\n");
    path = NetworkPath::read(links.root.path());
    EXPECT_TRUE(path.uses(InterfaceType::wiredEthernet));
    EXPECT_FALSE(path.uses(InterfaceType::wifi));

    // A cellular link that carries the route is expensive.
    links.link("wwan0", "519", "up", true);
    links.routes("wwan0\t00000000\t00000000\t0001\t0\t0\t0\t00000000\t0\t0\t0\n");
    path = NetworkPath::read(links.root.path());
    EXPECT_TRUE(path.uses(InterfaceType::cellular));
    EXPECT_TRUE(path.isExpensive);

    // Links are still up here, but with no default route in either table the path is unsatisfied.
    links.routes("");
    EXPECT_EQ(NetworkPath::read(links.root.path()).status, NetworkPath::Status::unsatisfied);
    EXPECT_EQ(NetworkPath::read("/nonexistent"), NetworkPath{});
}

// A root's files may be FIFOs: each reads as absent, never as a wait.
TEST(NetworkPathTest, FifosInTheRootReadAsAbsent) {
    FakeLinks links;
    links.link("enp3s0", "1", "up", true);
    links.link("wlp2s0", "1", "up", true, true);
    links.routes("enp3s0\t00000000\t0102A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n");
    for (const char* file : {"sys/class/net/wlp2s0/operstate", "proc/net/ipv6_route"}) {
        // mkfifo fails on a name that exists, so the regular file goes first. Without its
        // operstate wlp2s0 drops out of the available list, though its other files remain.
        std::filesystem::remove(links.root / file);
        ASSERT_EQ(::mkfifo((links.root / file).c_str(), 0600), 0);
    }
    EXPECT_EQ(
        NetworkPath::read(links.root.path()),
        (NetworkPath{NetworkPath::Status::satisfied, {InterfaceType::wiredEthernet}, {InterfaceType::wiredEthernet}}));
    std::filesystem::remove(links.root / "proc/net/route");
    ASSERT_EQ(::mkfifo((links.root / "proc/net/route").c_str(), 0600), 0);
    EXPECT_EQ(NetworkPath::read(links.root.path()).status, NetworkPath::Status::unsatisfied);
}

// A watch no thread can be started for watches nothing; the process goes on.
TEST(NetworkPathTest, AWatchWithoutAThreadWatchesNothing) {
    // This style runs the test binary afresh for the child, and the thread limit stays in that
    // child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto watchWithoutThreads = [] {
        // Exit code 2 keeps a limit that could not be set from passing as success.
        if (!testing::limitThreadsToNone()) std::_Exit(2);
        auto watch = NetworkPathSource::system()->watch([] {});
        watch.cancel();
        std::_Exit(0);
    };
    EXPECT_EXIT(watchWithoutThreads(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace pellucor::platform
