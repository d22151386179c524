#pragma once

// A started controller on the simulated desktop whose engine notes, with
// every preference change it hears, what the published state said at that
// moment, and a host for one General page on the virtual clock.

#include <memory>
#include <string>
#include <vector>

#include "app/core/tests/core_fixture.h"
#include "app/settings/mosaq_settings_router.h"
#include "platform/ui/view_host.h"

namespace pellucor::testing {

class NotingEngine : public MosaqStubEngine {
  public:
    std::function<std::string()> note;
    std::vector<std::string> heard;
    void preferencesChanged(MosaqPreferenceChange change, MosaqPreferences& preferences) override {
        MosaqStubEngine::preferencesChanged(change, preferences);
        heard.push_back(std::string(caseName(change)) + (note ? " " + note() : ""));
    }
    // Changes the report without telling the controller, so only a refresh shows it.
    void setListeningQuietly(bool listening) { report_.anywhereListening = listening; }
};

class GeneralPageTest : public CoreTest {
  protected:
    void SetUp() override {
        CoreTest::SetUp();
        noting = std::make_shared<NotingEngine>();
        engine = noting;
        start();
        router = MosaqSettingsRouter::make();
    }
    void TearDown() override {
        host.reset();
        CoreTest::TearDown();
    }

    void show(platform::ui::View page) {
        host = std::make_unique<platform::ui::ViewHost>(std::move(page), platform::Size{620, 1400});
        update();
    }
    void update() {
        loop->drain();
        host->update();
        loop->advance(1);
        host->update();
    }
    platform::ui::NodeRef text(const std::string& shown) { return host->findText(shown); }
    // The control itself, not a wrapper that carries its label.
    platform::ui::NodeRef control(const std::string& label, const std::string& kind) {
        for (auto& node : host->findAll([](const platform::ui::Element&) { return true; }))
            if (node.accessibilityLabel() == label && node.kind() == kind) return node;
        return {};
    }
    platform::ui::NodeRef switchNamed(const std::string& title) { return control(title, "button"); }
    platform::ui::NodeRef sliderNamed(const std::string& title) { return control(title, "HouseSlider"); }
    void flip(const std::string& title) {
        auto toggle = switchNamed(title);
        ASSERT_TRUE(toggle) << title;
        toggle.click();
        update();
    }
    // Whether the texts are drawn in this order (others may stand between them).
    bool inOrder(const std::vector<std::string>& wanted) {
        std::size_t next = 0;
        for (auto& node : host->findAll(
                 [](const platform::ui::Element& e) { return e.kind == platform::ui::detail::NodeKind::text; }))
            if (next < wanted.size() && node.text() == wanted[next]) ++next;
        return next == wanted.size();
    }
    std::vector<std::string> engineCalls(std::size_t from) const {
        std::vector<std::string> calls;
        for (const auto& line : log(from))
            if (line.rfind("preferences changed", 0) == 0 || line.rfind("todo ", 0) == 0) calls.push_back(line);
        return calls;
    }

    std::shared_ptr<NotingEngine> noting;
    std::shared_ptr<MosaqSettingsRouter> router;
    std::unique_ptr<platform::ui::ViewHost> host;
};

}  // namespace pellucor::testing
