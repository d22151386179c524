#pragma once

// A started controller on the simulated desktop, a router of its own and a
// host for one page on the virtual clock; the engine remembers, for every
// change it is told, what the controller's state said at that moment, and
// the order of refreshes (the controller reads the report) and changes, so a
// test can see that the controller was refreshed first. A capture finds the
// windows the test gives it.

#include <memory>
#include <string>
#include <vector>

#include "app/core/tests/core_fixture.h"
#include "app/menubar/tests/panel_fixture.h"
#include "app/settings/mosaq_settings_router.h"
#include "platform/desktop/local_event_monitor.h"
#include "platform/ui/view_host.h"

namespace pellucor::testing {

class TellingEngine : public CapturingEngine {
  public:
    struct Told {
        MosaqPreferenceChange change;
        MosaqState state;
    };
    std::shared_ptr<MosaqController> controller;
    std::vector<Told> told;
    // "refresh" for every report read, the change's raw value for every change.
    mutable std::vector<std::string> calls;
    const MosaqEngineReport& report() const override {
        calls.push_back("refresh");
        return CapturingEngine::report();
    }
    void preferencesChanged(MosaqPreferenceChange change, MosaqPreferences& preferences) override {
        CapturingEngine::preferencesChanged(change, preferences);
        calls.push_back(std::string(change.rawValue()));
        told.push_back({change, controller ? controller->currentState() : MosaqState{}});
    }
};

class PagesTest : public CoreTest {
  protected:
    void SetUp() override {
        CoreTest::SetUp();
        telling = std::make_shared<TellingEngine>();
        telling->controller = controller;
        engine = telling;
        start();
        router = MosaqSettingsRouter::make();
    }
    void TearDown() override {
        host.reset();
        platform::LocalEventMonitor::reset();
        telling->controller.reset();
        CoreTest::TearDown();
    }

    void show(platform::ui::View view, Size size = {420, 900}) {
        host = std::make_unique<platform::ui::ViewHost>(std::move(view), size);
        update();
    }
    void update() {
        loop->drain();
        if (host) host->update();
    }
    platform::ui::NodeRef find(const std::string& text) { return host->findText(text); }
    platform::ui::NodeRef label(const std::string& text) { return host->findLabel(text); }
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
    // The refreshes and changes the engine saw from `from` on.
    std::vector<std::string> callsSince(std::size_t from) const {
        return {telling->calls.begin() + static_cast<std::ptrdiff_t>(from), telling->calls.end()};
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

    std::shared_ptr<TellingEngine> telling;
    std::shared_ptr<MosaqSettingsRouter> router;
    std::unique_ptr<platform::ui::ViewHost> host;
};

}  // namespace pellucor::testing
