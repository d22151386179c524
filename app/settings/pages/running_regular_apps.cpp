#include "app/settings/pages/running_regular_apps.h"

#include <algorithm>
#include <memory>
#include <set>
#include <string_view>

#include <unicode/coll.h>
#include <unicode/locid.h>

#include "platform/desktop/application.h"
#include "platform/desktop/workspace.h"

namespace pellucor {

namespace {

// Built once; comparing with an ICU collator is safe from any thread.
const icu::Collator* finderCollator() {
    static const std::unique_ptr<icu::Collator> collator = [] {
        UErrorCode status = U_ZERO_ERROR;
        // A process without a language set reads as POSIX, whose order is
        // the code points': the Finder would still sort letters alike.
        icu::Locale locale = icu::Locale::getDefault();
        if (std::string_view(locale.getVariant()) == "POSIX") locale = icu::Locale::getRoot();
        std::unique_ptr<icu::Collator> made(icu::Collator::createInstance(locale, status));
        if (U_FAILURE(status) || !made) return std::unique_ptr<icu::Collator>();
        made->setStrength(icu::Collator::SECONDARY);
        made->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
        return made;
    }();
    return collator.get();
}

}  // namespace

bool finderOrderLess(const std::string& left, const std::string& right) {
    if (const icu::Collator* collator = finderCollator()) {
        UErrorCode status = U_ZERO_ERROR;
        UCollationResult result = collator->compareUTF8(left, right, status);
        if (U_SUCCESS(status)) return result == UCOL_LESS;
    }
    return left < right;
}

std::vector<RunningRegularApp> runningRegularApps() {
    const std::optional<std::string> own = platform::Bundle::mainBundleIdentifier();
    std::vector<RunningRegularApp> apps;
    std::set<std::string> seen;
    for (const auto& application : platform::Workspace::shared().runningApplications()) {
        if (!application || application->activationPolicy() != platform::ActivationPolicy::regular) continue;
        const auto& bundleID = application->bundleIdentifier();
        if (!bundleID || bundleID->empty() || bundleID == own) continue;
        if (!seen.insert(*bundleID).second) continue;
        apps.push_back({*bundleID, application->localizedName().value_or(*bundleID)});
    }
    std::stable_sort(apps.begin(), apps.end(), [](const RunningRegularApp& a, const RunningRegularApp& b) {
        return finderOrderLess(a.name, b.name);
    });
    return apps;
}

}  // namespace pellucor
