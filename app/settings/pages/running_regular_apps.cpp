/*
 * Filters the workspace's running applications down to distinct regular ones, then sorts them by
 * name.
 */
#include "app/settings/pages/running_regular_apps.h"

#include <algorithm>
#include <set>

#include "platform/desktop/application.h"
#include "platform/desktop/workspace.h"

namespace pellucor {

std::vector<RunningRegularApp> runningRegularApps() {
    const std::optional<std::string> own = platform::Bundle::mainBundleIdentifier();
    std::vector<RunningRegularApp> apps;
    std::set<std::string> seen;
    for (const auto& application : platform::Workspace::shared().runningApplications()) {
        if (!application || application->activationPolicy() != platform::ActivationPolicy::regular) continue;
        const auto& bundleID = application->bundleIdentifier();
        // Without an identifier an application can't be told apart from others or stored as a
        // choice, so it is left out.
        if (!bundleID || bundleID->empty() || bundleID == own) continue;
        // The first instance of an identifier wins; later ones are dropped.
        if (!seen.insert(*bundleID).second) continue;
        apps.push_back({*bundleID, application->localizedName().value_or(*bundleID)});
    }
    // A stable sort keeps applications with equal names in the order the workspace listed them.
    std::stable_sort(apps.begin(), apps.end(), [](const RunningRegularApp& a, const RunningRegularApp& b) {
        return finderOrderLess(a.name, b.name);
    });
    return apps;
}

}  // namespace pellucor
