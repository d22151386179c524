#pragma once

// The offer, made once at launch, to move the running application into an
// Applications folder, and the pieces it is made of: where the bundle really
// lies, whether it is in Applications or on a disk image, the install and the
// detached shell loop that opens the installed copy once this process ended.
//
// Everything works on the real file system below `InstallEnvironment::root`
// (empty: the disk's own root), so a test chooses a sandbox for
// "/Applications/" and "/Volumes/". Main thread only.

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>

#include "platform/foundation/os_error.h"
#include "platform/foundation/result.h"
#include "platform/foundation/user_defaults.h"

namespace pellucor {

struct InstallError {
    // The platform's file-exists error for writing.
    static constexpr int fileWriteFileExists = 516;

    int code = 0;
    std::string localizedDescription;
    std::string filePath;

    // A sentence for the user, naming only the item's own name; the path is
    // kept for logs.
    static InstallError fromOS(const platform::OSError& error, std::string path = {});
};

struct InstallEnvironment {
    std::string root;
    std::string homeFolder;
    // What the shell loop opens the installed bundle with; empty runs the
    // bundle's own executable, as this platform has no tool that opens an
    // application bundle.
    std::string openTool;
    // The shell that runs the loop.
    std::string shell = "/bin/sh";
    // Whether the volume holding a path is read-only; none when unknown.
    std::function<std::optional<bool>(const std::string&)> volumeIsReadOnly;
    // Where a translocated bundle really lies; none when it is not
    // translocated (this platform never translocates).
    std::function<std::optional<std::string>(const std::string&)> untranslocatedPath;
    // Ends the process after a relaunch was started.
    std::function<void()> endProcess;

    std::string applications() const { return root + "/Applications"; }
    std::string volumes() const { return root + "/Volumes"; }
    std::string trash() const { return homeFolder + "/.Trash"; }

    // The disk's root, $HOME, `statvfs`, and the process ending at once.
    static InstallEnvironment standard();
};

// Through statvfs; none when the path cannot be asked about.
std::optional<bool> volumeIsReadOnlyByStatvfs(const std::string& path);

struct InstallLocation {
    static constexpr const char* declinedMoveKey = "installLocation.declinedMove";
    static constexpr const char* quarantineAttribute = "com.apple.quarantine";

    // Returns when the user declined, or when the move or relaunch failed and
    // that was shown; otherwise the process ends.
    static void offerMove(const std::string& displayName);
    static void offerMove(const std::string& displayName, const InstallEnvironment& environment,
                          platform::UserDefaults& defaults);

    static std::optional<std::string> realLocation(const std::string& bundle, const InstallEnvironment& environment);
    static bool isInApplications(const std::string& bundle, const std::string& homeFolder,
                                 const InstallEnvironment& environment);
    static bool isOnDiskImage(const std::string& path, const InstallEnvironment& environment);
    static platform::Result<std::string, InstallError> applicationsFolder(const InstallEnvironment& environment);
    // Transfers under a temporary name first, so a failed transfer leaves any
    // copy already installed where it was; answers the installed bundle.
    // A source behind symbolic links is installed as the folder they lead
    // to; a source that is not a folder is refused.
    static platform::Result<std::string, InstallError> install(const std::string& source, const std::string& folder,
                                                               const std::optional<std::string>& bundleIdentifier,
                                                               const InstallEnvironment& environment);
    // Answers where the item went in the Trash; across file systems it is
    // copied there first and removed only once the copy is whole.
    static platform::Result<std::string, InstallError> trashItem(const std::string& path,
                                                                 const InstallEnvironment& environment);
    // Starts the shell loop and ends the process; returns, with the error,
    // only when the loop could not be started.
    static std::optional<InstallError> relaunch(const std::string& destination, const InstallEnvironment& environment);

    // The loop's script: what it opens is its first positional parameter,
    // never part of its text. Without an open tool it runs that program.
    static std::string relaunchScript(pid_t waitFor, const std::string& openTool);
    // What the loop's $1 is for a bundle: the bundle for an open tool, else
    // the bundle's executable; fails when the tool or executable is missing.
    static platform::Result<std::string, InstallError> relaunchTarget(const std::string& bundle,
                                                                      const InstallEnvironment& environment);
    // Starts the shell with the script in a session of its own; answers its pid.
    static platform::Result<pid_t, platform::OSError> startRelaunchLoop(pid_t waitFor, const std::string& bundle,
                                                                        const InstallEnvironment& environment);

    // The identifier in a bundle's Contents/Info.plist; none for anything else.
    static std::optional<std::string> bundleIdentifier(const std::string& bundle);
    // Contents/MacOS/ and the information file's executable name, else the
    // bundle's own name without its extension.
    static std::string bundleExecutable(const std::string& bundle);
    // A digest of every item's relative path, kind and contents (links by
    // their target), attributes left out.
    static std::optional<std::string> contentDigest(const std::string& bundle);
};

}  // namespace pellucor
