#pragma once

// Where the maker's applications keep their shared documents and how they
// tell each other of a change. Documents live in <application support>/
// Pellucor/Shared (optionally a namespace folder below it); application
// support is $XDG_DATA_HOME, else ~/.local/share, the home folder being
// never the working or the temporary folder. Set the namespace and the base
// override before opening any document.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/distributed_notification_center.h"
#include "platform/foundation/os_error.h"
#include "platform/foundation/result.h"

namespace pellucor::kit {

class SharedDocuments {
  public:
    static constexpr std::string_view changedNotification = "app.ostermere.shared.changed";

    static std::optional<std::string> namespaceName();
    // Refuses (false, unchanged) a name that is not a safe path part.
    static bool setNamespace(std::optional<std::string> name);
    static std::optional<std::string> baseOverride();
    static void setBaseOverride(std::optional<std::string> folder);

    // $XDG_DATA_HOME when set and absolute, else the user's home folder
    // (platform::userHomeFolder) + .local/share; without a home, a folder
    // under /nonexistent, where nothing is found and nothing is made.
    static std::string applicationSupportFolder();
    // The shared folder, made (mode 0700) at every call.
    static std::string folder();
    // The same, or why it cannot be made ("there is no home folder to keep
    // it in", "cannot create the folder …: Permission denied").
    static platform::Result<std::string, std::string> makeFolder();
    // The same path, for looking only: nothing is made.
    static std::string folderPath();
    // namespace + "/" + name with a namespace, else the name.
    static std::string documentKey(std::string_view name);

    // A name that becomes a single path part: not empty, no "/", no NUL, no
    // leading "." (which also rules out "." and "..").
    static bool isValidPathPart(std::string_view name);

    // The user's bus unless a test installed its own centre (none restores).
    static std::shared_ptr<platform::DistributedNotificationCenter> notificationCenter();
    static void setNotificationCenter(std::shared_ptr<platform::DistributedNotificationCenter> center);
    // Tells every application that the document `name` changed.
    static void postChange(std::string_view name);

    // How long a change waits for another process to let go of a
    // document's lock before it is refused: a holder that is stopped or
    // stuck must not freeze every other writer.
    static constexpr std::chrono::milliseconds defaultLockWait{4000};
    static std::chrono::milliseconds lockWait();
    static void setLockWait(std::chrono::milliseconds wait);
    // Set from any thread (a signal's reader): every wait for a lock, now
    // and later, ends at its next poll and its change is not written; a
    // free lock is still taken. Tests clear it again.
    static void setLockWaitsCancelled(bool cancelled);
    static bool lockWaitsCancelled();
};

// Makes a folder and its parents; the folder itself, when we own it, is
// tightened to 0700 since it holds private documents.
platform::Result<void, platform::OSError> createPrivateFolder(const std::string& path);

}  // namespace pellucor::kit
