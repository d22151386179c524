// The pinned image files of ClipboardPins: one file per image pin, named by
// the pin's id and an extension from a fixed table, never by raw input.

#include "kit/shared/clipboard_pins.h"

#include "platform/foundation/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>

namespace pellucor::kit {

namespace {

struct ExtensionRule {
    std::string_view imageType;
    std::string_view extension;
};

// Two rows may share an extension, as both PNG names give "png". A path is worked out afresh from
// the pin's type on each use, so changing an extension here cuts existing files off from their
// pins.
constexpr ExtensionRule extensionTable[] = {
    {"public.png", "png"},   {"Apple PNG pasteboard type", "png"},
    {"public.tiff", "tiff"}, {"NeXT TIFF v4.0 pasteboard type", "tiff"},
    {"public.jpeg", "jpg"},  {"public.heic", "heic"},
};

std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

}  // namespace

// The folder is created on each call, so callers may use it at once. A failed creation is not
// reported here; it shows up when the caller's own opendir or write fails.
std::string ClipboardPins::imagesFolder() {
    const std::string folder = SharedDocuments::folder() + "/Pinned Images";
    (void)createPrivateFolder(folder);
    return folder;
}

std::string ClipboardPins::fileExtension(std::string_view imageType) {
    for (const auto& rule : extensionTable)
        if (rule.imageType == imageType) return std::string(rule.extension);
    return "data";
}

std::string ClipboardPins::imageURL(const platform::UUID& id, std::string_view imageType) {
    return imagesFolder() + "/" + id.uuidString() + "." + fileExtension(imageType);
}

// A pin of another kind has no path, which is how deleteImages passes over texts, links and files.
std::optional<std::string> ClipboardPins::imageURL(const PinRecord& pin) {
    if (pin.pinKind() != PinRecord::Kind::image) return std::nullopt;
    return imageURL(pin.id, pin.imageType.value_or(std::string(defaultImageType)));
}

bool ClipboardPins::writeImage(std::string_view data, const std::string& path) {
    (void)createPrivateFolder(folderOf(path));
    // The mode is the temporary file's before it is renamed into place, and a
    // failed write removes its temporary file, so nothing is left behind.
    return platform::writeFileAtomically(path, data, 0600).ok();
}

void ClipboardPins::deleteImages(const std::vector<PinRecord>& pins) {
    for (const auto& pin : pins)
        if (auto path = imageURL(pin)) ::unlink(path->c_str());
}

void ClipboardPins::sweepImages(const std::vector<PinRecord>& pins, platform::Date now, double maximumAge) {
    std::set<platform::UUID> protectedIDs;
    for (const auto& pin : pins)
        if (pin.pinKind() == PinRecord::Kind::image) protectedIDs.insert(pin.id);
    const std::string folder = imagesFolder();
    DIR* listing = ::opendir(folder.c_str());
    if (!listing) return;
    // The descriptor belongs to `listing` and closes with it, so it must not be closed separately.
    const int folderDescriptor = ::dirfd(listing);
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        const auto dot = name.rfind('.');
        // The id is the name up to its last dot, so a pin protects the files under its id whatever
        // their extension.
        auto id = platform::UUID::fromString(dot == std::string::npos ? name : name.substr(0, dot));
        if (!id || protectedIDs.contains(*id)) continue;
        struct stat info {};
        platform::Date modified = platform::Date::distantPast();
        // Without AT_SYMLINK_NOFOLLOW a link would be judged by the type and age of its target,
        // and a dangling one would be skipped.
        if (::fstatat(folderDescriptor, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode)) continue;
        modified = platform::Date::fromUnixTime(static_cast<double>(info.st_mtim.tv_sec) +
                                                static_cast<double>(info.st_mtim.tv_nsec) / 1e9);
        // The age limit spares a fresh file whose pin is not in `pins` yet. With a limit of 60, a
        // file changed 60 seconds ago stays and one changed 61 seconds ago goes.
        if (now - modified > maximumAge) ::unlinkat(folderDescriptor, name.c_str(), 0);
    }
    ::closedir(listing);
}

}  // namespace pellucor::kit
