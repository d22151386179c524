/*
 * Finds icons and display names of applications by bundle identifier and draws them, along with
 * the application's own mark. Names and icons each have a map that lives as long as the process: a
 * hit is returned at once, a miss asks the workspace and stores the answer, fallbacks included.
 * Nothing locks the maps, so calls must stay on the main thread. The mark instead depends on a
 * single check of the main bundle.
 */
#include "app/components/mosaq_app_icon.h"

#include <map>

#include "kit/ui/colour_tile.h"
#include "kit/ui/house.h"
#include "platform/desktop/application.h"
#include "platform/desktop/application_bundle.h"
#include "platform/desktop/workspace.h"

namespace pellucor {

using namespace platform::ui;
using platform::ApplicationBundle;

namespace {

// Main thread only, like every view built from them; never emptied.
std::map<std::string, Image>& iconCache() {
    // Built on the first call, so it is ready even if another static's initialisation asks for an
    // icon.
    static std::map<std::string, Image> cache;
    return cache;
}

std::map<std::string, std::string>& nameCache() {
    static std::map<std::string, std::string> cache;
    return cache;
}

Image imageOf(const platform::WorkspaceIcon& icon) {
    // An icon that belongs to a bundle is referred to by identifier; otherwise the generic
    // application icon is used at 32 by 32.
    if (icon.bundleIdentifier) return Image::appIcon(*icon.bundleIdentifier);
    return Image::named(Image::genericApplicationIconName, {32, 32});
}

std::string lookUpName(const std::string& bundleID) {
    auto url = platform::Workspace::shared().urlForApplication(bundleID);
    // displayName stores this fallback as well, so an application installed later goes on showing
    // its identifier until the process ends.
    if (!url) return bundleID;
    // A URL that yields no path is used as it stands.
    std::string path = platform::pathFromFileURL(*url).value_or(*url);
    if (auto bundle = ApplicationBundle::open(path)) {
        // The order matters: the display name wins over the plain bundle name when both are text.
        for (const char* key : {"CFBundleDisplayName", "CFBundleName"}) {
            const platform::PropertyValue* value = bundle->infoValue(key);
            // Text is taken even when empty; any other kind is passed over.
            if (value && value->asString()) return *value->asString();
        }
    }
    // Reached when the bundle does not open or neither key holds text.
    return MosaqAppIcon::bundleFileName(platform::fileDisplayName(path));
}

}  // namespace

std::string MosaqAppIcon::bundleFileName(const std::string& fileDisplayName) {
    static const std::string suffix = ".app";
    // The size must be strictly greater, so a file named just ".app" keeps its name instead of
    // becoming empty. "Draft.app" becomes "Draft", while "Draft.APP" stays whole because the
    // comparison is case-sensitive.
    if (fileDisplayName.size() > suffix.size() &&
        fileDisplayName.compare(fileDisplayName.size() - suffix.size(), suffix.size(), suffix) == 0)
        return fileDisplayName.substr(0, fileDisplayName.size() - suffix.size());
    return fileDisplayName;
}

std::string MosaqAppIcon::displayName(const std::string& bundleID) {
    auto& cache = nameCache();
    if (auto found = cache.find(bundleID); found != cache.end()) return found->second;
    // The right side is evaluated first, so the map gains no blank entry if the lookup throws.
    return cache[bundleID] = lookUpName(bundleID);
}

bool MosaqAppIcon::isInstalled(const std::string& bundleID) {
    // Asked afresh, so the answer can differ from what the cached name and icon suggest.
    return platform::Workspace::shared().urlForApplication(bundleID).has_value();
}

Image MosaqAppIcon::icon(const std::string& bundleID) {
    auto& cache = iconCache();
    if (auto found = cache.find(bundleID); found != cache.end()) return found->second;
    auto url = platform::Workspace::shared().urlForApplication(bundleID);
    // The generic icon is kept too: an application installed later keeps it.
    platform::WorkspaceIcon found = url ? platform::iconForFile(platform::pathFromFileURL(*url).value_or(*url))
                                        : platform::iconForContentType(platform::applicationBundleContentType);
    // emplace returns the position of the stored entry, and the caller gets a copy of its image.
    return cache.emplace(bundleID, imageOf(found)).first->second;
}

View MosaqAppIcon::body() const {
    // The second frame is the size the layout counts: at size 30 the image is drawn at 34.5 and
    // reaches past its square.
    return ImageView(icon(bundleID).withResizable())
        .frame(1.15 * size, 1.15 * size)
        .frame(size, size)
        .accessibilityHidden(true);
}

bool MosaqMarkTile::bundleHasAppIcon(const std::string& bundlePath) {
    auto bundle = ApplicationBundle::open(bundlePath);
    // A bundle that does not open counts as having no icon.
    return bundle && (bundle->hasResource("AppIcon", "icns") || bundle->hasResource("Assets", "car"));
}

bool MosaqMarkTile::hasAppIcon() {
    // The lambda runs once, on the first call, and its answer is kept even when it is false.
    static const bool has = [] {
        auto main = ApplicationBundle::main();
        return main && bundleHasAppIcon(main->path());
    }();
    return has;
}

View MosaqMarkTile::body() const {
    if (hasAppIcon()) {
        auto identifier = platform::Bundle::mainBundleIdentifier();
        return ImageView(Image::appIcon(identifier.value_or("")).withResizable())
            .frame(1.18 * size, 1.18 * size)
            .frame(size, size)
            .accessibilityHidden(true);
    }
    return ColourTile{"rectangle.split.2x2", House::accent(), size, true};
}

}  // namespace pellucor
