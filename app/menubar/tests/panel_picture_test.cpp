// A picture of the whole open panel drawn by the renderer, held against a
// reference with a tolerance. PELLUCOR_WRITE_REFERENCES=1 writes it afresh.

#include <gtest/gtest.h>

#include <filesystem>

#include "app/core/mosaq_preferences.h"
#include "panel_fixture.h"
#include "platform/render/pango_text_measurer.h"
#include "platform/render/picture_difference.h"
#include "platform/render/renderer.h"

namespace pellucor::testing {
namespace {

using namespace platform::ui;
namespace render = platform::render;

TEST_F(PanelTest, ReferencePictureOfTheOpenPanel) {
    LayoutCapture capture;
    capture.display = LayoutDisplay{"display-1", "Built-in", {0, 0, 1512, 982}, {0, 0, 1512, 950}};
    capture.windows = {LayoutWindow{"com.example.mail", "Mail", "Inbox", {0, 0, 756, 950}, 0},
                       LayoutWindow{"com.example.notes", "Notes", "Notes", {756, 0, 756, 950}, 0}};
    capturing->capture = capture;
    controller->saveNewLayout(std::string("Writing"), std::nullopt);
    publish(ready());

    // The panel over a desktop-like backdrop, so the glass reads as glass.
    View backdrop =
        GradientView(LinearGradient::evenly({Color::hex(0x2A3A8C), Color::hex(0x8468B0), Color::hex(0xE595A6)},
                                            UnitPoint::topLeading(), UnitPoint::bottomTrailing()));
    open();
    Size size = host->fittingSize();
    host->setRoot(ZStack({backdrop, MenuBarPanelView{[] {}, [] {}, [] {}, [] {}, [] {}, controller}}));
    host->setSize(size);
    host->setTextMeasurer(std::make_shared<render::PangoTextMeasurer>("DejaVu Sans"));
    update();
    loop->advance(1);
    host->hoverEnter(label("Top half").identity());
    update();
    loop->advance(1);
    update();

    auto canvas = render::renderHost(*host, 2);
    const auto reference = std::filesystem::path(__FILE__).parent_path() / "reference_menu_bar_panel.png";
    EXPECT_EQ(render::mismatchWithReference(*canvas, reference.string()), "");
}

}  // namespace
}  // namespace pellucor::testing
