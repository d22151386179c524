// Real unmounts, in a private mount namespace of a child process (root
// only): a volume unmounts and leaves the mount table, a busy one is refused
// and said so, and a forced eject detaches it. udisks2 is asked first; on a
// bus where it does not answer, umount2 does the work.

#include "kit/system/storage/linux_volume_service.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/desktop/tests/private_bus.h"

namespace pellucor::kit {
namespace {

bool mountedAt(const std::string& path) {
    std::ifstream mounts("/proc/self/mounts");
    std::stringstream text;
    text << mounts.rdbuf();
    return text.str().find(" " + path + " ") != std::string::npos;
}

// In a child of its own (a death test): a private namespace with a tmpfs at
// a fresh folder. Exits 0 when every check held, else the failing check's number.
void inPrivateMount(void (*checks)(const std::string& folder, LinuxVolumeService& service)) {
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        std::_Exit(90);
    char pattern[] = "/tmp/pellucor-volume-XXXXXX";
    const std::string folder = ::mkdtemp(pattern);
    if (::mount("pellucor-test", folder.c_str(), "tmpfs", 0, "size=1m") != 0) std::_Exit(91);
    LinuxVolumeService service(MountTable(), "unix:path=/nonexistent/bus");
    checks(folder, service);
    std::_Exit(0);
}

void require(bool held, int number) {
    if (!held) std::_Exit(number);
}

class LinuxVolumeServiceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "unmounting needs root";
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }
};

TEST_F(LinuxVolumeServiceTest, UnmountsAVolumeAndRefusesABusyOne) {
    EXPECT_EXIT(inPrivateMount([](const std::string& folder, LinuxVolumeService& service) {
                    require(mountedAt(folder), 1);
                    // Busy while we stand in it.
                    require(::chdir(folder.c_str()) == 0, 2);
                    require(!service.unmountAndEject(folder), 3);
                    require(service.lastRefusal() == "it is in use", 4);
                    require(mountedAt(folder), 5);
                    require(::chdir("/") == 0, 6);
                    require(service.unmountAndEject(folder), 7);
                    require(!mountedAt(folder), 8);
                }),
                ::testing::ExitedWithCode(0), "");
}

TEST_F(LinuxVolumeServiceTest, AForcedEjectDetachesABusyVolume) {
    EXPECT_EXIT(inPrivateMount([](const std::string& folder, LinuxVolumeService& service) {
                    require(::chdir(folder.c_str()) == 0, 1);
                    require(service.startForcedEject(folder), 2);
                    require(!mountedAt(folder), 3);
                }),
                ::testing::ExitedWithCode(0), "");
}

// udisks2 on a private bus, over a laptop's mount table where /dev/sdb1 is
// the stick: the filesystem is unmounted, then its drive ejected; a busy
// one is refused with udisks2's own reason, and umount2 is not tried.
TEST(LinuxVolumeService, EjectsThroughUdisksWhereItAnswers) {
    if (!platform::testing::PrivateBus::installed()) GTEST_SKIP() << "dbus-daemon is not installed";
    char pattern[] = "/tmp/pellucor-volumes-XXXXXX";
    const std::filesystem::path root = ::mkdtemp(pattern);
    std::filesystem::create_directories(root / "proc/self");
    std::filesystem::copy_file(std::filesystem::path(STORAGE_FIXTURES) / "mountinfo", root / "proc/self/mountinfo");
    for (const char* behaviour : {"", "busy"}) {
        platform::testing::PrivateBus bus;
        bus.start();
        ASSERT_TRUE(bus.started());
        ASSERT_TRUE(bus.startService(PELLUCOR_VOLUME_SERVICE_STAND_IN, {behaviour}));
        LinuxVolumeService service(MountTable(root), bus.address());
        if (std::string(behaviour).empty()) {
            EXPECT_TRUE(service.unmountAndEject("/media/ada/USB STICK"));
            EXPECT_EQ(bus.log(), "ready\nunmount force=0\neject\n");
            EXPECT_TRUE(service.startForcedEject("/media/ada/USB STICK"));
            EXPECT_TRUE(bus.logSays("unmount force=1"));
        } else {
            EXPECT_FALSE(service.unmountAndEject("/media/ada/USB STICK"));
            EXPECT_EQ(service.lastRefusal(), "Target is busy");
            EXPECT_EQ(bus.log(), "ready\nunmount force=0\n");
        }
    }
    std::filesystem::remove_all(root);
}

TEST(LinuxVolumeService, NamesBlockDevicesAsUdisksDoes) {
    EXPECT_EQ(LinuxVolumeService::blockObject("/dev/sdb1"), "/org/freedesktop/UDisks2/block_devices/sdb1");
    EXPECT_EQ(LinuxVolumeService::blockObject("/dev/mapper/luks-1"), "/org/freedesktop/UDisks2/block_devices/luks_2d1");
}

}  // namespace
}  // namespace pellucor::kit
