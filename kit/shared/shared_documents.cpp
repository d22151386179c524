/*
 * Decides where shared documents live and under which key their changes are announced, and holds
 * the settings of the whole process for both. The base folder is the override, else XDG_DATA_HOME,
 * else the home folder; a namespace adds one folder below it and a prefix to the key, keeping its
 * documents apart from the others. An open document keeps the paths it was built with but works
 * out its key afresh for each notification, so the namespace and base belong before the first
 * opening. Names and the centre are guarded by one mutex, the lock wait settings are atomics.
 */
#include "kit/shared/shared_documents.h"

#include "platform/foundation/files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <mutex>

namespace pellucor::kit {

namespace {

// Every access to the other members holds `mutex`. An empty `center` stands for the shared one.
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

// Atomics rather than members of `Settings`, so a thread waiting for a file lock can check for
// cancellation without taking the mutex.
std::atomic<std::chrono::milliseconds::rep> lockWaitMilliseconds{SharedDocuments::defaultLockWait.count()};
std::atomic<bool> lockWaitsAreCancelled{false};

// Where documents go when there is no home folder: never made, so every
// write is refused.
constexpr const char* withoutHome = "/nonexistent/.local/share";

// An empty or relative XDG_DATA_HOME is passed over, as it would make the location depend on the
// working directory.
std::optional<std::string> applicationSupport() {
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && data[0] == '/') return data;
    if (auto home = platform::userHomeFolder()) return platform::pathBelow(*home, ".local/share");
    return std::nullopt;
}

std::optional<std::string> sharedRoot() {
    auto base = SharedDocuments::baseOverride();
    if (!base) base = applicationSupport();
    if (!base) return std::nullopt;
    return *base + "/Pellucor/Shared";
}

}  // namespace

// The mode given to `createFolders` is for new folders; one that was there may be more open. With
// 0755, 0755 & 077 is 055, so it is cut to 0700. A link or another user's folder is left alone,
// and the result speaks only of the creation.
platform::Result<void, platform::OSError> createPrivateFolder(const std::string& path) {
    auto made = platform::createFolders(path, 0700);
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
        (info.st_mode & 077) != 0)
        ::chmod(path.c_str(), 0700);
    return made;
}

std::optional<std::string> SharedDocuments::namespaceName() {
    std::lock_guard lock(settings().mutex);
    return settings().namespaceName;
}

// A refused name leaves the earlier namespace in force; none removes it. The check matters because
// the name becomes a folder.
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

// Takes no account of the base override, unlike `sharedRoot`.
std::string SharedDocuments::applicationSupportFolder() { return applicationSupport().value_or(withoutHome); }

// The shared folder is made before the namespace's folder, so each of the two is made private in
// turn.
platform::Result<std::string, std::string> SharedDocuments::makeFolder() {
    auto shared = sharedRoot();
    if (!shared) return platform::fail(std::string("there is no home folder to keep it in"));
    if (auto made = createPrivateFolder(*shared); !made) return platform::fail(made.error().message);
    if (auto name = namespaceName()) {
        *shared += "/" + *name;
        if (auto made = createPrivateFolder(*shared); !made) return platform::fail(made.error().message);
    }
    return *shared;
}

// Gives the path even when the folder could not be made, so a document can still open with its
// fallback. Its first write then meets a missing folder at the lock and calls `makeFolder` again
// for the reason.
std::string SharedDocuments::folder() {
    auto made = makeFolder();
    return made ? *made : folderPath();
}

std::string SharedDocuments::folderPath() {
    const auto name = namespaceName();
    return sharedRoot().value_or(std::string(withoutHome) + "/Pellucor/Shared") + (name ? "/" + *name : "");
}

// "colors" in namespace "test" gives "test/colors". A namespace cannot contain a slash, so the
// first one always ends it.
std::string SharedDocuments::documentKey(std::string_view name) {
    if (auto space = namespaceName()) return *space + "/" + std::string(name);
    return std::string(name);
}

// The rule on the leading dot also shuts out "." and "..". A NUL would cut the path short in
// system calls.
bool SharedDocuments::isValidPathPart(std::string_view name) {
    return !name.empty() && name.front() != '.' && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

std::shared_ptr<platform::DistributedNotificationCenter> SharedDocuments::notificationCenter() {
    {
        // The block releases the mutex before the shared centre is reached, so it is not held
        // while that is first set up.
        std::lock_guard lock(settings().mutex);
        if (settings().center) return settings().center;
    }
    // The shared centre lives for the whole process.
    return std::shared_ptr<platform::DistributedNotificationCenter>(&platform::DistributedNotificationCenter::shared(),
                                                                    [](auto*) {});
}

// An empty pointer brings back the shared centre. Documents already open go on listening to the
// centre they took at opening, while later posts go to the new one.
void SharedDocuments::setNotificationCenter(std::shared_ptr<platform::DistributedNotificationCenter> center) {
    std::lock_guard lock(settings().mutex);
    settings().center = std::move(center);
}

// Only the key is sent, not the new state. Receivers read the file themselves and ignore a
// revision they already have.
void SharedDocuments::postChange(std::string_view name) {
    notificationCenter()->post(changedNotification, documentKey(name), true);
}

std::chrono::milliseconds SharedDocuments::lockWait() { return std::chrono::milliseconds(lockWaitMilliseconds.load()); }

// Counts from the next call of `lock`; a wait under way keeps the deadline it started with.
void SharedDocuments::setLockWait(std::chrono::milliseconds wait) { lockWaitMilliseconds.store(wait.count()); }

// Stays in force for later waits too, until it is set back to false.
void SharedDocuments::setLockWaitsCancelled(bool cancelled) { lockWaitsAreCancelled.store(cancelled); }

bool SharedDocuments::lockWaitsCancelled() { return lockWaitsAreCancelled.load(); }

}  // namespace pellucor::kit
