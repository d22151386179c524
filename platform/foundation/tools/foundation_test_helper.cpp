// A second process for the foundation's tests: it reports what it was started
// with, reads and writes preferences, and reacts to signals as told.

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/foundation/preferences_storage.h"
#include "platform/foundation/process.h"
#include "platform/foundation/signals.h"
#include "platform/foundation/thread_name.h"

using namespace pellucor::platform;

namespace {

[[noreturn]] void waitForever() {
    for (;;)
        ::pause();
}

std::string statusLine(const std::string& name) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(name + ":", 0) == 0) return line.substr(name.size() + 1);
    }
    return "";
}

int describe() {
    std::cout << "fds:";
    if (DIR* folder = ::opendir("/proc/self/fd")) {
        while (dirent* entry = ::readdir(folder)) {
            if (entry->d_name[0] == '.') continue;
            int fd = std::atoi(entry->d_name);
            if (fd != ::dirfd(folder)) std::cout << ' ' << fd;
        }
        ::closedir(folder);
    }
    char cwd[4096] = "";
    std::cout << "\ncwd: " << (::getcwd(cwd, sizeof cwd) ? cwd : "?") << '\n';
    std::cout << "session-leader: " << (::getsid(0) == ::getpid()) << '\n';
    std::cout << "group-leader: " << (::getpgrp() == ::getpid()) << '\n';
    const char* probe = std::getenv("PELLUCOR_PROBE");
    std::cout << "probe: " << (probe ? probe : "(none)") << '\n';
    std::cout << "blocked:" << statusLine("SigBlk") << '\n';
    std::cout << "ignored:" << statusLine("SigIgn") << '\n';
    return 0;
}

PreferencesStorage homeStorage() { return PreferencesStorage(PreferencesStorage::folderForHome().value_or("")); }

int readDefault(const std::string& domain, const std::string& key) {
    auto storage = homeStorage();
    auto value = storage.copyAppValue(key, domain);
    if (!value) {
        std::cout << "missing\n";
        return 1;
    }
    if (auto i = value->asInteger())
        std::cout << "integer " << *i << '\n';
    else if (auto b = value->asBool())
        std::cout << "boolean " << *b << '\n';
    else if (auto s = value->asString())
        std::cout << "text " << *s << '\n';
    else if (auto d = value->asData())
        std::cout << "data " << std::string(d->begin(), d->end()) << '\n';
    else
        std::cout << "other\n";
    return 0;
}

// A launch's first read while another process holds the domain's lock, with
// the termination signals blocked as the application blocks them: a SIGTERM
// must still end the wait.
int firstReadBehindLock(const std::string& domain, const std::string& key) {
    prepareSignalsAtStart();
    PreferencesStorage storage(PreferencesStorage::folderForHome().value_or(""), std::chrono::minutes(2));
    std::cout << "reading" << std::endl;
    (void)storage.copyAppValue(key, domain);
    std::cout << "read" << std::endl;
    return 0;
}

int writeDefault(const std::string& domain, const std::string& key, const std::string& text) {
    auto storage = homeStorage();
    bool ok = storage.setAppValue(key, PropertyValue(std::stoll(text)), domain) && storage.appSynchronize(domain);
    return ok ? 0 : 1;
}

// Sets, flushes, says so, then waits to be killed: what the flush wrote must
// survive a death that runs no exit code at all.
int setFlushAndWait(const std::string& domain, const std::string& key, const std::string& text) {
    auto storage = homeStorage();
    if (!storage.setAppValue(key, PropertyValue(std::stoll(text)), domain) || !storage.flush()) return 1;
    std::cout << "flushed" << std::endl;
    waitForever();
}

// Many sets in a row on the shared storage, and a plain return from main: the
// normal exit must write whatever the writer has not yet.
int setMany(const std::string& domain, const std::string& prefix, int count) {
    auto storage = PreferencesStorage::shared();
    for (int i = 0; i < count; ++i)
        storage->setAppValue(prefix + std::to_string(i), PropertyValue(i), domain);
    return 0;
}

// Holds a setting, like the application holding macOS's tiling settings, and
// puts it back from the signal queue when a termination signal arrives.
int signalRestore(const std::string& domain) {
    prepareSignalsAtStart();
    // A busy thread started after the mask: the signal must not land here.
    std::thread([] { waitForever(); }).detach();

    static PreferencesStorage storage = homeStorage();
    static std::string restoreDomain = domain;
    static SerialQueue queue("app.ostermere.mosaq.signals");
    static std::vector<std::unique_ptr<SignalSource>> sources;
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        sources.push_back(SignalSource::make(signal, queue, [signal] {
            storage.setAppValue("held", PropertyValue(false), restoreDomain);
            storage.setAppValue("signal", PropertyValue(signal), restoreDomain);
            storage.setAppValue("thread", PropertyValue(currentThreadOSName()), restoreDomain);
            storage.setAppValue("onQueue", PropertyValue(queue.isCurrent()), restoreDomain);
            storage.appSynchronize(restoreDomain);
            // Straight out: static destructors must not run under the main thread.
            ::_exit(0);
        }));
        if (!sources.back()) return 1;
    }
    // Written once the signals are watched: the writer's lock wait leaves
    // unwatched termination signals open, and one that began before the
    // sources would let the signal end us in that thread.
    storage.setAppValue("held", PropertyValue(true), domain);
    std::cout << "ready" << std::endl;
    waitForever();
}

int ignoreTerm() {
    ::signal(SIGTERM, SIG_IGN);
    std::cout << "ready" << std::endl;
    waitForever();
}

int sleepForever() {
    std::cout << "ready" << std::endl;
    waitForever();
}

// Leaves a grandchild holding our standard output, then ends at once.
int leaveGrandchild(const char* self) {
    ProcessOptions options;
    options.executable = self;
    options.arguments = {self, "sleep"};
    auto child = ChildProcess::spawn(options);
    return child ? 0 : 1;
}

// Leaves a child that joined our parent's own process group: it says
// "ready PID" once it has, and the helper ends when its input closes.
int leaveInParentGroup() {
    const pid_t parentGroup = ::getpgid(::getppid());
    const pid_t child = ::fork();
    if (child < 0) return 1;
    if (child == 0) {
        if (::setpgid(0, parentGroup) != 0) ::_exit(1);
        std::cout << "ready " << ::getpid() << std::endl;
        waitForever();
    }
    char byte;
    while (::read(STDIN_FILENO, &byte, 1) > 0) {
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string_view command = argc > 1 ? argv[1] : "";
    if (command == "describe") return describe();
    if (command == "read-default" && argc == 4) return readDefault(argv[2], argv[3]);
    if (command == "first-read-behind-lock" && argc == 4) return firstReadBehindLock(argv[2], argv[3]);
    if (command == "write-default" && argc == 5) return writeDefault(argv[2], argv[3], argv[4]);
    if (command == "set-flush-wait" && argc == 5) return setFlushAndWait(argv[2], argv[3], argv[4]);
    if (command == "set-many" && argc == 5) return setMany(argv[2], argv[3], std::atoi(argv[4]));
    if (command == "signal-restore" && argc == 3) return signalRestore(argv[2]);
    if (command == "ignore-term") return ignoreTerm();
    if (command == "sleep") return sleepForever();
    if (command == "leave-grandchild") return leaveGrandchild(argv[0]);
    if (command == "leave-in-parent-group") return leaveInParentGroup();
    std::cerr << "foundation_test_helper: unknown command\n";
    return 2;
}
