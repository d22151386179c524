/*
 * Checks which volumes count as external drives, how their names sort, and how the monitor lists,
 * ejects and force-ejects them. The monitor tests run against a fake volume service and a virtual
 * main loop: a test sets the fake's list and answers, posts a workspace notice or asks for an
 * eject, then advances the virtual time or waits for the published lists to change. The last tests
 * run the simulated service on a temporary root folder that holds a copied mount table and
 * hand-made /sys entries.
 */
#include "kit/system/storage/external_drives.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "platform/foundation/virtual_main_loop.h"

namespace pellucor::kit {
namespace {

VolumeFacts stick(const std::string& path, std::optional<std::string> name = "Stick") {
    VolumeFacts facts;
    facts.path = path;
    facts.name = std::move(name);
    facts.available = 40;
    facts.total = 100;
    facts.isRemovable = true;
    return facts;
}

TEST(ExternalDrive, OnlyVolumesThatAreNotInternalOrCanBeRemoved) {
    // A volume without a name is called after the last part of its path, here STICK.
    auto removable = stick("/media/a/STICK", std::nullopt);
    const auto drive = ExternalDrive::fromVolume(removable);
    ASSERT_TRUE(drive);
    EXPECT_EQ(*drive, ExternalDrive("/media/a/STICK", "STICK", 40, 100));

    VolumeFacts internal{"/data", "Data", 10, 10, 100, true, false, false, false};
    EXPECT_FALSE(ExternalDrive::fromVolume(internal));
    // Only this flag changes between the two checks, so it alone decides that a volume which
    // cannot be removed is listed.
    internal.isInternal = false;
    EXPECT_TRUE(ExternalDrive::fromVolume(internal));
    VolumeFacts startup{"/", "Root", 10, 10, 100, false, true, true, true};
    EXPECT_FALSE(ExternalDrive::fromVolume(startup));

    // A reported size of 0 pulls the free figure down to 0 as well, although 500 was reported.
    VolumeFacts odd{"/media/odd", "Odd", 500, std::nullopt, 0, false, std::nullopt, std::nullopt, std::nullopt};
    EXPECT_EQ(*ExternalDrive::fromVolume(odd), ExternalDrive("/media/odd", "Odd", 0, 0));
    // 9 of 100 is 0.09, under the tenth; 10 of 100 is exactly the tenth and no longer counts.
    EXPECT_TRUE(ExternalDrive("/x", "X", 9, 100).isNearlyFull());
    EXPECT_FALSE(ExternalDrive("/x", "X", 10, 100).isNearlyFull());
    EXPECT_DOUBLE_EQ(ExternalDrive("/x", "X", 25, 100).used(), 0.75);
}

TEST(ExternalDrive, NamesSortNaturallyWithoutCase) {
    // Digits compare as numbers: 9 comes before 10, though the character 9 sorts after 1.
    EXPECT_TRUE(naturalNameLess("disk 9", "Disk 10"));
    EXPECT_FALSE(naturalNameLess("Disk 10", "disk 9"));
    EXPECT_TRUE(naturalNameLess("a", "B"));
    // 2 and 02 are the same number, so the trailing b decides.
    EXPECT_TRUE(naturalNameLess("Photos 2", "Photos 02b"));
    // Names that differ only in case are equivalent, neither less than the other, as a sort's
    // ordering requires.
    EXPECT_FALSE(naturalNameLess("same", "SAME"));
}

// Volumes the test sets, ejects that answer as told, and a gate that holds
// the listing until released.
struct FakeVolumes : VolumeService {
    std::optional<std::vector<VolumeFacts>> volumes() override {
        // The wait comes before the lock, so a test can still call set while a listing is held
        // back; with the lock taken first, set would block until the release.
        while (hold)
            std::this_thread::yield();
        std::lock_guard lock(mutex);
        ++listings;
        if (failing) return std::nullopt;
        return list;
    }
    bool unmountAndEject(const std::string&) override {
        ++ejects;
        return ejectAnswer;
    }
    ForcedStart startForcedEject(const std::string&) override {
        ++forced;
        return forcedStart;
    }
    void set(std::vector<VolumeFacts> volumes) {
        std::lock_guard lock(mutex);
        list = std::move(volumes);
    }

    std::mutex mutex;
    std::vector<VolumeFacts> list;
    // Atomic because the test changes these while a listing may be running on another thread.
    std::atomic<bool> hold = false, failing = false, ejectAnswer = true;
    std::atomic<ForcedStart> forcedStart = ForcedStart::started;
    std::atomic<int> listings = 0, ejects = 0, forced = 0;
};

class ExternalDrivesMonitorTest : public ::testing::Test {
  protected:
    ExternalDrivesMonitorTest() {
        volumes->set({stick("/media/b", "Disk 10"), stick("/media/a", "disk 9")});
        monitor = ExternalDrivesMonitor::make(volumes, workspace);
    }
    // ASSERT_TRUE needs a function that returns void, and a failure leaves this helper, not the
    // test that called it.
    void waitFor(const std::function<bool()>& done) { ASSERT_TRUE(loop.runUntil(done)); }
    void watching() {
        monitor->setWanted(true, "view");
        // Waits for the first listing to arrive, since a drive has to be listed before it can be
        // ejected.
        waitFor([&] { return monitor->drives()->size() == 2; });
    }
    // A reference into the published list, which a new listing may replace; tests that let time
    // pass take a copy.
    const ExternalDrive& first() { return monitor->drives()->front(); }
    bool ejecting(const std::string& path) { return monitor->ejecting()->contains(path); }
    bool refused(const std::string& path) { return monitor->refused()->contains(path); }

    // Members are destroyed in reverse order, so the monitor goes before the loop, the
    // notification center and this reference to the fake.
    platform::VirtualMainLoop loop;
    platform::NotificationCenter workspace;
    std::shared_ptr<FakeVolumes> volumes = std::make_shared<FakeVolumes>();
    std::shared_ptr<ExternalDrivesMonitor> monitor;
};

TEST_F(ExternalDrivesMonitorTest, WatchesTheWorkspaceWhileWanted) {
    watching();
    EXPECT_TRUE(monitor->isRunning());
    EXPECT_EQ(first().name, "disk 9");
    volumes->set({stick("/media/c", "New")});
    workspace.post(ExternalDrivesMonitor::didMount);
    waitFor([&] { return monitor->drives()->size() == 1; });
    monitor->setWanted(false, "view");
    EXPECT_FALSE(monitor->isRunning());
    // Stopping keeps the last list; it is not cleared.
    EXPECT_EQ(monitor->drives()->size(), 1u);
}

TEST_F(ExternalDrivesMonitorTest, AScanInFlightAtAStopIsDropped) {
    watching();
    // Held before the notice is posted, so the scan cannot finish before the monitor is stopped.
    volumes->hold = true;
    volumes->set({});
    workspace.post(ExternalDrivesMonitor::didUnmount);
    monitor->setWanted(false, "view");
    volumes->hold = false;
    const int listings = volumes->listings + 1;
    waitFor([&] { return volumes->listings >= listings; });
    // The condition never holds, so this just runs the loop for 50 ms, time for a late result to
    // arrive. Had the empty listing been taken over, the count below would be 0 instead of 2.
    loop.runUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(monitor->drives()->size(), 2u);
}

TEST_F(ExternalDrivesMonitorTest, ARefusedEjectIsShownForEightSeconds) {
    watching();
    volumes->ejectAnswer = false;
    const auto drive = first();
    monitor->eject(drive);
    monitor->eject(drive);  // already under way
    EXPECT_TRUE(ejecting(drive.path));
    waitFor([&] { return refused(drive.path); });
    EXPECT_FALSE(ejecting(drive.path));
    EXPECT_EQ(volumes->ejects, 1);
    // 7.75 and 0.25 add up to 8 seconds of virtual time, so the mark is checked just before and
    // right at its end.
    loop.advance(7.75);
    EXPECT_TRUE(refused(drive.path));
    loop.advance(0.25);
    EXPECT_FALSE(refused(drive.path));
}

TEST_F(ExternalDrivesMonitorTest, OnlyAListedDriveIsEjected) {
    watching();
    monitor->eject(ExternalDrive("/", "Macintosh HD", 1, 2));
    monitor->forceEject(ExternalDrive("/home", "Home", 1, 2));
    EXPECT_TRUE(monitor->ejecting()->empty());
    // Gives an eject started by mistake time to reach the fake before its counters are read.
    loop.runUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(volumes->ejects, 0);
    EXPECT_EQ(volumes->forced, 0);
}

TEST_F(ExternalDrivesMonitorTest, AForcedEjectIsJudgedOnAFreshListingSixSecondsOn) {
    struct Case {
        const char* what;
        bool driveLeaves;
        bool listingFails;
        bool stillWatching;
        bool succeeds;
    };
    // Success needs a listing that worked and lacks the drive. A failed listing proves nothing, so
    // it counts as a refusal even though the drive has left, while a monitor that is no longer
    // watching must still reach its verdict.
    for (const Case c :
         {Case{"gone", true, false, true, true}, Case{"still there", false, false, true, false},
          Case{"listing failed", true, true, true, false}, Case{"gone while unwatched", true, false, false, true}}) {
        volumes->set({stick("/media/b", "Disk 10"), stick("/media/a", "disk 9")});
        // The third case leaves this set; the next monitor would then never get its first two
        // drives.
        volumes->failing = false;
        monitor = ExternalDrivesMonitor::make(volumes, workspace);
        watching();
        const auto drive = first();
        monitor->forceEject(drive);
        EXPECT_TRUE(ejecting(drive.path)) << c.what;
        if (!c.stillWatching) monitor->setWanted(false, "view");
        if (c.driveLeaves) volumes->set({stick("/media/b", "Disk 10")});
        volumes->failing = c.listingFails;
        // 5.75 seconds is just short of the six, so the eject must still be pending here whatever
        // the listing says by now.
        loop.advance(5.75);
        EXPECT_TRUE(ejecting(drive.path)) << c.what;
        loop.advance(0.25);
        waitFor([&] { return !ejecting(drive.path); });
        EXPECT_EQ(refused(drive.path), !c.succeeds) << c.what;
    }
}

TEST_F(ExternalDrivesMonitorTest, AForcedEjectThatCannotStartChangesNothing) {
    watching();
    volumes->forcedStart = VolumeService::ForcedStart::notStarted;
    // An older refusal is put up first, to show that the attempt clears it even when the start
    // fails.
    monitor->showRefused(first());
    monitor->forceEject(first());
    EXPECT_FALSE(ejecting(first().path));
    EXPECT_FALSE(refused(first().path));
}

// Detached but still written to, the drive leaves the listings while its
// file system lives: that is a refusal, however the list looks later.
TEST_F(ExternalDrivesMonitorTest, AForcedEjectThatLeavesTheFileSystemInUseIsARefusal) {
    watching();
    volumes->forcedStart = VolumeService::ForcedStart::stillInUse;
    const auto drive = first();
    // No notice is posted, so the monitor still lists the drive and accepts the request, while a
    // fresh listing would already lack it and look like a success.
    volumes->set({stick("/media/b", "Disk 10")});
    monitor->forceEject(drive);
    // The verdict is there at once, without the six seconds a started eject waits.
    EXPECT_FALSE(ejecting(drive.path));
    EXPECT_TRUE(refused(drive.path));
    loop.advance(8);
    EXPECT_FALSE(refused(drive.path));
}

TEST_F(ExternalDrivesMonitorTest, ADemoEjectsWithoutThePlatform) {
    monitor->setWanted(true, "view");
    waitFor([&] { return monitor->drives()->size() == 2; });
    const std::vector<ExternalDrive> demo{ExternalDrive("/Volumes/A", "A", 1, 2),
                                          ExternalDrive("/Volumes/B", "B", 1, 2)};
    monitor->setDemo(demo);
    EXPECT_FALSE(monitor->isRunning());
    EXPECT_EQ(*monitor->drives(), demo);
    monitor->eject(demo[0]);
    monitor->forceEject(demo[1]);
    // Both demo ejects are still pending at 0.75 seconds and done at 0.8; the service counters
    // below stay at 0.
    loop.advance(0.75);
    EXPECT_EQ(monitor->drives()->size(), 2u);
    loop.advance(0.05);
    EXPECT_TRUE(monitor->drives()->empty());
    EXPECT_TRUE(monitor->ejecting()->empty());
    EXPECT_EQ(volumes->ejects + volumes->forced, 0);

    monitor->setDemo(std::nullopt);
    // The demo drives go at once. The view never withdrew its wish, so watching resumes by itself
    // and the real listing brings the two drives back.
    EXPECT_TRUE(monitor->drives()->empty());
    EXPECT_TRUE(monitor->isRunning());
    waitFor([&] { return monitor->drives()->size() == 2; });
}

}  // namespace
}  // namespace pellucor::kit

namespace pellucor::kit {
namespace {

TEST(SimulatedVolumeService, ListsALaptopsBlockDeviceMountsAndSimulatesEjects) {
    // A writable array, since mkdtemp replaces the six X characters in place.
    char pattern[] = "/tmp/pellucor-volumes-XXXXXX";
    const std::filesystem::path root = ::mkdtemp(pattern);
    std::filesystem::create_directories(root / "proc/self");
    std::filesystem::copy_file(std::filesystem::path(STORAGE_FIXTURES) / "mountinfo", root / "proc/self/mountinfo");
    for (const auto* folder :
         {"media/ada/USB STICK", "media/ada/Holiday Photos", "sys/block/sdb", "sys/block/sr0", "sys/block/vda"}) {
        std::filesystem::create_directories(root / folder);
    }
    // The kernel's flag is 1 for a removable disk. Two of the three disks have it, which gives the
    // two drives expected below.
    std::ofstream(root / "sys/block/sdb/removable") << "1\n";
    std::ofstream(root / "sys/block/sr0/removable") << "1\n";
    std::ofstream(root / "sys/block/vda/removable") << "0\n";

    auto service = std::make_shared<SimulatedVolumeService>(MountTable(root));
    const auto drives = ExternalDrivesMonitor::scanVolumes(*service);
    ASSERT_TRUE(drives);
    ASSERT_EQ(drives->size(), 2u);
    EXPECT_EQ((*drives)[0].name, "Holiday Photos");
    EXPECT_EQ((*drives)[1].path, "/media/ada/USB STICK");
    EXPECT_GT((*drives)[1].total, 0);

    // Told to refuse, as a busy volume is; force still works.
    service->setRefusing(true);
    EXPECT_FALSE(service->unmountAndEject("/media/ada/USB STICK"));
    // A refused eject must leave the volume in the listing.
    EXPECT_EQ(ExternalDrivesMonitor::scanVolumes(*service)->size(), 2u);
    service->setRefusing(false);
    EXPECT_TRUE(service->unmountAndEject("/media/ada/USB STICK"));
    EXPECT_EQ(ExternalDrivesMonitor::scanVolumes(*service)->size(), 1u);
    EXPECT_EQ(service->startForcedEject("/media/ada/Holiday Photos"), VolumeService::ForcedStart::started);
    EXPECT_EQ(ExternalDrivesMonitor::scanVolumes(*service)->size(), 0u);
    std::filesystem::remove_all(root);
    // With the root gone the mount table cannot be read, and the scan gives nothing at all, unlike
    // the empty list just before.
    EXPECT_FALSE(ExternalDrivesMonitor::scanVolumes(*service));
}

// A FIFO where the kernel says whether a disk is removable reads as "no",
// never as a wait: the stick then counts as internal and is not listed.
TEST(SimulatedVolumeService, AFifoForADisksFactReadsAsAbsent) {
    char pattern[] = "/tmp/pellucor-volumes-XXXXXX";
    const std::filesystem::path root = ::mkdtemp(pattern);
    std::filesystem::create_directories(root / "proc/self");
    std::filesystem::copy_file(std::filesystem::path(STORAGE_FIXTURES) / "mountinfo", root / "proc/self/mountinfo");
    for (const auto* folder : {"sys/block/sdb", "sys/block/sr0"})
        std::filesystem::create_directories(root / folder);
    // Nobody writes to this FIFO, so a plain blocking open for reading would hang the test instead
    // of failing it.
    ASSERT_EQ(::mkfifo((root / "sys/block/sdb/removable").c_str(), 0600), 0);
    // The second disk keeps a regular file, which shows that the scan goes on past the FIFO and
    // still lists its volume.
    std::ofstream(root / "sys/block/sr0/removable") << "1\n";
    SimulatedVolumeService service{MountTable(root)};
    const auto drives = ExternalDrivesMonitor::scanVolumes(service);
    ASSERT_TRUE(drives);
    ASSERT_EQ(drives->size(), 1u);
    EXPECT_EQ((*drives)[0].path, "/media/ada/Holiday Photos");
    std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace pellucor::kit
