#pragma once

// The preferences' change signal as something a view can observe, so a panel
// view is evaluated again after any setting changed.

#include <functional>

#include "app/core/mosaq_preferences.h"

namespace pellucor {

struct PreferenceChanges {
    MosaqPreferences* preferences = nullptr;

    int value() const { return 0; }
    platform::Subscription subscribe(std::function<void(const int&)> told) const {
        return preferences->changed().subscribe([told](const MosaqPreferences::Setting&) { told(0); });
    }
};

}  // namespace pellucor
