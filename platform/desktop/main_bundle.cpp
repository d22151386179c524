/*
 * Keeps one bundle description for the whole process, the world's until it is replaced, and looks
 * up its entries and resources folder.
 */
#include "platform/desktop/main_bundle.h"

namespace pellucor::platform {

namespace {

MainBundle worldBundle() {
    return {"/Applications/Pellucor Mosaq.app",
            {{"CFBundleIdentifier", "app.ostermere.mosaq"},
             {"CFBundleShortVersionString", "1.0"},
             {"CFBundleVersion", "100"}}};
}

// Built on first use, so it is ready whenever it is first asked for.
MainBundle& stored() {
    static MainBundle bundle = worldBundle();
    return bundle;
}

}  // namespace

std::optional<std::string> MainBundle::infoValue(const std::string& key) const {
    auto found = info.find(key);
    if (found == info.end()) return std::nullopt;
    return found->second;
}

std::string MainBundle::resourcesPath() const {
    if (resourcesFolder) return *resourcesFolder;
    return path.empty() ? std::string() : path + "/Contents/Resources";
}

// This refers to the stored object itself: a caller that keeps it sees later replacements.
const MainBundle& MainBundle::current() { return stored(); }
void MainBundle::setCurrent(MainBundle bundle) { stored() = std::move(bundle); }
void MainBundle::reset() { stored() = worldBundle(); }

}  // namespace pellucor::platform
