#pragma once

// A switch's binding over one Boolean preference: it reads the preference on
// every build and writes it through its setter (the controller carries the
// change on). Main thread only.

#include "app/core/mosaq_preferences.h"
#include "platform/ui/state.h"

namespace pellucor {

inline platform::ui::Binding<bool> settingBinding(MosaqPreferences* preferences, bool (MosaqPreferences::*read)() const,
                                                  void (MosaqPreferences::*write)(bool)) {
    return platform::ui::Binding<bool>([preferences, read] { return (preferences->*read)(); },
                                       [preferences, write](bool on) { (preferences->*write)(on); });
}

}  // namespace pellucor
