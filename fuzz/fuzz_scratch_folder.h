#pragma once

// A fuzz target's scratch folder, made on first use: in memory where the
// system has a RAM folder (every input is written, and a disk would leave
// the target a few inputs a second), else in /tmp. Held by a static object,
// it goes with all it holds when the target ends: libFuzzer ends a run
// through exit(), which destroys static objects, and ends one that SIGINT,
// SIGTERM or SIGHUP stops through _Exit(), which does not, so those signals
// remove it first (with calls a signal handler may make) and then take
// their course as before. A crash leaves it, beside the input that caused
// it.

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

struct FuzzScratchFolder {
    std::filesystem::path path;

    // `name`: what the folder's name starts with ("pellucor-kernel-fuzz").
    explicit FuzzScratchFolder(const std::string& name) {
        const std::string base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string pattern = base + "/" + name + "-XXXXXX";
        const char* made = ::mkdtemp(pattern.data());
        if (!made || pattern.size() >= sizeof(removedOnSignal().path)) std::abort();
        path = made;
        removeOnSignals(pattern);
    }
    ~FuzzScratchFolder() {
        removedOnSignal().path[0] = '\0';
        std::error_code error;
        std::filesystem::remove_all(path, error);
    }
    FuzzScratchFolder(const FuzzScratchFolder&) = delete;
    FuzzScratchFolder& operator=(const FuzzScratchFolder&) = delete;

    // Everything under `folder` and the folder, with no allocation or lock:
    // a signal handler's calls only. Nesting deeper than a fuzz target makes
    // is left. True when `name` is gone.
    static bool removeTree(int parent, const char* name, int depth = 0) {
        const int folder = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (folder < 0) return ::unlinkat(parent, name, 0) == 0;
        // Entries removed while a listing is read may hide others: read it
        // again until a pass removes nothing.
        for (bool removed = true; removed;) {
            removed = false;
            ::lseek(folder, 0, SEEK_SET);
            alignas(dirent64) char entries[2048];
            for (ssize_t length; (length = ::getdents64(folder, entries, sizeof entries)) > 0;) {
                for (ssize_t at = 0; at < length;) {
                    const auto* entry = reinterpret_cast<const dirent64*>(entries + at);
                    at += entry->d_reclen;
                    if (::strcmp(entry->d_name, ".") == 0 || ::strcmp(entry->d_name, "..") == 0) continue;
                    // Only what went counts, so an entry that stays ends the passes.
                    const bool gone = entry->d_type == DT_DIR && depth < 16
                                          ? removeTree(folder, entry->d_name, depth + 1)
                                          : ::unlinkat(folder, entry->d_name, 0) == 0;
                    removed = removed || gone;
                }
            }
        }
        ::close(folder);
        return ::unlinkat(parent, name, AT_REMOVEDIR) == 0;
    }

  private:
    struct OnSignal {
        char path[PATH_MAX] = "";
        bool installed = false;
        std::array<struct sigaction, 3> before{};
    };
    static constexpr std::array<int, 3> endingSignals{SIGINT, SIGTERM, SIGHUP};

    static OnSignal& removedOnSignal() {
        static OnSignal onSignal;
        return onSignal;
    }

    // Installed after libFuzzer's own handlers (the folder is made on the
    // first input), which run after it as they would have; a signal that
    // was ignored stays ignored. One folder a process.
    static void removeOnSignals(const std::string& folder) {
        OnSignal& onSignal = removedOnSignal();
        ::memcpy(onSignal.path, folder.c_str(), folder.size() + 1);
        if (std::exchange(onSignal.installed, true)) return;
        for (std::size_t index = 0; index < endingSignals.size(); ++index) {
            struct sigaction ours {};
            ours.sa_handler = signalled;
            sigemptyset(&ours.sa_mask);
            ::sigaction(endingSignals[index], &ours, &onSignal.before[index]);
            if (!(onSignal.before[index].sa_flags & SA_SIGINFO) && onSignal.before[index].sa_handler == SIG_IGN)
                ::sigaction(endingSignals[index], &onSignal.before[index], nullptr);
        }
    }

    static void signalled(int signal) {
        OnSignal& onSignal = removedOnSignal();
        if (onSignal.path[0] != '\0') removeTree(AT_FDCWD, onSignal.path);
        for (std::size_t index = 0; index < endingSignals.size(); ++index) {
            if (endingSignals[index] != signal) continue;
            const struct sigaction& before = onSignal.before[index];
            if (before.sa_flags & SA_SIGINFO) {
                ::sigaction(signal, &before, nullptr);
                ::raise(signal);
            } else if (before.sa_handler == SIG_DFL) {
                ::signal(signal, SIG_DFL);
                ::raise(signal);
            } else {
                before.sa_handler(signal);
            }
        }
    }
};
