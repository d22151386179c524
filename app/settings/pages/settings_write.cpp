/*
 * Runs a preference setter and then passes the kind of change on through applyPreferenceChange;
 * the switch binding writes by the same route.
 */
#include "app/settings/pages/settings_write.h"

#include "app/settings/pages/page_support.h"

namespace pellucor {

// The setter runs first, so whatever reacts to the change already reads the new value.
void writeSetting(MosaqController& controller, MosaqPreferenceChange change, const std::function<void()>& setter) {
    setter();
    applyPreferenceChange(controller, controller.preferences(), change);
}

// The write closure shares ownership of the controller, but both closures hold the preferences as
// a plain pointer, so those must outlive the binding.
platform::ui::Binding<bool> settingBinding(std::shared_ptr<MosaqController> controller, MosaqPreferences* preferences,
                                           MosaqPreferenceChange change, bool (MosaqPreferences::*read)() const,
                                           void (MosaqPreferences::*write)(bool)) {
    return platform::ui::Binding<bool>([preferences, read] { return (preferences->*read)(); },
                                       [controller, preferences, change, write](bool on) {
                                           writeSetting(*controller, change, [&] { (preferences->*write)(on); });
                                       });
}

}  // namespace pellucor
