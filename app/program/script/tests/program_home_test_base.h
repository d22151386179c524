#pragma once

// A home of its own for a run of the program: a fresh folder under /tmp with
// the runtime folder the notification bus needs, removed afterwards.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/desktop/process_lookup.h"

namespace pellucor {

class ProgramHomeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/mosaq-program-XXXXXX";
        folder = mkdtemp(pattern);
        std::filesystem::create_directories(folder + "/run");
        std::filesystem::permissions(folder + "/run", std::filesystem::perms::owner_all);
    }
    // The program's tiling watchdog outlives it for a moment and then reads
    // the preferences, which makes their lock file: the folder goes once
    // every process started with it as HOME has ended.
    void TearDown() override {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (pid_t pid : processesAtHome()) {
            const std::chrono::duration<double> left = deadline - std::chrono::steady_clock::now();
            EXPECT_TRUE(platform::ProcessLookup::waitForExit(pid, std::max(left.count(), 0.0)))
                << "process " << pid << " still runs in " << folder;
        }
        std::error_code error;
        std::filesystem::remove_all(folder, error);
        EXPECT_FALSE(error) << folder << ": " << error.message();
    }

    std::string folder;

  private:
    std::vector<pid_t> processesAtHome() const {
        const std::string wanted = "HOME=" + folder;
        std::vector<pid_t> found;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
            const std::string name = entry.path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos) continue;
            const pid_t pid = static_cast<pid_t>(std::stol(name));
            if (pid == ::getpid()) continue;
            // Another user's, or one that ended meanwhile, reads as nothing.
            std::ifstream in(entry.path() / "environ", std::ios::binary);
            const std::string environment{std::istreambuf_iterator<char>(in), {}};
            std::size_t start = 0;
            while (start < environment.size()) {
                std::size_t end = environment.find('\0', start);
                if (end == std::string::npos) end = environment.size();
                if (environment.compare(start, end - start, wanted) == 0) {
                    found.push_back(pid);
                    break;
                }
                start = end + 1;
            }
        }
        return found;
    }
};

}  // namespace pellucor
