/*
 * Works out which strips a running Vesk bar takes up along the given frames. The lookup goes from
 * the running app to its on-screen windows, then to the preferences stored under its bundle
 * identifier, and VeskRoom::strips decides from all of these together. Overloads without a storage
 * argument use the shared PreferencesStorage. Nothing is kept between calls, so a later call sees
 * a bar that has since moved, changed its settings or quit.
 */
#include <cmath>

#include "app/engine/mosaq_todo.h"
#include "app/engine/window_server_window.h"
#include "kit/lifecycle/family_app.h"
#include "platform/desktop/window_server.h"

namespace pellucor {

namespace {

constexpr std::string_view veskSuffix = "vesk";

// A number of any width; a value that is not finite reads as missing.
std::optional<double> number(const std::optional<platform::PropertyValue>& value) {
    if (!value) return std::nullopt;
    if (auto integer = value->asInteger()) return static_cast<double>(*integer);
    if (auto real = value->asReal(); real && std::isfinite(*real)) return *real;
    return std::nullopt;
}

bool flag(const std::optional<platform::PropertyValue>& value) {
    if (!value) return false;
    if (auto boolean = value->asBool()) return *boolean;
    // Reached when the value is no boolean: a stored 1 reads as true and 0 as false, while text
    // falls through to false.
    if (auto n = number(value)) return *n != 0;
    return false;
}

}  // namespace

VeskBarSettings MosaqTodo::readVeskSettings(const std::string& bundleID) {
    return readVeskSettings(bundleID, *platform::PreferencesStorage::shared());
}

VeskBarSettings MosaqTodo::readVeskSettings(const std::string& bundleID, platform::PreferencesStorage& storage) {
    // The running bar writes its own domain; see what it wrote.
    storage.appSynchronize(bundleID);
    VeskBarSettings settings;
    // A missing edge, or one that is not a string, leaves the field as VeskBarSettings initialises
    // it.
    if (auto edge = storage.copyAppValue("edge", bundleID); edge && edge->asString())
        settings.edge = VeskStrip::Edge::fromRawValue(*edge->asString());
    settings.iconSize = number(storage.copyAppValue("iconSize", bundleID));
    settings.autohide = flag(storage.copyAppValue("autohide", bundleID));
    return settings;
}

std::map<int, VeskStrip> MosaqTodo::veskStrips(const std::vector<Rect>& frames, const SpaceFlip& flip) {
    return veskStrips(frames, flip, *platform::PreferencesStorage::shared());
}

std::map<int, VeskStrip> MosaqTodo::veskStrips(const std::vector<Rect>& frames, const SpaceFlip& flip,
                                               platform::PreferencesStorage& storage) {
    auto app = FamilyApp::runningApplication(veskSuffix);
    // The bundle identifier doubles as the preferences domain, so a bar without one yields no
    // strips.
    if (!app || !app->bundleIdentifier()) return {};
    const std::int32_t pid = app->processIdentifier();

    std::vector<VeskBarWindow> bars;
    for (const auto& w : WindowServerWindow::onScreenWindows())
        if (w.pid == pid)
            bars.push_back(VeskBarWindow{.bounds = flip.bottomLeft(w.bounds), .level = w.level, .alpha = w.alpha});

    const auto settings = readVeskSettings(*app->bundleIdentifier(), storage);
    // One above the dock's level, asked of the platform rather than written as a number.
    const std::int64_t barLevel = platform::windowLevelForKey(platform::WindowLevelKey::dock) + 1;
    return VeskRoom::strips(bars, frames, settings, barLevel);
}

}  // namespace pellucor
