/*
 * Offers to move the running bundle into an Applications folder, carries out the move and reopens
 * the program from there. The offer works out where the bundle lies, asks, picks a folder,
 * installs and relaunches; a failed step ends the chain with a sentence for the user. An install
 * brings the source in under a temporary name, sends an older copy with the same identifier to the
 * Trash, then takes the final name, and a late failure undoes the earlier steps in reverse. Root
 * folder, home, shell and process ending all come from the environment passed along.
 */
#include "kit/lifecycle/install_location.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/desktop/alert.h"
#include "platform/desktop/application.h"
#include "platform/desktop/desktop.h"
#include "platform/desktop/main_bundle.h"
#include "platform/foundation/binary_property_list_reader.h"
#include "platform/foundation/extended_attributes.h"
#include "platform/foundation/files.h"
#include "platform/foundation/process.h"
#include "platform/foundation/sha256.h"
#include "platform/foundation/xml_property_list_reader.h"

namespace pellucor {

namespace fs = std::filesystem;

namespace {

// 1,048,576 bytes, the limit given to the read of an Info.plist.
constexpr std::size_t largestInfoFile = 1 << 20;

// Works on the text alone and follows no links: “/Applications/./Foo.app/” becomes
// “/Applications/Foo.app”. The size test keeps “/” from being stripped to nothing.
std::string standardized(const std::string& path) {
    std::string normal = fs::path(path).lexically_normal().string();
    while (normal.size() > 1 && normal.back() == '/')
        normal.pop_back();
    return normal;
}

// Trailing slashes have to go first, since the filename of “Foo.app/” would be empty. The root
// folder still gives an empty name, which callers may have to handle.
std::string lastComponent(const std::string& path) { return fs::path(standardized(path)).filename().string(); }

// Why an item could not be moved or opened, as the user reads it: its own
// name, never a path.
std::string reasonFor(int code) {
    // The phrases complete a sentence that ends in “because”, so they start in lower case and
    // carry no full stop.
    switch (code) {
        case EACCES:
        case EPERM:
            return "you don’t have permission to access it";
        case ENOSPC:
        case EDQUOT:
            return "there isn’t enough space";
        case EROFS:
            return "the volume is read-only";
        case ENOENT:
            return "it doesn’t exist";
        case ENOTDIR:
            return "it isn’t a folder";
        default: {
            std::string text = std::strerror(code);
            // Lowers an ASCII capital only, so the system's text reads on inside the sentence:
            // “Input/output error” becomes “of an error (input/output error)”.
            if (!text.empty() && text.front() >= 'A' && text.front() <= 'Z') text.front() += 'a' - 'A';
            return "of an error (" + text + ")";
        }
    }
}

InstallError fileExists(const std::string& path) {
    return {
        InstallError::fileWriteFileExists,
        "The file “" + lastComponent(path) + "” couldn’t be saved because a file with the same name already exists.",
        path};
}

// Renaming an item away changes the folder that holds it, so write access is asked of the parent
// and not of the item.
bool isDeletable(const std::string& path) {
    const std::string parent = fs::path(standardized(path)).parent_path().string();
    return access(parent.empty() ? "/" : parent.c_str(), W_OK) == 0;
}

// Copies the attributes of one item onto its copy.
void copyAttributes(const std::string& from, const std::string& to) {
    // Best effort: an attribute that can't be read or set is passed over and the copy still
    // counts. A quarantine mark is copied like the rest, so install has to deal with it on copies
    // as well as on moved bundles.
    for (const std::string& name : platform::extendedAttributeNames(from))
        if (auto value = platform::extendedAttribute(from, name))
            (void)platform::setExtendedAttribute(to, name, *value);
}

// A deep copy that keeps links as links, modes and attributes.
platform::Result<void, InstallError> copyItem(const std::string& from, const std::string& to) {
    std::error_code error;
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
    if (error) {
        // The failure is recorded before the clean-up, because remove_all overwrites `error`.
        // Callers can rely on no half-made copy being left on purpose.
        InstallError failure{error.value(), error.message(), to};
        fs::remove_all(to, error);
        return platform::fail(failure);
    }
    // The walk below yields what is inside the folder but not the folder itself, so the top item
    // is done separately.
    copyAttributes(from, to);
    for (auto it = fs::recursive_directory_iterator(from, fs::directory_options::none, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        // The part below the source is put under the copy: “/a/Foo.app/Contents/x” copied to
        // “/b/T” gives “Contents/x” and so “/b/T/Contents/x”.
        const fs::path relative = it->path().lexically_relative(from);
        copyAttributes(it->path().string(), (fs::path(to) / relative).string());
    }
    return {};
}

void removeQuarantine(const std::string& bundle) {
    (void)platform::removeExtendedAttribute(bundle, InstallLocation::quarantineAttribute);
    // The bundle itself was handled above because the iterator starts with its children. Items
    // without the attribute simply make the call fail, which is ignored.
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(bundle, fs::directory_options::none, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error))
        (void)platform::removeExtendedAttribute(it->path().string(), InstallLocation::quarantineAttribute);
}

// A name beside `path` that nothing uses yet.
std::string temporaryNameBeside(const std::string& path) {
    // For “/Applications/Foo.app” and process 812 the first try is
    // “/Applications/.Foo.app.installing-812-0”, then “-1” and so on. Staying in the target's
    // folder lets the last step be a rename within one file system, and the process number keeps
    // two running copies apart.
    const fs::path target(path);
    for (int attempt = 0;; ++attempt) {
        fs::path candidate = target.parent_path() / ("." + target.filename().string() + ".installing-" +
                                                     std::to_string(getpid()) + "-" + std::to_string(attempt));
        std::error_code error;
        // The link itself is looked at, not what it leads to, so a dangling link also counts as a
        // name in use.
        if (!fs::exists(fs::symlink_status(candidate, error))) return candidate.string();
    }
}

// `moved` tells undoTransfer what the temporary item is: the source itself, to be renamed back, or
// a copy, to be deleted.
struct Transfer {
    std::string temporary;
    bool moved = false;
};

// Puts the source under a temporary name in the folder: a move where the
// source may go, a copy otherwise or when the move fails.
platform::Result<Transfer, InstallError> transfer(const std::string& source, const std::string& temporary,
                                                  const InstallEnvironment& environment) {
    const bool copyOnly = InstallLocation::isOnDiskImage(source, environment) || !isDeletable(source);
    // A rename can still fail here, for instance across file systems; the copy below then takes
    // over and the source stays where it was.
    if (!copyOnly && std::rename(source.c_str(), temporary.c_str()) == 0) return Transfer{temporary, true};
    auto copied = copyItem(source, temporary);
    if (!copied) return platform::fail(copied.error());
    return Transfer{temporary, false};
}

// A moved source goes back where it was (and stays under the temporary name
// if even that fails: it may be the user's only copy); a copy is removed.
void undoTransfer(const Transfer& done, const std::string& source) {
    if (done.moved) {
        (void)std::rename(done.temporary.c_str(), source.c_str());
        return;
    }
    std::error_code error;
    fs::remove_all(done.temporary, error);
}

void showAlert(const std::string& message, const std::string& informative) {
    platform::Alert alert;
    alert.messageText = message;
    alert.informativeText = informative;
    alert.addButton("OK");
    alert.runModal();
}

}  // namespace

InstallError InstallError::fromOS(const platform::OSError& error, std::string path) {
    // The name is taken before `path` is moved into the result. EACCES for “/Applications/Foo.app”
    // reads “The file “Foo.app” couldn’t be moved because you don’t have permission to access
    // it.”; an empty name gives “The item”.
    const std::string name = lastComponent(path);
    std::string sentence = name.empty() ? "The item" : "The file “" + name + "”";
    sentence += " couldn’t be moved because " + reasonFor(error.code) + ".";
    return {error.code, std::move(sentence), std::move(path)};
}

std::optional<bool> volumeIsReadOnlyByStatvfs(const std::string& path) {
    struct statvfs info {};
    if (statvfs(path.c_str(), &info) != 0) return std::nullopt;
    // This is the flag of the mounted file system; it says nothing about the permissions of the
    // path itself.
    return (info.f_flag & ST_RDONLY) != 0;
}

InstallEnvironment InstallEnvironment::standard() {
    // `root` and `openTool` stay empty, so the real “/Applications” is used and a relaunch runs
    // the bundle's own executable.
    InstallEnvironment environment;
    const char* home = std::getenv("HOME");
    environment.homeFolder = home ? home : "/";
    environment.volumeIsReadOnly = volumeIsReadOnlyByStatvfs;
    environment.untranslocatedPath = [](const std::string&) { return std::optional<std::string>(); };
    environment.endProcess = [] {
        // _Exit runs no exit handlers or destructors and need not flush streams, so buffered
        // output is written out first.
        std::fflush(nullptr);
        std::_Exit(0);
    };
    return environment;
}

void InstallLocation::offerMove(const std::string& displayName) {
    offerMove(displayName, InstallEnvironment::standard(), platform::UserDefaults::standard());
}

void InstallLocation::offerMove(const std::string& displayName, const InstallEnvironment& environment,
                                platform::UserDefaults& defaults) {
    // A key that was never set counts as not declined, so the offer is made.
    if (defaults.boolean(declinedMoveKey).value_or(false)) return;
    std::string source = platform::MainBundle::current().path;
    // The true place must be known before the checks below, since they compare path text: first
    // any translocation is undone, then a link is followed. If either gives no answer, the path
    // found so far is kept.
    if (auto real = realLocation(source, environment)) source = *real;
    // A bundle opened through a link is where the link leads.
    std::error_code linkError;
    if (fs::is_symlink(fs::symlink_status(source, linkError)))
        if (const fs::path resolved = fs::canonical(source, linkError); !linkError) source = resolved.string();
    if (isInApplications(source, environment.homeFolder, environment)) return;

    platform::Alert alert;
    alert.messageText = "Move " + displayName + " to Applications?";
    // The wording follows the same test that makes transfer copy instead of move, so the user is
    // told to eject the image only where the original stays on it.
    alert.informativeText = isOnDiskImage(source, environment)
                                ? "It’s running from the disk image. In Applications, macOS keeps what you allow it, "
                                  "and updates install in place. You can eject the disk image afterwards."
                                : "In Applications, macOS keeps what you allow it, and updates install in place.";
    alert.addButton("Move to Applications");
    alert.addButton("Not Now");
    alert.showsSuppressionButton = true;
    // An accessory application may not be in front when the alert comes up.
    platform::Desktop& desktop = platform::Desktop::current();
    desktop.activate(desktop.self()->processIdentifier());
    const int answer = alert.runModal();

    if (answer != platform::alertFirstButtonReturn) {
        // The tick is stored only together with a refusal; ticking it and then choosing the move
        // leaves the key alone.
        if (alert.suppressionChecked) defaults.set(declinedMoveKey, true);
        return;
    }
    auto failed = [&](const InstallError& error) {
        showAlert(displayName + " couldn’t be moved",
                  error.localizedDescription + " You can drag it to Applications in the Finder instead.");
    };
    auto folder = applicationsFolder(environment);
    if (!folder) return failed(folder.error());
    // The running program's own identifier is what a copy already in the folder must match to be
    // replaced.
    auto destination = install(source, *folder, platform::Bundle::mainBundleIdentifier(), environment);
    if (!destination) return failed(destination.error());
    auto error = relaunch(*destination, environment);
    // Reached without an error only if the environment's `endProcess` is empty or returns.
    if (!error) return;
    // The loop did not start: this copy goes on, and the user is told where
    // the installed one is.
    showAlert(displayName + " couldn’t be reopened",
              error->localizedDescription + " It is in " + *folder + " now; open it from there.");
}

std::optional<std::string> InstallLocation::realLocation(const std::string& bundle,
                                                         const InstallEnvironment& environment) {
    if (!environment.untranslocatedPath) return std::nullopt;
    return environment.untranslocatedPath(bundle);
}

bool InstallLocation::isInApplications(const std::string& bundle, const std::string& homeFolder,
                                       const InstallEnvironment& environment) {
    const std::string path = standardized(bundle);
    const std::string home = standardized(homeFolder + "/Applications");
    // The added slash makes the match end at a folder boundary: “/Applications/Tools/Foo.app” is
    // inside, “/ApplicationsOld/Foo.app” is not, and neither is “/Applications” itself.
    return path.starts_with(standardized(environment.applications()) + "/") || path.starts_with(home + "/");
}

bool InstallLocation::isOnDiskImage(const std::string& path, const InstallEnvironment& environment) {
    // Two signs are needed: a place below the volumes folder and a read-only volume. A writable
    // external disk fails the second, and an unknown answer counts as no, so the bundle may then
    // be moved instead of copied.
    if (!standardized(path).starts_with(standardized(environment.volumes()) + "/")) return false;
    if (!environment.volumeIsReadOnly) return false;
    return environment.volumeIsReadOnly(path).value_or(false);
}

platform::Result<std::string, InstallError> InstallLocation::applicationsFolder(const InstallEnvironment& environment) {
    const std::string system = environment.applications();
    // The shared folder wins when this user can write to it; otherwise the one in the home folder
    // is used and created if needed.
    if (access(system.c_str(), W_OK) == 0) return system;
    const std::string own = standardized(environment.homeFolder + "/Applications");
    if (auto created = platform::createFolders(own); !created)
        return platform::fail(InstallError::fromOS(created.error(), own));
    return own;
}

platform::Result<std::string, InstallError> InstallLocation::install(const std::string& source,
                                                                     const std::string& folder,
                                                                     const std::optional<std::string>& bundleIdentifier,
                                                                     const InstallEnvironment& environment) {
    std::error_code error;
    // Moving a link would leave the link in Applications and, where it leads
    // to the copy already there, put that copy in the Trash.
    const fs::path real = fs::canonical(source, error);
    if (error) return platform::fail(InstallError::fromOS({error.value(), error.message()}, source));
    // After canonical no link is left in the path, so this turns away plain files and other items
    // that aren't folders.
    if (!fs::is_directory(fs::symlink_status(real, error)))
        return platform::fail(InstallError::fromOS({ENOTDIR, "not a folder"}, real.string()));
    const std::string destination = (fs::path(folder) / lastComponent(real.string())).string();
    // Already in place: nothing is touched and the relaunch can go ahead. Both sides are resolved,
    // so a link at the destination that leads to the source counts as the same bundle. A
    // destination that doesn't exist sets `error` and falls through.
    if (const fs::path there = fs::canonical(destination, error); !error && there == real) return destination;
    const bool occupied = fs::exists(fs::symlink_status(destination, error));
    // Only a copy with the same identifier may be replaced. Another program of the same name, or
    // an item whose identifier can't be read, ends here with both bundles untouched.
    if (occupied && (!bundleIdentifier || bundleIdentifier != InstallLocation::bundleIdentifier(destination)))
        return platform::fail(fileExists(destination));

    // Taken before the transfer, because a move leaves nothing at the old path to compare with.
    // The check at the end asks for a digest to be present first, since two missing ones would
    // compare equal.
    const std::optional<std::string> runningDigest = contentDigest(real.string());
    auto done = transfer(real.string(), temporaryNameBeside(destination), environment);
    if (!done) return platform::fail(done.error());

    // Only now does the copy already there give way.
    std::optional<std::string> trashed;
    if (occupied) {
        auto moved = trashItem(destination, environment);
        if (!moved) {
            // The older copy hasn't left its place yet, so only the new bundle has to be taken
            // back.
            undoTransfer(*done, real.string());
            return platform::fail(moved.error());
        }
        trashed = *moved;
    }
    if (auto placed = platform::moveWithoutReplacing(done->temporary, destination); !placed) {
        // Undone in reverse: the older copy returns from the Trash to its name, then the source
        // goes back or its copy is deleted.
        if (trashed) (void)platform::moveWithoutReplacing(*trashed, destination);
        undoTransfer(*done, real.string());
        return platform::fail(InstallError::fromOS(placed.error(), destination));
    }

    // The download mark comes off only what is provably this very bundle.
    if (bundleIdentifier && InstallLocation::bundleIdentifier(destination) == bundleIdentifier && runningDigest &&
        contentDigest(destination) == runningDigest)
        removeQuarantine(destination);
    return destination;
}

platform::Result<std::string, InstallError> InstallLocation::trashItem(const std::string& path,
                                                                       const InstallEnvironment& environment) {
    const std::string trash = environment.trash();
    // Mode 0700 keeps a newly made Trash readable by its owner only.
    if (auto created = platform::createFolders(trash, 0700); !created)
        return platform::fail(InstallError::fromOS(created.error(), trash));
    const std::string name = lastComponent(path);
    // Splits the name so that a number can go before the extension: when “Foo.app” is taken in the
    // Trash, the next tries are “Foo 2.app” and “Foo 3.app”.
    const fs::path stem = fs::path(name).stem();
    const std::string extension = fs::path(name).extension().string();
    // Across file systems the item goes as a whole copy; its own place is
    // given up only once the copy is in the Trash.
    std::optional<std::string> copy;
    // `copy` is the whole copy waiting in the Trash under a temporary name, `aside` the original
    // renamed next to its old place. Both are set only while such an item exists, because giveUp
    // acts on them.
    std::optional<std::string> aside;
    auto giveUp = [&](const InstallError& failure) -> platform::Result<std::string, InstallError> {
        std::error_code ignored;
        // The original gets its name back before the copy is deleted, so the item exists in at
        // least one place throughout.
        if (aside) (void)std::rename(aside->c_str(), path.c_str());
        if (copy) fs::remove_all(*copy, ignored);
        return platform::fail(failure);
    };
    for (int attempt = 1;; ++attempt) {
        const std::string candidate =
            (fs::path(trash) / (attempt == 1 ? name : stem.string() + " " + std::to_string(attempt) + extension))
                .string();
        // Once a copy exists it is moved in place of the original. It already lies in the Trash
        // folder, so this is a rename within that folder.
        auto moved = platform::moveWithoutReplacing(copy ? *copy : path, candidate);
        if (moved) {
            std::error_code ignored;
            // The original is deleted only now, when its copy has its final name in the Trash.
            if (aside) fs::remove_all(*aside, ignored);
            return candidate;
        }
        // EXDEV means the Trash is on another file system. The test for `copy` lets this branch
        // run once at most.
        if (moved.error().code == EXDEV && !copy) {
            copy = temporaryNameBeside((fs::path(trash) / name).string());
            if (auto copied = copyItem(path, *copy); !copied) {
                // copyItem has cleared up after itself, so giveUp must find nothing to remove.
                copy.reset();
                return giveUp(InstallError::fromOS({copied.error().code, copied.error().localizedDescription}, path));
            }
            // Setting the original aside with a rename frees its path in one step and can still be
            // reversed if naming the copy fails.
            aside = temporaryNameBeside(path);
            if (std::rename(path.c_str(), aside->c_str()) != 0) {
                // Nothing was set aside, so giveUp must not try to rename it back.
                aside.reset();
                return giveUp(InstallError::fromOS(platform::OSError::fromErrno("cannot set aside " + path), path));
            }
            // Cancels the loop's increment, so the copy tries the same name the original was
            // refused: attempt 1 stays 1 and “Foo.app” is not skipped for “Foo 2.app”.
            --attempt;
            continue;
        }
        // Only a taken name leads to another try; other errors would repeat for each number.
        if (moved.error().code != EEXIST) return giveUp(InstallError::fromOS(moved.error(), path));
    }
}

std::string InstallLocation::relaunchScript(pid_t waitFor, const std::string& openTool) {
    // Signal 0 delivers nothing and only tests whether the process can be signalled, so the loop
    // looks ten times a second until it is gone. For process 812 and no tool the text is: while
    // /bin/kill -0 812 2>/dev/null; do /bin/sleep 0.1; done; exec "$1"
    return "while /bin/kill -0 " + std::to_string(waitFor) + " 2>/dev/null; do /bin/sleep 0.1; done; " +
           (openTool.empty() ? std::string("exec") : openTool) + " \"$1\"";
}

platform::Result<std::string, InstallError> InstallLocation::relaunchTarget(const std::string& bundle,
                                                                            const InstallEnvironment& environment) {
    const std::string program = environment.openTool.empty() ? bundleExecutable(bundle) : environment.openTool;
    // The check is made on the tool if there is one, else on the bundle's executable, but the
    // answer is what the script gets as $1. With a tool that is the bundle, not the tool just
    // checked.
    if (access(program.c_str(), X_OK) == 0) return environment.openTool.empty() ? program : bundle;
    // Saved at once, since building the strings below may change errno.
    const int code = errno;
    const std::string what = environment.openTool.empty() ? "“" + lastComponent(bundle) + "” has no program to open"
                                                          : "the tool that opens it isn’t there";
    return platform::fail(InstallError{code, "It couldn’t be opened because " + what + ".", program});
}

platform::Result<pid_t, platform::OSError> InstallLocation::startRelaunchLoop(pid_t waitFor, const std::string& bundle,
                                                                              const InstallEnvironment& environment) {
    platform::ProcessOptions options;
    options.executable = environment.shell;
    // After the script, “sh” fills $0 and the bundle fills $1, so a path with spaces or quotes
    // needs no escaping.
    options.arguments = {environment.shell, "-c", relaunchScript(waitFor, environment.openTool), "sh", bundle};
    // A session of its own detaches the loop from this process's session, as it has to go on after
    // this process ends.
    options.grouping = platform::ProcessOptions::Grouping::session;
    auto child = platform::ChildProcess::spawn(options);
    if (!child) return platform::fail(child.error());
    return child->pid();
}

std::optional<InstallError> InstallLocation::relaunch(const std::string& destination,
                                                      const InstallEnvironment& environment) {
    // Checked before the loop starts: once this process has ended, nobody is left to tell the user
    // that the program is missing.
    auto target = relaunchTarget(destination, environment);
    if (!target) return target.error();
    // The loop waits for this very process, so nothing opens until `endProcess` has done its work.
    auto started = startRelaunchLoop(getpid(), *target, environment);
    if (!started) {
        const std::string shell = lastComponent(environment.shell);
        return InstallError{started.error().code,
                            "It couldn’t be opened because the shell “" + shell + "” couldn’t be started.",
                            environment.shell};
    }
    if (environment.endProcess) environment.endProcess();
    return std::nullopt;
}

namespace {

std::optional<std::string> infoString(const std::string& bundle, const std::string& key) {
    auto bytes = platform::readFile((fs::path(bundle) / "Contents" / "Info.plist").string(), largestInfoFile);
    if (!bytes) return std::nullopt;
    // Binary property lists begin with “bplist”; anything else is read as XML.
    auto info =
        bytes->starts_with("bplist") ? platform::readBinaryPropertyList(*bytes) : platform::readXmlPropertyList(*bytes);
    if (!info) return std::nullopt;
    const auto* dictionary = info->asDictionary();
    if (!dictionary) return std::nullopt;
    auto found = dictionary->find(key);
    // A value of another type, such as a number, is treated like a missing key.
    if (found == dictionary->end() || !found->second.asString()) return std::nullopt;
    return *found->second.asString();
}

}  // namespace

std::optional<std::string> InstallLocation::bundleIdentifier(const std::string& bundle) {
    return infoString(bundle, "CFBundleIdentifier");
}

std::string InstallLocation::bundleExecutable(const std::string& bundle) {
    // An unreadable file or missing key gives an empty name, which takes the fallback below:
    // “/Applications/Foo.app” then gives “/Applications/Foo.app/Contents/MacOS/Foo”.
    std::string name = infoString(bundle, "CFBundleExecutable").value_or("");
    // A name is one component: the information file cannot point elsewhere.
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
        name = fs::path(lastComponent(bundle)).stem().string();
    return (fs::path(bundle) / "Contents" / "MacOS" / name).string();
}

std::optional<std::string> InstallLocation::contentDigest(const std::string& bundle) {
    std::error_code error;
    // A link to a bundle gets no digest, as the link itself is looked at.
    if (!fs::is_directory(fs::symlink_status(bundle, error))) return std::nullopt;
    std::vector<fs::path> items;
    for (auto it = fs::recursive_directory_iterator(bundle, fs::directory_options::none, error);
         it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (error) return std::nullopt;
        items.push_back(it->path());
    }
    // A failed increment turns the iterator into the end one, so the loop stops before its own
    // check; this one catches that. A partial listing must not pass for the whole bundle.
    if (error) return std::nullopt;
    // Folders are listed in no fixed order, so without sorting two equal bundles could give
    // different digests.
    std::sort(items.begin(), items.end());
    std::string record;
    for (const fs::path& item : items) {
        const std::string relative = item.lexically_relative(bundle).string();
        const fs::file_status status = fs::symlink_status(item, error);
        record += relative;
        // A zero byte can't occur in a path, so it marks clearly where the name ends. A folder
        // “Contents” adds “Contents”, the zero byte, “folder” and a line break.
        record += '\0';
        if (fs::is_symlink(status)) {
            // The target's text is recorded and not followed, so a link pointing elsewhere changes
            // the digest even if the contents there are equal.
            record += "link:" + fs::read_symlink(item, error).string();
        } else if (fs::is_directory(status)) {
            record += "folder";
        } else if (fs::is_regular_file(status)) {
            // The read limit is 2,147,483,648 bytes per file. A file that can't be read leaves the
            // bundle without a digest, and install then keeps the quarantine mark.
            auto bytes = platform::readFile(item.string(), std::size_t(1) << 31);
            if (!bytes) return std::nullopt;
            record += "file:" + platform::sha256Hex(*bytes);
        } else {
            // Sockets, pipes and devices have no contents to compare, so a bundle holding one gets
            // no digest.
            return std::nullopt;
        }
        record += '\n';
    }
    return platform::sha256Hex(record);
}

}  // namespace pellucor
