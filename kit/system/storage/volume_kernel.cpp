/*
 * Asks the kernel and /proc what still keeps a volume in use: it unmounts, tells which file system
 * lies at a path, whether a block device is free, and which processes hold a file system. The
 * number fileSystemAt() gives is what holders() searches for. It has to be taken before an
 * unmount, since afterwards the path shows the file system beneath.
 */
#include "kit/system/storage/volume_kernel.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

#include "platform/desktop/sysfs_value.h"

namespace pellucor::kit {

namespace {

// False as well when the link cannot be followed, for instance because the process has ended.
bool onFileSystem(const std::filesystem::path& link, dev_t fileSystem) {
    // stat, not open: a FIFO or a device behind the link is never opened.
    struct stat facts {};
    return ::stat(link.c_str(), &facts) == 0 && facts.st_dev == fileSystem;
}

bool isProcessNumber(const std::string& name) {
    return !name.empty() && name.size() <= 10 &&
           std::ranges::all_of(name, [](unsigned char c) { return std::isdigit(c) != 0; });
}

}  // namespace

int VolumeKernel::unmount(const std::string& mountPoint, int flags) {
    return ::umount2(mountPoint.c_str(), flags) == 0 ? 0 : errno;
}

std::optional<dev_t> VolumeKernel::fileSystemAt(const std::string& mountPoint) {
    struct stat facts {};
    // With lstat a symlink fails the folder test instead of leading to another volume.
    if (::lstat(mountPoint.c_str(), &facts) != 0 || !S_ISDIR(facts.st_mode)) return std::nullopt;
    return facts.st_dev;
}

std::optional<bool> VolumeKernel::deviceIsFree(const std::string& device) {
    // On a block device O_EXCL without O_CREAT asks for it alone: EBUSY
    // while a file system (even a detached one) still has it.
    const int descriptor = ::open(device.c_str(), O_RDONLY | O_EXCL | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        // Being denied access is no answer. A device that is gone counts as free, and other
        // errors, EBUSY among them, as not free.
        if (errno == EACCES || errno == EPERM) return std::nullopt;
        return errno == ENOENT || errno == ENXIO || errno == ENODEV || errno == ENOMEDIUM;
    }
    struct stat facts {};
    // The exclusive open proves something on block devices only, so success on anything else is
    // not free.
    const bool block = ::fstat(descriptor, &facts) == 0 && S_ISBLK(facts.st_mode);
    ::close(descriptor);
    return block;
}

std::vector<VolumeHolder> VolumeKernel::holders(dev_t fileSystem) {
    std::vector<VolumeHolder> found;
    std::error_code error;
    std::filesystem::directory_iterator processes(proc_, error), end;
    // The limit counts every entry of /proc, numbered or not; the error codes end the walk without
    // throwing.
    for (std::size_t seen = 0; !error && processes != end && seen < maximumProcesses;
         processes.increment(error), ++seen) {
        const auto name = processes->path().filename().string();
        if (!isProcessNumber(name)) continue;
        // When the working folder matches, no descriptor is checked.
        bool holds = onFileSystem(processes->path() / "cwd", fileSystem);
        std::error_code filesError;
        std::filesystem::directory_iterator files(processes->path() / "fd", filesError);
        for (std::size_t count = 0; !holds && !filesError && files != end && count < maximumFilesPerProcess;
             files.increment(filesError), ++count)
            holds = onFileSystem(files->path(), fileSystem);
        if (!holds) continue;
        found.push_back({std::stoi(name), platform::SysfsValue::text(processes->path() / "comm").value_or("process")});
    }
    std::ranges::sort(found, {}, &VolumeHolder::pid);
    return found;
}

}  // namespace pellucor::kit
