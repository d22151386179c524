#pragma once

// The General page of move from anywhere: the feature on or off, the keys to
// hold, and a warning while everything would let the engine listen but its
// event tap is not in place.

#include <memory>
#include <optional>
#include <string>

#include "app/components/screen_scene.h"
#include "app/core/mosaq_controller.h"
#include "app/core/mosaq_preferences.h"
#include "layout/anywhere_gate.h"
#include "platform/ui/view.h"

namespace pellucor {

struct AnywherePage {
    // None: the shared controller; its preferences unless others are given.
    std::shared_ptr<MosaqController> controller;
    MosaqPreferences* preferences = nullptr;

    static constexpr const char* note =
        "Only presses with exactly these keys held are Pellucor Mosaq’s; every other click goes to the app as usual";

    // "Hold ⌃⌥ and drag" while on, else none.
    static std::optional<std::string> holdText(const AnywhereSettings& settings);
    static std::string subtitle(const AnywhereSettings& settings);
    static std::string detail(const AnywhereSettings& settings);
    // On, enabled, permitted and unlocked, yet the engine's tap is not listening.
    static bool showsWarning(const AnywhereSettings& settings, const MosaqState& state);
    static ScreenScene picture(const AnywhereSettings& settings, double aspect);
    // The setter, the refresh, then the engine hears `anywhere`.

    platform::ui::View body() const;
};

}  // namespace pellucor
