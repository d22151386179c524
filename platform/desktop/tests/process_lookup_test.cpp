/*
 * Checks process state against a real forked child, and the processor brand against the machine's
 * own /proc/cpuinfo.
 */
#include "platform/desktop/process_lookup.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "platform/desktop/kernel_settings.h"

namespace pellucor::platform {
namespace {

// The real /proc, read as the kernel gives it: a process that has ended but
// is not yet reaped has ended.
TEST(ProcessLookupTest, AnEndedChildIsNotAliveBeforeItIsReaped) {
    EXPECT_TRUE(ProcessLookup::isAlive(::getpid()));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) ::_exit(0);
    siginfo_t ended{};
    // WNOWAIT waits for the exit yet leaves the child unreaped, so its id still exists for the two
    // checks below; waitpid then reaps it.
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(child), &ended, WEXITED | WNOWAIT), 0);
    EXPECT_FALSE(ProcessLookup::isAlive(child));
    EXPECT_TRUE(ProcessLookup::waitForExit(child, 0));
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
}

TEST(KernelSettingsTest, TheProcessorsBrandIsTheFirstOneTheKernelNames) {
    std::ifstream table("/proc/cpuinfo");
    std::string line;
    while (std::getline(table, line) && !line.starts_with("model name")) {
    }
    // The loop also stops at the end of the table, so the line is tested again before its value is
    // compared.
    if (!line.starts_with("model name")) GTEST_SKIP() << "this kernel names no processor model";
    EXPECT_EQ(KernelSettings::text("machdep.cpu.brand_string"),
              line.substr(line.find_first_not_of(" \t", line.find(':') + 1)));
    EXPECT_EQ(KernelSettings::text("no.such.setting"), std::nullopt);
}

}  // namespace
}  // namespace pellucor::platform
