/*
 * Lets a test play the kernel: it sets counters, has a reader built on `root` read them, sets new
 * ones and reads again. The setters turn their arguments into whole files and pass them to
 * `write`, which replaces what was there, so values are absolute counts and not steps. The folder
 * lasts as long as the object, so a reader has nothing left to read after it.
 */
#pragma once

// A kernel's /proc and /sys files in a temporary folder, written in the
// layouts Linux uses, for readers that take a root folder.

#include <unistd.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace pellucor::kit {

struct FakeKernel {
    struct Link {
        std::uint64_t received = 0, sent = 0, receivedPackets = 0, sentPackets = 0;
        bool up = true;
        unsigned flags = 0x1003;
    };

    FakeKernel() {
        // An array and not a literal, as mkdtemp writes the folder's name over the X's.
        char pattern[] = "/tmp/pellucor-kernel-XXXXXX";
        root = ::mkdtemp(pattern);
    }
    ~FakeKernel() { std::filesystem::remove_all(root); }
    // A copy would remove the same folder when it ends, while the other's readers still need it.
    FakeKernel(const FakeKernel&) = delete;
    FakeKernel& operator=(const FakeKernel&) = delete;

    static std::filesystem::path fixture(const std::string& machine) {
        return std::filesystem::path(KERNEL_FIXTURES) / machine;
    }

    void write(const std::filesystem::path& relative, const std::string& text) const {
        std::filesystem::create_directories((root / relative).parent_path());
        // The stream is a temporary that closes at the end of this statement, so the text is in
        // the file before a reader looks.
        std::ofstream(root / relative) << text;
    }

    // Per processor: user, nice, system, idle (as /proc/stat orders them).
    void setTicks(const std::vector<std::array<std::uint64_t, 4>>& processors) const {
        // The totals line stays at zero; the ticks are in the numbered lines alone.
        std::string text = "cpu  0 0 0 0 0 0 0 0 0 0\n";
        for (std::size_t cpu = 0; cpu < processors.size(); ++cpu) {
            const auto& p = processors[cpu];
            text += "cpu" + std::to_string(cpu) + " " + std::to_string(p[0]) + " " + std::to_string(p[1]) + " " +
                    std::to_string(p[2]) + " " + std::to_string(p[3]) + " 0 0 0 0 0 0\n";
        }
        write("proc/stat", text + "intr 1 0\nctxt 2\n");
    }

    void setLinks(const std::map<std::string, Link>& links) const {
        std::string text =
            "Inter-|   Receive                                                |  Transmit\n"
            " face |bytes    packets errs drop fifo frame compressed multicast|bytes    packets errs drop fifo colls "
            "carrier compressed\n";
        for (const auto& [name, link] : links) {
            text += name + ": " + std::to_string(link.received) + " " + std::to_string(link.receivedPackets) +
                    " 0 0 0 0 0 0 " + std::to_string(link.sent) + " " + std::to_string(link.sentPackets) +
                    " 0 0 0 0 0 0\n";
            char flags[16];
            std::snprintf(flags, sizeof flags, "0x%x\n", link.flags);
            // Links left out of a later call vanish from proc/net/dev, but these files of theirs
            // stay.
            write("sys/class/net/" + name + "/flags", flags);
            write("sys/class/net/" + name + "/operstate", link.up ? "up\n" : "down\n");
        }
        write("proc/net/dev", text);
    }

    void setMemory(std::uint64_t totalKiB, std::uint64_t availableKiB) const {
        write("proc/meminfo", "MemTotal:       " + std::to_string(totalKiB) +
                                  " kB\nMemFree:          1000 kB\nMemAvailable:   " + std::to_string(availableKiB) +
                                  " kB\nSwapTotal:       2048 kB\nSwapFree:        1024 kB\n");
    }

    void setDisk(const std::string& name, const std::string& numbers, std::uint64_t sectorsRead,
                 std::uint64_t sectorsWritten) const {
        write("sys/block/" + name + "/dev", numbers + "\n");
        write("sys/block/" + name + "/device/model", "disk\n");
        // Sectors read are the third figure and sectors written the seventh; the rest are fixed
        // filler.
        write("sys/block/" + name + "/stat", "  10 0 " + std::to_string(sectorsRead) + " 5 20 0 " +
                                                 std::to_string(sectorsWritten) + " 7 0 12 12 0 0 0 0\n");
    }

    std::filesystem::path root;
};

}  // namespace pellucor::kit
