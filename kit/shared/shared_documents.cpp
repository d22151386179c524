#include "kit/shared/shared_documents.h"

#include "platform/foundation/files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <mutex>

namespace pellucor::kit {

namespace {

struct Settings {
    std::mutex mutex;
    std::optional<std::string> namespaceName;
    std::optional<std::string> baseOverride;
    std::shared_ptr<platform::DistributedNotificationCenter> center;
};

Settings& settings() {
    static Settings instance;
    return instance;
}

std::atomic<std::chrono::milliseconds::rep> lockWaitMilliseconds{SharedDocuments::defaultLockWait.count()};
std::atomic<bool> lockWaitsAreCancelled{false};

std::string sharedRoot() {
    return SharedDocuments::baseOverride().value_or(SharedDocuments::applicationSupportFolder()) + "/Pellucor/Shared";
}

}  // namespace

void createPrivateFolder(const std::string& path) {
    (void)platform::createFolders(path, 0700);
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
        (info.st_mode & 077) != 0)
        ::chmod(path.c_str(), 0700);
}

std::optional<std::string> SharedDocuments::namespaceName() {
    std::lock_guard lock(settings().mutex);
    return settings().namespaceName;
}

bool SharedDocuments::setNamespace(std::optional<std::string> name) {
    if (name && !isValidPathPart(*name)) return false;
    std::lock_guard lock(settings().mutex);
    settings().namespaceName = std::move(name);
    return true;
}

std::optional<std::string> SharedDocuments::baseOverride() {
    std::lock_guard lock(settings().mutex);
    return settings().baseOverride;
}

void SharedDocuments::setBaseOverride(std::optional<std::string> folder) {
    std::lock_guard lock(settings().mutex);
    settings().baseOverride = std::move(folder);
}

std::string SharedDocuments::applicationSupportFolder() {
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && data[0] == '/') return data;
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : "/tmp") + "/.local/share";
}

std::string SharedDocuments::folder() {
    std::string shared = sharedRoot();
    createPrivateFolder(shared);
    if (auto name = namespaceName()) {
        shared += "/" + *name;
        createPrivateFolder(shared);
    }
    return shared;
}

std::string SharedDocuments::folderPath() {
    const auto name = namespaceName();
    return sharedRoot() + (name ? "/" + *name : "");
}

std::string SharedDocuments::documentKey(std::string_view name) {
    if (auto space = namespaceName()) return *space + "/" + std::string(name);
    return std::string(name);
}

bool SharedDocuments::isValidPathPart(std::string_view name) {
    return !name.empty() && name.front() != '.' && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

std::shared_ptr<platform::DistributedNotificationCenter> SharedDocuments::notificationCenter() {
    {
        std::lock_guard lock(settings().mutex);
        if (settings().center) return settings().center;
    }
    // The shared centre lives for the whole process.
    return std::shared_ptr<platform::DistributedNotificationCenter>(&platform::DistributedNotificationCenter::shared(),
                                                                    [](auto*) {});
}

void SharedDocuments::setNotificationCenter(std::shared_ptr<platform::DistributedNotificationCenter> center) {
    std::lock_guard lock(settings().mutex);
    settings().center = std::move(center);
}

void SharedDocuments::postChange(std::string_view name) {
    notificationCenter()->post(changedNotification, documentKey(name), true);
}

std::chrono::milliseconds SharedDocuments::lockWait() { return std::chrono::milliseconds(lockWaitMilliseconds.load()); }

void SharedDocuments::setLockWait(std::chrono::milliseconds wait) { lockWaitMilliseconds.store(wait.count()); }

void SharedDocuments::setLockWaitsCancelled(bool cancelled) { lockWaitsAreCancelled.store(cancelled); }

bool SharedDocuments::lockWaitsCancelled() { return lockWaitsAreCancelled.load(); }

}  // namespace pellucor::kit
