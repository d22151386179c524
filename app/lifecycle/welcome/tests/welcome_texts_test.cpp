// Every welcome step, at the size the welcome window gives it, with every
// text drawn whole where its row has room, measured with the fonts the
// pictures use.

#include <gtest/gtest.h>

#include "app/lifecycle/welcome/mosaq_welcome_components.h"
#include "app/lifecycle/welcome/mosaq_welcome_root.h"
#include "platform/render/pango_text_measurer.h"
#include "welcome_views_fixture.h"

namespace pellucor {
namespace {

using namespace platform::ui;
using testing::CutText;

TEST_F(WelcomeViews, NoTextIsCutWhereItFitsOnAnyStep) {
    ViewHost host(ZStack(Alignment::center(), {MosaqWelcomeCard{}, MosaqWelcomeRoot{}}));
    host.setTextMeasurer(std::make_shared<platform::render::PangoTextMeasurer>("DejaVu Sans"));
    auto expectWhole = [&](const std::string& step) {
        host.setSize(std::nullopt);
        host.update();
        loop.advance(1);
        host.update();
        EXPECT_EQ(testing::cutTexts(host), std::vector<CutText>{}) << step;
    };
    for (bool allowed : {false, true}) {
        changeState([&](MosaqState& state) {
            state.displays = {MosaqDisplay{.frame = Rect(0, 0, 1512, 982)}};
            state.hasAccessibility = allowed;
            state.engine.shortcutsTaken = {ShortcutTarget::action(WindowAction::topHalf)};
        });
        MosaqWelcome::shared().begin();
        for (MosaqWelcomeStep step : MosaqWelcomeStep::allCases()) {
            ASSERT_EQ(MosaqWelcome::shared().step(), step);
            expectWhole(std::string(step.markerName()) + (allowed ? ", allowed" : ", not allowed"));
            if (step != MosaqWelcomeStep::tryIt) MosaqWelcome::shared().next();
        }
    }
}

}  // namespace
}  // namespace pellucor
