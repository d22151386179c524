/*
 * Passes the panel to one answerer shared by the whole process and reduces the URL it returns to a
 * bundle identifier, giving none as soon as a step fails.
 */
#include "app/settings/pages/application_panel.h"

#include <cassert>

#include "platform/desktop/application_bundle.h"
#include "platform/foundation/run_loop.h"

namespace pellucor {

namespace {
// Built on first use, so an answerer can be set even while other globals are still being
// initialised.
ApplicationPanel::Answerer& answerer() {
    static ApplicationPanel::Answerer shared;
    return shared;
}
}  // namespace

void ApplicationPanel::setAnswerer(Answerer next) { answerer() = std::move(next); }

std::optional<std::string> ApplicationPanel::runModal() const {
    assert(platform::RunLoop::isMainThread());
    if (!answerer()) return std::nullopt;
    return answerer()(*this);
}

std::optional<std::string> ApplicationPanel::chooseBundleIdentifier() const {
    const std::optional<std::string> url = runModal();
    if (!url) return std::nullopt;
    const std::optional<std::string> path = platform::pathFromFileURL(*url);
    if (!path) return std::nullopt;
    const auto bundle = platform::ApplicationBundle::open(*path);
    if (!bundle) return std::nullopt;
    auto identifier = bundle->bundleIdentifier();
    // An empty identifier counts as none, so a returned value is never blank.
    if (!identifier || identifier->empty()) return std::nullopt;
    return identifier;
}

}  // namespace pellucor
