/*
 * Writes a command out as an executable zsh script and asks the desktop's Terminal to open it.
 * `open` looks up Terminal first, then picks and checks the folder, fills the script under a
 * hidden temporary name and renames it, so a `.command` file appears only once it is complete.
 * Writing goes through one folder descriptor, so the folder that was checked is the one written
 * to. A main loop timer deletes the script later, and `removeFiles` clears the whole folder.
 */
#include "kit/dev/shell/shell_command_terminal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/desktop/workspace.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/uuid.h"

namespace pellucor::kit {

namespace {

constexpr const char* folderName = "Pellucor Commands";

// An empty or relative value counts as unset, so the folder can't depend on the current directory.
std::optional<std::string> absoluteVariable(const char* name) {
    const char* value = std::getenv(name);
    if (!value || value[0] != '/') return std::nullopt;
    return std::string(value);
}

// Our own folder under the cache folder, made 0700 when missing.
std::optional<std::string> cacheBase() {
    auto cache = absoluteVariable("XDG_CACHE_HOME");
    if (!cache) {
        auto home = absoluteVariable("HOME");
        if (!home) return std::nullopt;
        cache = *home + "/.cache";
    }
    ::mkdir(cache->c_str(), 0700);
    // mkdir makes one level per call and also fails when the folder exists, so its result is
    // ignored; a path that can't be used is caught in `openPrivateFolder`.
    const std::string own = *cache + "/pellucor";
    ::mkdir(own.c_str(), 0700);
    return own;
}

// The folder opened without following a link, when it is a real folder of
// ours that only we may enter; else -1.
int openPrivateFolder(const std::string& path) {
    ::mkdir(path.c_str(), 0700);
    int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat info {};
    // Checked on the descriptor, so swapping the path afterwards changes nothing. The mask
    // includes the setuid, setgid and sticky bits: 01700 is refused just as 0755 is.
    if (::fstat(fd, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() ||
        (info.st_mode & 07777) != 0700) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool writeAll(int fd, const std::string& text) {
    size_t written = 0;
    // A write may take only part: if 4 of 10 bytes go, the next call starts at offset 4.
    while (written < text.size()) {
        ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        written += static_cast<size_t>(n);
    }
    return true;
}

// One pass over the source, so quotes inside the inserted text aren't replaced again.
std::string replaced(std::string text, char from, const std::string& to) {
    std::string result;
    for (char c : text)
        c == from ? result += to : result += c;
    return result;
}

}  // namespace

std::optional<std::string> ShellCommandTerminal::folder() {
    if (auto runtime = absoluteVariable("XDG_RUNTIME_DIR")) return *runtime + "/" + folderName;
    if (auto base = cacheBase()) return *base + "/" + folderName;
    return std::nullopt;
}

std::string ShellCommandTerminal::quoted(const std::string& text) { return "'" + replaced(text, '\'', "'\\''") + "'"; }

std::string ShellCommandTerminal::script(const ShellCommand& command) {
    // A newline in the title would end the `#` line and run the rest as code, so it becomes a
    // space. `--` lets a folder begin with a dash, and `exit 1` keeps the command from running in
    // the wrong place.
    return "#!/bin/zsh -il\n# " + replaced(command.title(), '\n', " ") + ", from Pellucor Kestrin\ncd -- " +
           quoted(command.folderPath()) + " || exit 1\n" + command.command + "\n";
}

bool ShellCommandTerminal::open(const ShellCommand& command) {
    auto terminal = platform::Workspace::shared().urlForApplication(bundleIdentifier);
    if (!terminal) return false;
    auto path = folder();
    if (!path) return false;
    const int folderFd = openPrivateFolder(*path);
    if (folderFd < 0) return false;

    const std::string name = platform::UUID::random().uuidString() + ".command";
    const std::string temporary = "." + name + ".partial";
    bool written = false;
    int fd = ::openat(folderFd, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
    if (fd >= 0) {
        // The umask may have narrowed the mode given to openat, so it is set again here.
        written = ::fchmod(fd, 0700) == 0 && writeAll(fd, script(command)) && ::fsync(fd) == 0;
        // close comes first in the condition so that it runs even after a failed write.
        written = ::close(fd) == 0 && written;
        written = written && ::renameat(folderFd, temporary.c_str(), folderFd, name.c_str()) == 0;
        if (!written) ::unlinkat(folderFd, temporary.c_str(), 0);
    }
    ::close(folderFd);
    if (!written) return false;

    const std::string file = *path + "/" + name;
    platform::Workspace::shared().openURLs({file}, *terminal, {.activates = true});
    // `file` is captured by value because the timer fires long after `open` has returned.
    platform::RunLoop::main().after(removalDelay, [file] { ::unlink(file.c_str()); });
    return true;
}

void ShellCommandTerminal::removeFiles() {
    auto path = folder();
    if (!path) return;
    std::error_code ignored;
    std::filesystem::remove_all(*path, ignored);
}

}  // namespace pellucor::kit
