// Pictures of two welcome steps on the welcome card, drawn by the renderer
// with Pango pinned to DejaVu Sans, held against references with a
// tolerance. PELLUCOR_WRITE_REFERENCES=1 writes them afresh.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "app/lifecycle/welcome/mosaq_welcome_components.h"
#include "app/lifecycle/welcome/mosaq_welcome_root.h"
#include "platform/render/pango_text_measurer.h"
#include "platform/render/picture_difference.h"
#include "platform/render/renderer.h"
#include "welcome_views_fixture.h"

namespace pellucor {
namespace {

using namespace platform::ui;
namespace render = platform::render;

class WelcomeReferencePictures : public WelcomeViews {
  protected:
    // `prepare` sets the controller's state once the flow has read its own.
    void expectMatchesReference(MosaqWelcomeStep step, Size size, const std::string& name,
                                const std::function<void(MosaqState&)>& prepare) {
        MosaqWelcome::shared().begin();
        while (MosaqWelcome::shared().step() != step)
            MosaqWelcome::shared().next();
        changeState([&](MosaqState& state) {
            state.displays = {MosaqDisplay{.frame = Rect(0, 0, 1440, 900)}};
            prepare(state);
        });
        ViewHost host(ZStack(Alignment::center(), {MosaqWelcomeCard{}, MosaqWelcomeRoot{}}), size);
        host.setTextMeasurer(std::make_shared<render::PangoTextMeasurer>("DejaVu Sans"));
        host.update();
        // Past the step's transition.
        loop.advance(1);
        host.update();
        auto canvas = render::renderHost(host, 2);
        const auto reference = std::filesystem::path(__FILE__).parent_path() / ("reference_" + name + ".png");
        EXPECT_EQ(render::mismatchWithReference(*canvas, reference.string()), "") << name;
    }
};

TEST_F(WelcomeReferencePictures, HelloStep) {
    expectMatchesReference(MosaqWelcomeStep::hello, Size{560, 613}, "welcome_hello", [](MosaqState&) {});
}

TEST_F(WelcomeReferencePictures, ShortcutsStepWithOneTakenAndOneCleared) {
    clear(WindowAction::bottomHalf);
    expectMatchesReference(MosaqWelcomeStep::shortcuts, Size{580, 540}, "welcome_shortcuts", [](MosaqState& state) {
        state.engine.shortcutsTaken = {ShortcutTarget::action(WindowAction::topHalf),
                                       ShortcutTarget::action(WindowAction::bottomHalf)};
    });
}

}  // namespace
}  // namespace pellucor
