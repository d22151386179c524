/*
 * Each lookup first puts the maker's prefix before the suffix, then asks the shared workspace for
 * exactly that identifier, so a longer identifier starting the same way is no match.
 */
#include "kit/lifecycle/family_app.h"

#include "kit/lifecycle/brand.h"
#include "platform/desktop/workspace.h"

namespace pellucor::FamilyApp {

std::string bundleIdentifier(std::string_view suffix) { return std::string(Brand::bundlePrefix) + std::string(suffix); }

bool isFamily(const std::optional<std::string>& bundleID) {
    // No identifier counts as outside the family, and is tested first because the dereference
    // needs a value.
    return bundleID && bundleID->starts_with(Brand::bundlePrefix);
}

std::optional<std::string> appURL(std::string_view suffix) {
    return platform::Workspace::shared().urlForApplication(bundleIdentifier(suffix));
}

platform::RunningApplicationPtr runningApplication(std::string_view suffix) {
    auto identifier = bundleIdentifier(suffix);
    for (auto& app : platform::Workspace::shared().runningApplications())
        if (app->bundleIdentifier() == identifier) return app;
    return nullptr;
}

}  // namespace pellucor::FamilyApp
