#pragma once

// Application bundles of the simulated Mac: a folder whose metadata lies in
// Contents/Info.plist (a binary or XML property list holding a dictionary)
// and whose resources lie in Contents/Resources. Installing one makes the
// workspace find it by its bundle identifier. Also the file manager's
// display name of a path, file URLs as paths, and the icon the workspace
// gives a file.

#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/property_value.h"

namespace pellucor::platform {

class Desktop;

class ApplicationBundle {
  public:
    // None unless `path` is a folder with a readable metadata dictionary.
    static std::optional<ApplicationBundle> open(const std::string& path);
    // This application's own bundle, when the desktop was given one.
    static std::optional<ApplicationBundle> main();

    const std::string& path() const { return path_; }
    const PropertyDictionary& infoDictionary() const { return info_; }
    // The metadata value under `key`, of whatever kind it is stored.
    const PropertyValue* infoValue(const std::string& key) const;
    std::optional<std::string> bundleIdentifier() const;
    bool hasResource(const std::string& name, const std::string& extension) const;

  private:
    ApplicationBundle(std::string path, PropertyDictionary info) : path_(std::move(path)), info_(std::move(info)) {}
    std::string path_;
    PropertyDictionary info_;
};

// Makes a simulated bundle at `path`: its folders, the metadata and an
// empty file for each resource named ("AppIcon.icns").
bool writeApplicationBundle(const std::string& path, const PropertyDictionary& info,
                            const std::vector<std::string>& resources = {});

// Installs the bundle at `path` under its own identifier, reached by a file
// URL; none (and nothing installed) when it does not open or has no
// identifier.
std::optional<std::string> installApplicationBundle(Desktop& desktop, const std::string& path);

// The path of a "file://" URL (any case, "localhost" allowed), percent
// escapes decoded, up to a query or fragment; none for any other URL, a
// relative path, a malformed escape or an escaped NUL.
std::optional<std::string> pathFromFileURL(const std::string& url);
std::string fileURLFromPath(const std::string& path);

// What the file manager shows for a path: its last component.
std::string fileDisplayName(const std::string& path);

// An icon as the workspace gives it: an application's own (by its bundle
// identifier) or the generic application icon.
struct WorkspaceIcon {
    std::optional<std::string> bundleIdentifier;

    bool isGeneric() const { return !bundleIdentifier; }
    static WorkspaceIcon genericApplication() { return {}; }
    friend bool operator==(const WorkspaceIcon&, const WorkspaceIcon&) = default;
};

// The icon of the file at `path`: a bundle's own, else the generic one.
WorkspaceIcon iconForFile(const std::string& path);
inline constexpr const char* applicationBundleContentType = "com.apple.application-bundle";
WorkspaceIcon iconForContentType(const std::string& contentType);

}  // namespace pellucor::platform
