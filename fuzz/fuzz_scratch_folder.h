#pragma once

// A fuzz target's scratch folder, made on first use: in memory where the
// system has a RAM folder (every input is written, and a disk would leave
// the target a few inputs a second), else in /tmp. Held by a static object,
// it goes with all it holds when the target ends: libFuzzer ends a run
// through exit(), which destroys static objects. A crash leaves it, beside
// the input that caused it.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

struct FuzzScratchFolder {
    std::filesystem::path path;

    // `name`: what the folder's name starts with ("pellucor-kernel-fuzz").
    explicit FuzzScratchFolder(const std::string& name) {
        const std::string base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string pattern = base + "/" + name + "-XXXXXX";
        const char* made = ::mkdtemp(pattern.data());
        if (!made) std::abort();
        path = made;
    }
    ~FuzzScratchFolder() {
        std::error_code error;
        std::filesystem::remove_all(path, error);
    }
    FuzzScratchFolder(const FuzzScratchFolder&) = delete;
    FuzzScratchFolder& operator=(const FuzzScratchFolder&) = delete;
};
