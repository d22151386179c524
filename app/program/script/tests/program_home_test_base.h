#pragma once

// A home of its own for a run of the program: a fresh folder under /tmp with
// the runtime folder the notification bus needs, removed afterwards.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

namespace pellucor {

class ProgramHomeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/mosaq-program-XXXXXX";
        folder = mkdtemp(pattern);
        std::filesystem::create_directories(folder + "/run");
        std::filesystem::permissions(folder + "/run", std::filesystem::perms::owner_all);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::string folder;
};

}  // namespace pellucor
