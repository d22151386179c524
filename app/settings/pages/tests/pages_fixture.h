#pragma once

// A started controller on the simulated desktop, a router of its own and a
// host for one page on the virtual clock; the engine remembers, for every
// change it is told, what the controller's state said at that moment, so a
// test can see that the controller was refreshed first.

#include <memory>
#include <string>
#include <vector>

#include "app/core/tests/core_fixture.h"
#include "app/settings/mosaq_settings_router.h"
#include "platform/desktop/local_event_monitor.h"
#include "platform/ui/view_host.h"

namespace pellucor::testing {

class TellingEngine : public MosaqStubEngine {
  public:
    struct Told {
        MosaqPreferenceChange change;
        MosaqState state;
    };
    std::shared_ptr<MosaqController> controller;
    std::vector<Told> told;
    void preferencesChanged(MosaqPreferenceChange change, MosaqPreferences& preferences) override {
        MosaqStubEngine::preferencesChanged(change, preferences);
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

    std::shared_ptr<TellingEngine> telling;
    std::shared_ptr<MosaqSettingsRouter> router;
    std::unique_ptr<platform::ui::ViewHost> host;
};

}  // namespace pellucor::testing
