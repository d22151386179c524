#pragma once

// A started controller on the simulated desktop with its own router, one
// page hosted on the virtual clock, and an engine that records the order in
// which a settings write reaches it.

#include <memory>
#include <string>
#include <vector>

#include "app/menubar/tests/panel_fixture.h"
#include "app/settings/mosaq_settings_router.h"
#include "platform/ui/view_host.h"

namespace pellucor::testing {

// The capturing engine, writing down each refresh (the controller reads the
// report) and each change it is told, in order.
class RecordingEngine : public CapturingEngine {
  public:
    mutable std::vector<std::string> calls;
    const MosaqEngineReport& report() const override {
        calls.push_back("refresh");
        return CapturingEngine::report();
    }
    void preferencesChanged(MosaqPreferenceChange change, MosaqPreferences& preferences) override {
        calls.push_back(std::string(change.rawValue()));
        CapturingEngine::preferencesChanged(change, preferences);
    }
};

class PagesTest : public CoreTest {
  protected:
    void SetUp() override {
        CoreTest::SetUp();
        recording = std::make_shared<RecordingEngine>();
        engine = recording;
        start();
        router = MosaqSettingsRouter::make();
    }
    void TearDown() override {
        host.reset();
        CoreTest::TearDown();
    }
    // Everything on: the window manager may act on layouts.
    void ready() {
        MosaqState s = controller->currentState();
        s.isEnabled = true;
        s.hasAccessibility = true;
        s.isLocked = false;
        controller->state().set(s);
        update();
    }
    void show(platform::ui::View view, platform::Size size = {640, 900}) {
        host = std::make_unique<platform::ui::ViewHost>(view.frame(size.width, size.height), size);
        update();
    }
    void update() {
        loop->drain();
        if (host) host->update();
    }
    platform::ui::NodeRef find(const std::string& text) { return host->findText(text); }
    platform::ui::NodeRef label(const std::string& text) { return host->findLabel(text); }
    // A switch by its title.
    platform::ui::NodeRef switchNamed(const std::string& title) {
        return withTrait(title, platform::ui::AccessibilityTrait::toggle);
    }
    platform::ui::NodeRef sliderNamed(const std::string& title) {
        return withTrait(title, platform::ui::AccessibilityTrait::adjustable);
    }
    platform::ui::NodeRef withTrait(const std::string& title, platform::ui::AccessibilityTrait trait) {
        for (auto& node : host->findAll([](const platform::ui::Element&) { return true; }))
            if (node.accessibilityLabel() == title && platform::ui::hasTrait(node.traits(), trait)) return node;
        return {};
    }
    // The calls the engine saw from `from` on.
    std::vector<std::string> callsSince(std::size_t from) const {
        return {recording->calls.begin() + static_cast<std::ptrdiff_t>(from), recording->calls.end()};
    }

    std::shared_ptr<RecordingEngine> recording;
    std::shared_ptr<MosaqSettingsRouter> router;
    std::unique_ptr<platform::ui::ViewHost> host;
};

}  // namespace pellucor::testing
