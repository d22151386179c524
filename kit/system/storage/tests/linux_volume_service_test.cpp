// Real unmounts, in a private mount namespace of a child process (root
// only): a volume unmounts and leaves the mount table, a busy one is refused
// and said so, and a forced eject detaches it and says what still holds it.
// udisks2 is asked first; on a bus where it does not answer, umount2 does the
// work.

#include "kit/system/storage/linux_volume_service.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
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
    // The folder is on the shared /tmp: it goes once nothing is mounted on it.
    (void)::chdir("/");
    while (::umount2(folder.c_str(), MNT_DETACH) == 0) {
    }
    ::rmdir(folder.c_str());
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

// Detached while we stand in it, the volume lives on: not ejected, and
// this process named as what holds it. Nothing holding it, it is gone.
TEST_F(LinuxVolumeServiceTest, AForcedEjectDetachesABusyVolumeAndSaysWhatHoldsIt) {
    EXPECT_EXIT(inPrivateMount([](const std::string& folder, LinuxVolumeService& service) {
                    require(::chdir(folder.c_str()) == 0, 1);
                    const auto held = service.forceEject(folder);
                    require(held.outcome == ForcedEject::Outcome::detachedInUse, 2);
                    require(held.holders.size() == 1 && held.holders[0].pid == ::getpid(), 3);
                    require(!mountedAt(folder), 4);
                    require(::chdir("/") == 0, 5);
                    require(::mount("pellucor-test", folder.c_str(), "tmpfs", 0, "size=1m") == 0, 6);
                    require(service.forceEject(folder).outcome == ForcedEject::Outcome::ejected, 7);
                }),
                ::testing::ExitedWithCode(0), "");
}

// A kernel that plays the stick after its lazy detach.
struct HeldStick : VolumeKernel {
    std::optional<bool> free = false;
    int unmountError = 0;
    std::vector<VolumeHolder> holding;
    std::vector<std::string> calls;
    int unmount(const std::string& path, int flags) override {
        calls.push_back("unmount " + path + ((flags & MNT_DETACH) ? " detach" : ""));
        return unmountError;
    }
    std::optional<dev_t> fileSystemAt(const std::string&) override { return 2065; }
    std::optional<bool> deviceIsFree(const std::string& device) override {
        calls.push_back("free " + device);
        return free;
    }
    std::vector<VolumeHolder> holders(dev_t fileSystem) override {
        calls.push_back("holders " + std::to_string(fileSystem));
        return holding;
    }
};

std::filesystem::path laptopRoot() {
    char pattern[] = "/tmp/pellucor-volumes-XXXXXX";
    const std::filesystem::path root = ::mkdtemp(pattern);
    std::filesystem::create_directories(root / "proc/self");
    std::filesystem::copy_file(std::filesystem::path(STORAGE_FIXTURES) / "mountinfo", root / "proc/self/mountinfo");
    return root;
}

// Without udisks2 the force is a lazy detach: ejected only once the device
// is free, else the processes that keep the file system alive are named.
TEST(LinuxVolumeService, AForcedDetachIsAnEjectOnlyOnceTheDeviceIsFree) {
    const auto root = laptopRoot();
    const std::string stick = "/media/ada/USB STICK";
    const std::vector<VolumeHolder> writers{
        {4242, "writer"}, {4250, "cat"}, {4251, "tail"}, {4300, "less"}, {4301, "vi"}};
    struct Case {
        std::optional<bool> free;
        int unmountError;
        std::vector<VolumeHolder> holding;
        ForcedEject::Outcome outcome;
        std::string text;
    };
    const Case cases[] = {
        {true, 0, {}, ForcedEject::Outcome::ejected, ""},
        {false,
         0,
         {writers[0]},
         ForcedEject::Outcome::detachedInUse,
         "USB STICK detached but still in use by writer (4242): do not remove it yet"},
        {false, 0, writers, ForcedEject::Outcome::detachedInUse,
         "USB STICK detached but still in use by writer (4242), cat (4250), tail (4251) and 2 more: do not "
         "remove it yet"},
        // Held by what /proc does not show (a swap file, another namespace).
        {false,
         0,
         {},
         ForcedEject::Outcome::detachedInUse,
         "USB STICK detached but still in use: do not remove it yet"},
        {true, EPERM, {}, ForcedEject::Outcome::refused, ""},
        // A device this user may not open says nothing: the holders decide.
        {std::nullopt, 0, {}, ForcedEject::Outcome::ejected, ""},
        {std::nullopt,
         0,
         {writers[0]},
         ForcedEject::Outcome::detachedInUse,
         "USB STICK detached but still in use by writer (4242): do not remove it yet"},
    };
    for (const auto& each : cases) {
        auto kernel = std::make_shared<HeldStick>();
        kernel->free = each.free;
        kernel->unmountError = each.unmountError;
        kernel->holding = each.holding;
        LinuxVolumeService service(MountTable(root), "unix:path=/nonexistent/bus", kernel);
        const auto result = service.forceEject(stick);
        EXPECT_EQ(result.outcome, each.outcome) << each.text;
        EXPECT_EQ(result.holders, each.holding) << each.text;
        EXPECT_EQ(kernel->calls.front(), "unmount " + stick + " detach");
        if (each.outcome == ForcedEject::Outcome::detachedInUse) {
            EXPECT_EQ(ForcedEject::inUseText("USB STICK", result.holders), each.text);
        }
        if (each.outcome == ForcedEject::Outcome::refused) {
            EXPECT_EQ(service.lastRefusal(), std::string(std::strerror(EPERM)));
        }
        const auto started = each.outcome == ForcedEject::Outcome::ejected ? VolumeService::ForcedStart::started
                             : each.outcome == ForcedEject::Outcome::detachedInUse
                                 ? VolumeService::ForcedStart::stillInUse
                                 : VolumeService::ForcedStart::notStarted;
        EXPECT_EQ(service.startForcedEject(stick), started) << each.text;
    }
    std::filesystem::remove_all(root);
}

// The holders are read from /proc: this process, with a file open in a
// folder, holds that folder's file system; a FIFO on it is not opened.
TEST(VolumeKernel, NamesTheProcessesWithAFileOnTheFileSystem) {
    char pattern[] = "/tmp/pellucor-holder-XXXXXX";
    const std::filesystem::path folder = ::mkdtemp(pattern);
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
    struct stat facts {};
    ASSERT_EQ(::stat(folder.c_str(), &facts), 0);
    VolumeKernel kernel;
    const auto mine = [&] {
        const auto holders = kernel.holders(facts.st_dev);
        return std::ranges::find(holders, ::getpid(), &VolumeHolder::pid) != holders.end();
    };
    const bool before = mine();
    const int file = ::open((folder / "data").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    ASSERT_GE(file, 0);
    EXPECT_TRUE(mine());
    ::close(file);
    // Our working folder may lie on it too; then it holds it before as well.
    EXPECT_EQ(mine(), before);
    EXPECT_EQ(*kernel.fileSystemAt(folder), facts.st_dev);
    EXPECT_FALSE(kernel.fileSystemAt(folder / "fifo"));
    // A device that has gone is free; what is not a block device cannot tell.
    EXPECT_EQ(kernel.deviceIsFree(folder / "sdz9"), true);
    EXPECT_EQ(kernel.deviceIsFree(folder / "fifo"), false);
    std::filesystem::remove_all(folder);
}

// udisks2 on a private bus, over a laptop's mount table where /dev/sdb1 is
// the stick: the filesystem is unmounted, then its drive ejected; a busy
// one is refused with udisks2's own reason, and umount2 is not tried.
//
// udisks2's forced unmount may be lazy as well: the force is an eject once
// the drive is powered off, and one that cannot be is judged as a detach is.
TEST(LinuxVolumeService, EjectsThroughUdisksWhereItAnswers) {
    if (!platform::testing::PrivateBus::installed()) GTEST_SKIP() << "dbus-daemon is not installed";
    const auto root = laptopRoot();
    for (const char* behaviour : {"", "fixed", "busy"}) {
        platform::testing::PrivateBus bus;
        bus.start();
        ASSERT_TRUE(bus.started());
        ASSERT_TRUE(bus.startService(PELLUCOR_VOLUME_SERVICE_STAND_IN, {behaviour}));
        auto kernel = std::make_shared<HeldStick>();
        kernel->holding = {{4242, "writer"}};
        LinuxVolumeService service(MountTable(root), bus.address(), kernel);
        if (std::string(behaviour) != "busy") {
            EXPECT_TRUE(service.unmountAndEject("/media/ada/USB STICK"));
            EXPECT_EQ(bus.log(), "ready\nunmount force=0\neject\n");
            const bool powersOff = std::string(behaviour).empty();
            const auto forced = service.forceEject("/media/ada/USB STICK");
            EXPECT_EQ(forced.outcome, powersOff ? ForcedEject::Outcome::ejected : ForcedEject::Outcome::detachedInUse);
            EXPECT_EQ(bus.log(), "ready\nunmount force=0\neject\nunmount force=1\neject\npower off\n");
            const std::vector<std::string> judged{"free /dev/sdb1", "holders 2065"};
            EXPECT_EQ(kernel->calls, powersOff ? std::vector<std::string>() : judged);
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
