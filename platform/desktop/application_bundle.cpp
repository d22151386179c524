/*
 * Reads and writes application bundles on disk and converts between paths and file URLs. `open` is
 * the gate: the main bundle, installation and file icons all pass through it, so a folder without
 * readable metadata is no bundle to them. The metadata is read once, on opening, and then kept,
 * while resources are looked up on disk at each call. Installation hands the desktop a file URL
 * made by `fileURLFromPath`, which `pathFromFileURL` can turn back into a path.
 */
#include "platform/desktop/application_bundle.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <string_view>

#include "platform/desktop/desktop.h"
#include "platform/foundation/binary_property_list_writer.h"
#include "platform/foundation/files.h"

namespace pellucor::platform {

namespace {

// Far more than any metadata file; more is not read.
constexpr std::size_t infoFileLimit = 1 << 20;

// `stat` follows symbolic links, so a link to a folder counts as a folder; a path that cannot be
// examined does not.
bool isFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool isFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<ApplicationBundle> ApplicationBundle::open(const std::string& path) {
    if (path.empty() || !isFolder(path)) return std::nullopt;
    auto bytes = readFile(path + "/Contents/Info.plist", infoFileLimit);
    if (!bytes) return std::nullopt;
    auto info = decodePropertyList(*bytes);
    if (!info) return std::nullopt;
    return ApplicationBundle(path, std::move(*info));
}

std::optional<ApplicationBundle> ApplicationBundle::main() {
    auto path = Desktop::current().mainBundlePath();
    return path ? open(*path) : std::nullopt;
}

const PropertyValue* ApplicationBundle::infoValue(const std::string& key) const {
    auto found = info_.find(key);
    return found == info_.end() ? nullptr : &found->second;
}

std::optional<std::string> ApplicationBundle::bundleIdentifier() const {
    const PropertyValue* value = infoValue("CFBundleIdentifier");
    const std::string* text = value ? value->asString() : nullptr;
    // A missing key, a value that is not a string and an empty string all count as having no
    // identifier.
    if (!text || text->empty()) return std::nullopt;
    return *text;
}

bool ApplicationBundle::hasResource(const std::string& name, const std::string& extension) const {
    // A name that climbs out of the resources is no resource.
    if (name.find('/') != std::string::npos || extension.find('/') != std::string::npos) return false;
    // The dot is put in here, so the extension comes without one: "AppIcon" and "icns" look for
    // AppIcon.icns. A folder of that name does not count.
    return isFile(path_ + "/Contents/Resources/" + name + "." + extension);
}

bool writeApplicationBundle(const std::string& path, const PropertyDictionary& info,
                            const std::vector<std::string>& resources) {
    // Encoded before the disk is touched, so metadata that cannot be encoded leaves no folders
    // behind. Creating the resources folder also makes Contents, which the metadata file needs.
    auto bytes = writeBinaryPropertyList(info);
    if (!bytes || !createFolders(path + "/Contents/Resources")) return false;
    if (!writeFileAtomically(path + "/Contents/Info.plist", *bytes)) return false;
    for (const std::string& resource : resources) {
        // Names are checked as they are reached, so after a false the metadata and the earlier
        // resources remain on disk.
        if (resource.find('/') != std::string::npos) return false;
        if (!writeFileAtomically(path + "/Contents/Resources/" + resource, "")) return false;
    }
    return true;
}

std::optional<std::string> installApplicationBundle(Desktop& desktop, const std::string& path) {
    auto bundle = ApplicationBundle::open(path);
    if (!bundle) return std::nullopt;
    auto identifier = bundle->bundleIdentifier();
    if (!identifier) return std::nullopt;
    desktop.installApplication(*identifier, fileURLFromPath(path));
    return identifier;
}

std::optional<std::string> pathFromFileURL(const std::string& url) {
    static constexpr std::string_view scheme = "file://";
    // The length is tested first, which keeps the comparison from reading past the end of a short
    // URL. Only the URL's side is lowered, as the scheme is already in lower case.
    if (url.size() <= scheme.size() || !std::equal(scheme.begin(), scheme.end(), url.begin(), [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) == b;
        })) {
        return std::nullopt;
    }
    std::string rest = url.substr(scheme.size());
    if (rest.rfind("localhost/", 0) == 0) rest.erase(0, 9);
    if (rest.empty() || rest.front() != '/') return std::nullopt;
    std::string decoded;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == '%') {
            // Both digits must lie within the text, so a trailing "%4" is malformed. The second
            // digit is read only once the first has proved valid.
            int high = i + 2 < rest.size() ? hexDigit(rest[i + 1]) : -1;
            int low = high >= 0 ? hexDigit(rest[i + 2]) : -1;
            // A NUL would cut the path short of what the URL names.
            if (low < 0 || (high == 0 && low == 0)) return std::nullopt;
            // For "%20" the digits 2 and 0 give 32, a space. The index moves on by two here and by
            // one in the loop header, past the whole escape.
            decoded.push_back(static_cast<char>(high * 16 + low));
            i += 2;
        } else if (rest[i] == '?' || rest[i] == '#') {
            break;
        } else {
            decoded.push_back(rest[i]);
        }
    }
    return decoded;
}

std::string fileURLFromPath(const std::string& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string url = "file://";
    // Taken as unsigned, so that bytes above 127 index the digit table correctly: 0xC3 splits into
    // 12 and 3 and becomes "%C3".
    for (unsigned char c : path) {
        bool plain = std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_' || c == '~';
        if (plain) {
            url += static_cast<char>(c);
        } else {
            url += '%';
            url += hex[c >> 4];
            url += hex[c & 15];
        }
    }
    // This asks the disk, so the same path gains its closing slash only while a folder exists
    // there.
    if (isFolder(path) && (url.empty() || url.back() != '/')) url += '/';
    return url;
}

std::string fileDisplayName(const std::string& path) {
    std::string trimmed = path;
    // Closing slashes go first, so "/Applications/Mosaq.app/" shows "Mosaq.app". The root keeps
    // its single slash and is returned as it is.
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    auto slash = trimmed.rfind('/');
    return slash == std::string::npos || trimmed.size() == 1 ? trimmed : trimmed.substr(slash + 1);
}

WorkspaceIcon iconForFile(const std::string& path) {
    auto bundle = ApplicationBundle::open(path);
    if (!bundle) return WorkspaceIcon::genericApplication();
    // A bundle without an identifier yields an icon equal to the generic one.
    return WorkspaceIcon{bundle->bundleIdentifier()};
}

WorkspaceIcon iconForContentType(const std::string&) { return WorkspaceIcon::genericApplication(); }

}  // namespace pellucor::platform
