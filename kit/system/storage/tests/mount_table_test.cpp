#include "kit/system/storage/mount_table.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include <fstream>
#include <sstream>

namespace pellucor::kit {
namespace {

std::string fixture() {
    std::ifstream file(std::filesystem::path(STORAGE_FIXTURES) / "mountinfo");
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(MountTable, ReadsALaptopsMountsWithTheirEscapesUndone) {
    const auto mounts = MountTable::parse(fixture());
    ASSERT_EQ(mounts.size(), 8u);
    EXPECT_EQ(mounts[0], (Mount{"/", "ext4", "/dev/vda1", false}));
    EXPECT_EQ(mounts[6], (Mount{"/media/ada/USB STICK", "vfat", "/dev/sdb1", false}));
    EXPECT_EQ(mounts[7], (Mount{"/media/ada/Holiday Photos", "iso9660", "/dev/sr0", true}));
}

TEST(MountTable, SkipsLinesThatDoNotRead) {
    EXPECT_TRUE(MountTable::parse("1 2 3 - ext4 /dev/a rw\n- - - - - -\n\n\\\\\\\n").empty());
    // An escape cut short is kept as written.
    EXPECT_EQ(MountTable::parse("1 1 0:1 / /a\\04 rw - ext4 /dev/a rw\n")[0].mountPoint, "/a\\04");
    EXPECT_FALSE(MountTable("/no/such/root").mounts());
}

// A root's table may be anything: a FIFO there is no table, never a wait.
// The kernel's own is read as it is.
TEST(MountTable, AFifoForTheTableIsNoTable) {
    char pattern[] = "/tmp/pellucor-mounts-XXXXXX";
    const std::filesystem::path root = ::mkdtemp(pattern);
    std::filesystem::create_directories(root / "proc/self");
    ASSERT_EQ(::mkfifo((root / "proc/self/mountinfo").c_str(), 0600), 0);
    EXPECT_FALSE(MountTable(root).mounts());
    std::filesystem::remove_all(root);
    const auto real = MountTable().mounts();
    ASSERT_TRUE(real);
    EXPECT_TRUE(std::any_of(real->begin(), real->end(), [](const Mount& mount) { return mount.mountPoint == "/"; }));
}

}  // namespace
}  // namespace pellucor::kit
