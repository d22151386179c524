/*
 * Holds the guide's texts and granted flag in one shared object, where having texts means being
 * shown; each show() starts ungranted.
 */
#include "app/lifecycle/stand_in_system_settings_guide.h"

namespace pellucor {

SystemSettingsGuide& SystemSettingsGuide::shared() {
    static SystemSettingsGuide guide;
    return guide;
}

void SystemSettingsGuide::show(const std::string& appName, const std::string& title, const std::string& detail,
                               const std::string& grantedTitle, const std::string& grantedDetail) {
    texts_ = Texts{appName, title, detail, grantedTitle, grantedDetail};
    granted_ = false;
}

void SystemSettingsGuide::markGranted() {
    // A hidden guide ignores the grant, so granted implies texts.
    if (texts_) granted_ = true;
}

void SystemSettingsGuide::hide() {
    texts_.reset();
    granted_ = false;
}

}  // namespace pellucor
