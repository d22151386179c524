#pragma once

// A controller on the simulated desktop with the panel's root view hosted on
// the virtual clock, an engine that can capture the front screen's windows,
// and scripted states published as the controller would publish them.

#include <memory>
#include <string>
#include <vector>

#include "app/core/tests/core_fixture.h"
#include "app/menubar/menu_bar_panel_view.h"
#include "platform/render/pango_text_measurer.h"
#include "platform/ui/view_host.h"

namespace pellucor::testing {

// The stub engine, but a capture finds the windows it is given.
class CapturingEngine : public MosaqStubEngine {
  public:
    std::optional<LayoutCapture> capture;
    void captureLayout(std::optional<std::string> displayUUID,
                       std::function<void(std::optional<LayoutCapture>)> completion) override {
        MosaqStubEngine::captureLayout(std::move(displayUUID), nullptr);
        if (completion) completion(capture);
    }
};

// A switch by its title (its text beside it reads the same).
inline platform::ui::NodeRef findSwitch(platform::ui::ViewHost& host, const std::string& title) {
    for (auto& node : host.findAll([](const platform::ui::Element&) { return true; }))
        if (node.accessibilityLabel() == title &&
            platform::ui::hasTrait(node.traits(), platform::ui::AccessibilityTrait::toggle))
            return node;
    return {};
}

class PanelTest : public CoreTest {
  protected:
    void SetUp() override {
        CoreTest::SetUp();
        capturing = std::make_shared<CapturingEngine>();
        engine = capturing;
        start();
    }
    void TearDown() override {
        host.reset();
        CoreTest::TearDown();
    }

    // Everything on, Mail in front, the 1512-point display first.
    MosaqState ready() const {
        MosaqState s = controller->currentState();
        s.isEnabled = true;
        s.hasAccessibility = true;
        s.isLocked = false;
        s.frontApp = MosaqFrontApp{"com.example.mail", "Mail", 0};
        s.frontAppIgnored = false;
        return s;
    }
    // The next capture finds Mail and Notes side by side on the built-in display.
    void capturesMailAndNotes() {
        LayoutCapture capture;
        capture.display = LayoutDisplay{"display-1", "Built-in", {0, 0, 1512, 982}, {0, 0, 1512, 950}};
        capture.windows = {LayoutWindow{"com.example.mail", "Mail", "Inbox", {0, 0, 756, 950}, 0},
                           LayoutWindow{"com.example.notes", "Notes", "Notes", {756, 0, 756, 950}, 0}};
        capturing->capture = capture;
    }
    // Publishes and lets the pause's animation settle.
    void publish(const MosaqState& state) {
        controller->state().set(state);
        update();
        loop->advance(1);
        update();
    }
    void open() {
        host = std::make_unique<platform::ui::ViewHost>(
            MenuBarPanelView{[this] { ++settingsOpened; }, [this] { ++hideAsked; }, [this] { ++quitAsked; },
                             [this] { ++closed; }, [this] { ++resizes; }, controller});
        update();
    }
    // Opens the panel measured as the renderer draws it, at its fitting size, settled.
    void openAsDrawn() {
        open();
        host->setTextMeasurer(std::make_shared<platform::render::PangoTextMeasurer>("DejaVu Sans"));
        host->setSize(host->fittingSize());
        update();
        loop->advance(1);
        update();
    }
    void update() {
        loop->drain();
        if (host) host->update();
    }
    platform::ui::NodeRef find(const std::string& text) { return host->findText(text); }
    platform::ui::NodeRef label(const std::string& text) { return host->findLabel(text); }
    platform::ui::NodeRef switchNamed(const std::string& title) { return findSwitch(*host, title); }

    std::shared_ptr<CapturingEngine> capturing;
    std::unique_ptr<platform::ui::ViewHost> host;
    int settingsOpened = 0, hideAsked = 0, quitAsked = 0, closed = 0, resizes = 0;
};

}  // namespace pellucor::testing
