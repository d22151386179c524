/*
 * Drives the probe through successive samples and checks which owner the processes are charged to,
 * how CPU shares are measured and where names come from. Most of this runs on a fake process table
 * whose processes and clock the tests change between samples; the probe shares that table, so a
 * change shows up in its next sample. Owners and CPU counters carry over from one sample to the
 * next until a reset, so the order of the calls within a test matters. The last test samples real
 * processes instead.
 */
#include "kit/system/apps/top_apps_probe.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "platform/desktop/application_bundle.h"
#include "platform/foundation/process.h"
#include "platform/foundation/tests/temporary_folder.h"

namespace pellucor::kit {
namespace {

// The fake timebase is 1, so one tick of the fake clock counts as one nanosecond.
constexpr std::uint64_t second = 1000000000;

// A process table of the test's own, on a clock of ticks it moves.
struct FakeTable : ProcessTable {
    // The tests fill this by position (path, parent, usage, readable, system), so a new field
    // belongs at the end.
    struct Process {
        std::optional<std::string> path;
        std::int32_t parent = 1;
        // Filled as CPU time, memory footprint and start mark. The pid and the start mark together
        // tell one process from another.
        ProcessUsage usage;
        bool readable = true;
        // The Mac's table: what no application claims is the system's.
        bool system = true;
    };
    // Ordered by pid, so the probe meets the processes in ascending order.
    std::map<std::int32_t, Process> processes;
    // Must not start at zero: the probe keeps a previous time of zero to mean that there was no
    // earlier sample.
    std::uint64_t now = 1000 * second;
    int cores = 2;

    std::vector<std::int32_t> userProcesses() const override {
        std::vector<std::int32_t> pids;
        for (const auto& [pid, process] : processes)
            pids.push_back(pid);
        return pids;
    }
    // An unreadable process is still listed by userProcesses but has no usage, like one that ended
    // between the two calls.
    std::optional<ProcessUsage> usage(std::int32_t pid) const override {
        const auto found = processes.find(pid);
        if (found == processes.end() || !found->second.readable) return std::nullopt;
        return found->second.usage;
    }
    std::optional<std::string> executablePath(std::int32_t pid) const override {
        const auto found = processes.find(pid);
        return found == processes.end() ? std::nullopt : found->second.path;
    }
    std::optional<std::int32_t> parent(std::int32_t pid) const override {
        const auto found = processes.find(pid);
        if (found == processes.end()) return std::nullopt;
        return found->second.parent;
    }
    bool isSystem(std::int32_t pid) const override {
        const auto found = processes.find(pid);
        return found != processes.end() && found->second.system;
    }
    std::uint64_t continuousTime() const override { return now; }
    double timebase() const override { return 1; }
    int activeProcessors() const override { return cores; }
};

// The result points into the sample. A temporary sample may be passed only if the pointer is used
// within the same expression, as some tests below do; otherwise the sample has to be kept in a
// variable.
const TopAppsUsage* find(const TopAppsSample& sample, const std::string& key) {
    const auto found = std::find_if(sample.usages.begin(), sample.usages.end(),
                                    [&](const TopAppsUsage& usage) { return usage.key == key; });
    return found == sample.usages.end() ? nullptr : &*found;
}

class TopAppsProbeTest : public ::testing::Test {
  protected:
    // Pids 100, 101, 102 and 104 lead to Viewer by path or by parent, and 103 does not. Later
    // tests rely on these counts, so a process added here changes their numbers too.
    TopAppsProbeTest() {
        auto& p = table->processes;
        p[100] = {"/Applications/Viewer.app/Contents/MacOS/Viewer", 1, {0, 1000, 1}};
        p[101] = {"/Applications/Viewer.app/Contents/XPCServices/Render.xpc/Contents/MacOS/Render", 100, {0, 500, 1}};
        // A shell the application started, and one the system's launcher did.
        p[102] = {"/bin/zsh", 100, {0, 10, 1}};
        p[103] = {"/bin/zsh", 1, {0, 20, 1}};
        p[104] = {"/usr/bin/sleep", 102, {0, 5, 1}};
    }
    // Has to be declared before the probe, which is built from it; members are initialised in the
    // order of their declaration.
    std::shared_ptr<FakeTable> table = std::make_shared<FakeTable>();
    TopAppsProbe probe{table};
};

TEST_F(TopAppsProbeTest, ChargesProcessesToTheirApplication) {
    const TopAppsSample sample = probe.sample({}, {});
    // A first sample has nothing to compare with, so it reports memory and counts but no CPU.
    EXPECT_FALSE(sample.hasCPU);
    EXPECT_EQ(sample.processCount, 5);
    ASSERT_EQ(sample.usages.size(), 2u);
    const TopAppsUsage* viewer = find(sample, "app:/Applications/Viewer.app");
    ASSERT_TRUE(viewer);
    // The application, its service, the shell it started and that shell's child.
    EXPECT_EQ(viewer->processes, 4);
    // 1000 + 500 + 10 + 5, the footprints of pids 100, 101, 102 and 104.
    EXPECT_EQ(viewer->memory, 1515u);
    EXPECT_EQ(viewer->name, "Viewer");
    EXPECT_EQ(viewer->bundlePath, "/Applications/Viewer.app");
    EXPECT_EQ(viewer->cpu, 0);
    // Pid 103 runs the same program as 102, but its parent is 1, where the walk up the parents
    // stops.
    const TopAppsUsage* system = find(sample, "system:System");
    ASSERT_TRUE(system);
    EXPECT_EQ(system->processes, 1);
    EXPECT_EQ(system->name, "System");
    EXPECT_EQ(system->bundlePath, std::nullopt);
}

// A sample becomes the base of the next one even when its own gap was unusable. The two seconds
// are therefore counted from the sample after the short gap, and the last second from the sample
// after the 61 seconds.
TEST_F(TopAppsProbeTest, CPUIsMeasuredOnlyBetweenSamplesATenthToAMinuteApart) {
    probe.sample({}, {});
    const std::pair<std::uint64_t, bool> gaps[] = {
        {second / 20, false}, {2 * second, true}, {61 * second, false}, {second, true}};
    for (const auto& [gap, measured] : gaps) {
        table->now += gap;
        // For the gap of two seconds this adds one second of CPU time, and the machine had two
        // cores times two seconds: 1 / 4 = 0.25.
        table->processes[100].usage.cpuTime += gap / 2;  // half of one of two cores
        const TopAppsSample sample = probe.sample({}, {});
        EXPECT_EQ(sample.hasCPU, measured) << gap;
        EXPECT_DOUBLE_EQ(find(sample, "app:/Applications/Viewer.app")->cpu, measured ? 0.25 : 0) << gap;
    }
    // Forgets the previous time, so a gap of one second, which was measured above, now gives no
    // CPU.
    probe.reset();
    table->now += second;
    EXPECT_FALSE(probe.sample({}, {}).hasCPU);
}

// A process adds CPU only when the previous sample held the same pid with the same start mark. The
// helper arrives with five seconds already used, and none of them count.
TEST_F(TopAppsProbeTest, NewProcessesAndBackwardCountersAddNoCPU) {
    probe.sample({}, {});
    table->now += second;
    table->processes[100].usage.cpuTime += 3 * second;  // more than the machine had: capped
    table->processes[105] = {"/Applications/Viewer.app/Contents/MacOS/Helper", 100, {5 * second, 7, 1}};
    table->processes[103].usage.cpuTime = 0;
    const TopAppsSample sample = probe.sample({}, {});
    const TopAppsUsage* viewer = find(sample, "app:/Applications/Viewer.app");
    // Three seconds of CPU in one second on two cores would be 1.5, which is cut to 1.
    EXPECT_EQ(viewer->cpu, 1);
    // The earlier 1515 plus the helper's 7.
    EXPECT_EQ(viewer->memory, 1522u);
    // A pid reused by a process started later is new, resolved afresh.
    table->now += second;
    table->processes[103] = {"/Applications/Viewer.app/Contents/MacOS/Viewer", 1, {second, 1, 2}};
    // The start mark went from 1 to 2, so the remembered owner of pid 103 is not used. The new
    // path puts it with Viewer, and the system is left without a process and so without an entry.
    const TopAppsSample reused = probe.sample({}, {});
    EXPECT_EQ(find(reused, "app:/Applications/Viewer.app")->processes, 6);
    EXPECT_EQ(find(reused, "system:System"), nullptr);
}

// An owner is resolved when a process is first seen and then remembered, so a later change in the
// list of running applications has no effect on it until a reset.
TEST_F(TopAppsProbeTest, AnOwnerStaysWithItsProcessUntilReset) {
    EXPECT_EQ(find(probe.sample({}, {}), "system:System")->processes, 1);
    // pid 103 now shows up as a running application whose name names Viewer:
    // it is no longer new, so it stays with the system.
    const std::vector<TopAppsRunningApp> running = {{100, "Viewer"}, {103, "Viewer Agent"}};
    table->now += second;
    EXPECT_EQ(find(probe.sample({}, running), "system:System")->processes, 1);
    // Clears the remembered owners. Pid 103 is then resolved by its running name: "Viewer Agent"
    // contains the whole word "Viewer".
    probe.reset();
    const TopAppsSample again = probe.sample({}, running);
    EXPECT_EQ(find(again, "system:System"), nullptr);
    EXPECT_EQ(find(again, "app:/Applications/Viewer.app")->processes, 5);
}

// The probe looks at no more than twelve ancestors. Pid 21 finds the application as its twelfth;
// pid 22 spends its twelve steps on pids 21 down to 10 and stops one short of pid 2.
TEST_F(TopAppsProbeTest, ParentWalksEndAtTheLauncherOrTwelveSteps) {
    table->processes.clear();
    table->processes[2] = {"/Applications/Viewer.app/Contents/MacOS/Viewer", 1, {0, 1, 1}};
    // A chain of 13 programs under the application: the deepest cannot reach it.
    for (std::int32_t pid = 10; pid <= 22; ++pid)
        table->processes[pid] = {"/usr/bin/tool", pid == 10 ? 2 : pid - 1, {0, 1, 1}};
    // Parents of itself, of none, and unreadable ones end the walk too.
    table->processes[30] = {"/usr/bin/tool", 30, {0, 1, 1}};
    table->processes[31] = {"/usr/bin/tool", 0, {0, 1, 1}};
    table->processes[32] = {std::nullopt, 2, {0, 1, 1}, true, false};  // no path: skipped
    table->processes[33] = {"/usr/bin/tool", 2, {0, 1, 1}, false};     // no usage: skipped
    const TopAppsSample sample = probe.sample({}, {});
    // pid 1 is never asked for, so a chain that reaches it is the system's.
    EXPECT_EQ(find(sample, "app:/Applications/Viewer.app")->processes, 13);
    // These are pid 22, which is too deep, pid 30, which is its own parent, and pid 31, whose
    // parent is 0.
    EXPECT_EQ(find(sample, "system:System")->processes, 3);
    // Thirteen and three: the skipped pids 32 and 33 are not counted at all.
    EXPECT_EQ(sample.processCount, 16);
}

// A helper outside any bundle is matched by its running name with the names of the running
// applications that have one.
TEST_F(TopAppsProbeTest, RunningApplicationsClaimTheirHelpersByName) {
    // Its name contains both "Viewer" and "Viewer Pro"; the longer one decides. Its own name is
    // not on offer, because its path leads to no bundle.
    table->processes[200] = {"/usr/libexec/Viewer Pro Agent", 1, {0, 40, 1}};
    table->processes[201] = {"/Applications/Viewer Pro.app/Contents/MacOS/Viewer Pro", 1, {0, 60, 1}};
    table->processes[202] = {"/System/Applications/Notes.app/Contents/MacOS/Notes", 1, {0, 1, 1}};
    const std::vector<TopAppsRunningApp> running = {
        {100, "Viewer"}, {201, "Viewer Pro"}, {200, "Viewer Pro Agent"}, {999, "Gone"}};
    // Pid 999 is not in the table, so it has no path and its name "Gone" is not offered for
    // matching.
    const TopAppsSample sample = probe.sample({}, running);
    EXPECT_EQ(find(sample, "app:/Applications/Viewer Pro.app")->processes, 2);
    EXPECT_EQ(find(sample, "app:/System/Applications/Notes.app")->processes, 1);
}

// Here the processes carry their own system flag. What is not the system's gets an entry of its
// own, under its desktop entry if one launches it, else under its program's name.
TEST(TopAppsProbeOnLinux, WhatTheUserRunsIsAnApplicationOfItsOwn) {
    platform::testing::TemporaryFolder folder;
    std::filesystem::create_directories(folder / "applications");
    std::filesystem::create_directories(folder / "bin");
    const auto editor = std::filesystem::canonical(folder.path()).string() + "/bin/editor";
    std::ofstream(editor) << "#!/bin/sh\n";
    std::filesystem::permissions(editor, std::filesystem::perms::owner_all);
    std::ofstream(folder / "applications/editor.desktop")
        << "[Desktop Entry]\nType=Application\nName=Text Editor\nExec=" << editor << " %F\n";
    // An entry that runs the editor through env names nothing.
    std::ofstream(folder / "applications/wrapped.desktop")
        << "[Desktop Entry]\nType=Application\nName=Wrapped\nExec=env A=1 " << editor << "\n";
    // Opening a FIFO for reading normally blocks until a writer comes, so the index must get past
    // this one without waiting for it.
    ASSERT_EQ(::mkfifo((folder / "applications/stuck.desktop").c_str(), 0644), 0);
    const auto entries = DesktopEntryIndex::fromFolders({folder / "applications"});
    EXPECT_EQ(entries.size(), 1u);

    auto table = std::make_shared<FakeTable>();
    auto& p = table->processes;
    p[10] = {std::nullopt, 2, {0, 1, 1}, true, true};                   // a kernel thread
    p[11] = {"/usr/sbin/cron", 1, {0, 2, 1}, true, true};               // root's service
    p[20] = {"/bin/bash", 1, {0, 4, 1}, true, false};                   // the user's shell
    p[21] = {"/tmp/d/burner", 20, {0, 8, 1}, true, false};              // a copy of yes
    p[22] = {"/usr/bin/python3.11", 20, {0, 1 << 30, 1}, true, false};  // a memory hog
    p[23] = {editor, 20, {0, 16, 1}, true, false};
    p[24] = {editor, 23, {0, 16, 1}, true, false};
    // The index is handed in, so the desktop entries installed on the test machine play no part.
    TopAppsProbe probe(table, entries);
    const TopAppsSample sample = probe.sample({}, {});
    // The kernel thread has no path and cron has one, but both are flagged as the system's.
    EXPECT_EQ(find(sample, "system:System")->processes, 2);
    EXPECT_EQ(find(sample, "program:bash")->processes, 1);
    EXPECT_EQ(find(sample, "program:burner")->name, "burner");
    EXPECT_EQ(find(sample, "program:python3.11")->memory, 1u << 30);
    // The key holds the entry's path rather than the program's, and both editor processes fall
    // under it, although the second was started by the first.
    const TopAppsUsage* named = find(sample, "app:" + (folder / "applications/editor.desktop"));
    ASSERT_TRUE(named);
    EXPECT_EQ(named->name, "Text Editor");
    EXPECT_EQ(named->processes, 2);
    // System, bash, burner, python3.11 and the editor.
    EXPECT_EQ(sample.usages.size(), 5u);
}

// The name is CFBundleDisplayName, else CFBundleName, else the bundle's file name without its
// extension. The temporary folder must lie outside the system prefixes, or the bundles would be
// charged to the system.
TEST(TopAppsProbeNames, BundleNamesComeFromTheInfoFile) {
    platform::testing::TemporaryFolder folder;
    const std::string empty = folder / "Empty.app";
    const std::string plain = folder / "Plain.app";
    const std::string domain = folder / "Domain.app";
    const std::string damaged = folder / "Damaged.app";
    // An empty display name still counts as present, so CFBundleName is not asked and "X" is never
    // shown; the file name steps in.
    ASSERT_TRUE(platform::writeApplicationBundle(
        empty, {{"CFBundleDisplayName", platform::PropertyValue("")}, {"CFBundleName", platform::PropertyValue("X")}}));
    ASSERT_TRUE(platform::writeApplicationBundle(plain, {{"CFBundleName", platform::PropertyValue("Plain Name")}}));
    ASSERT_TRUE(platform::writeApplicationBundle(
        domain, {{"CFBundleDisplayName", platform::PropertyValue("com.vendor.tool")}}));
    // The property list breaks off after a key, so no name can come from it.
    std::filesystem::create_directories(damaged + "/Contents");
    std::ofstream(damaged + "/Contents/Info.plist") << "<plist><dict><key>CFBundleName</key>";
    auto table = std::make_shared<FakeTable>();
    std::int32_t pid = 10;
    for (const std::string& bundle : {empty, plain, domain, damaged})
        table->processes[pid++] = {bundle + "/Contents/MacOS/Main", 1, {0, 1, 1}};
    TopAppsProbe probe(table);
    const TopAppsSample sample = probe.sample({}, {});
    EXPECT_EQ(find(sample, "app:" + empty)->name, "Empty");
    EXPECT_EQ(find(sample, "app:" + plain)->name, "Plain Name");
    EXPECT_EQ(find(sample, "app:" + domain)->name, "tool");
    EXPECT_EQ(find(sample, "app:" + damaged)->name, "Damaged");
    // Looked up once for the probe's life: a renamed bundle keeps its name.
    ASSERT_TRUE(platform::writeApplicationBundle(plain, {{"CFBundleName", platform::PropertyValue("Renamed")}}));
    // Owners are resolved again after this, but names are kept, so the new Info.plist is not read.
    probe.reset();
    EXPECT_EQ(find(probe.sample({}, {}), "app:" + plain)->name, "Plain Name");
}

// This machine's own processes: a copy of the shell inside a bundle starts
// a shell that starts a sleep; both are charged to the bundle.
TEST(TopAppsProbeOnThisMachine, ChargesAShellToTheApplicationThatStartedIt) {
    platform::testing::TemporaryFolder folder;
    const std::string bundle = folder / "Viewer.app";
    ASSERT_TRUE(platform::writeApplicationBundle(bundle, {{"CFBundleName", platform::PropertyValue("Viewer")}}));
    const std::string executable = bundle + "/Contents/MacOS/Viewer";
    std::filesystem::create_directories(bundle + "/Contents/MacOS");
    std::filesystem::copy_file("/bin/sh", executable);
    std::filesystem::permissions(executable, std::filesystem::perms::owner_all);

    platform::ProcessOptions options;
    options.executable = executable;
    // The closing ":" commands keep both shells alive: a shell may replace itself with its last
    // command, and then fewer than three processes would be left to count.
    options.arguments = {"Viewer", "-c", "/bin/sh -c 'sleep 30; :'; :"};
    options.grouping = platform::ProcessOptions::Grouping::processGroup;
    auto child = platform::ChildProcess::spawn(options);
    ASSERT_TRUE(child) << child.error().message;

    TopAppsProbe probe;
    std::optional<TopAppsUsage> viewer;
    // The grandchildren take a moment to start; wait for them in real time.
    for (int attempt = 0; attempt < 200 && (!viewer || viewer->processes < 3); ++attempt) {
        // A new sample per attempt, with no running applications given, so the shells can be
        // charged by path and parents alone.
        const TopAppsSample sample = probe.sample({}, {});
        EXPECT_GT(sample.processCount, 0);
        const TopAppsUsage* found = find(sample, "app:" + bundle);
        // Copied, because the pointer leads into a sample that ends with this attempt.
        if (found) viewer = *found;
        // Makes the next attempt resolve the owners afresh instead of keeping those found while
        // the processes were still starting.
        probe.reset();
        ::usleep(10000);
    }
    // Stops the processes before the checks, since a failed ASSERT leaves the test at once and the
    // sleep would otherwise run on.
    child.value().terminate(1.0);
    ASSERT_TRUE(viewer);
    // The copied shell, the shell it started and the sleep.
    EXPECT_EQ(viewer->processes, 3);
    EXPECT_EQ(viewer->name, "Viewer");
    EXPECT_GT(viewer->memory, 0u);
}

}  // namespace
}  // namespace pellucor::kit
