/*
 * Hosts one view for a test and settles it after each step. Tests prepare the desktop and
 * preferences, call show, then go on with publish or click, all of which end in update.
 */
#pragma once

// A started controller on the simulated desktop with one General view hosted
// on the virtual clock, and ways to find its texts and switches.

#include <memory>
#include <string>

#include "app/core/tests/core_fixture.h"
#include "app/menubar/tests/panel_fixture.h"
#include "app/settings/mosaq_settings_router.h"
#include "platform/desktop/alert.h"
#include "platform/ui/view_host.h"

namespace pellucor::testing {

class GeneralViewTest : public CoreTest {
  protected:
    void SetUp() override {
        CoreTest::SetUp();
        platform::Alert::reset();
        start();
    }
    void TearDown() override {
        // The view goes first, and the work still queued runs before CoreTest takes down what it
        // may use.
        host.reset();
        loop->drain();
        CoreTest::TearDown();
    }

    void show(platform::ui::View view) {
        host = std::make_unique<platform::ui::ViewHost>(std::move(view), platform::Size{560, 900});
        update();
    }
    void update() {
        loop->drain();
        // A test may publish before it shows a page; then there is only the queue to drain.
        if (!host) return;
        host->update();
        loop->advance(1);
        // The first update takes in the change; this one shows it after the clock has moved.
        host->update();
    }
    void publish(const std::function<void(MosaqState&)>& change) {
        MosaqState s = controller->currentState();
        change(s);
        controller->state().set(s);
        update();
    }
    bool shows(const std::string& text) { return static_cast<bool>(host->findText(text)); }
    platform::ui::NodeRef switchNamed(const std::string& title) { return findSwitch(*host, title); }
    void click(platform::ui::NodeRef node) {
        ASSERT_TRUE(node);
        node.click();
        update();
    }

    std::unique_ptr<platform::ui::ViewHost> host;
};

}  // namespace pellucor::testing
