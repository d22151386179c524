// A picture of the whole open panel drawn by the renderer, held against a
// reference with a tolerance. PELLUCOR_WRITE_REFERENCES=1 writes it afresh.

#include <gtest/gtest.h>

#include <filesystem>

#include "app/core/mosaq_preferences.h"
#include "panel_fixture.h"
#include "platform/render/damage_renderer.h"
#include "platform/render/pango_text_measurer.h"
#include "platform/render/picture_difference.h"
#include "platform/render/renderer.h"

namespace pellucor::testing {
namespace {

using namespace platform::ui;
namespace render = platform::render;

// Renders the panel to pixels, once against a stored picture and once to compare partial redraws
// with a complete drawing. Both tests publish the ready state, measure text with the same Pango
// font and advance the virtual clock so that animations are drawn at a known moment. Hovering a
// tile supplies the change on screen, and update() has to follow each advance before anything is
// drawn.
TEST_F(PanelTest, ReferencePictureOfTheOpenPanel) {
    capturesMailAndNotes();
    controller->saveNewLayout(std::string("Writing"), std::nullopt);
    publish(ready());

    // The panel over a desktop-like backdrop, so the glass reads as glass.
    View backdrop =
        GradientView(LinearGradient::evenly({Color::hex(0x2A3A8C), Color::hex(0x8468B0), Color::hex(0xE595A6)},
                                            UnitPoint::topLeading(), UnitPoint::bottomTrailing()));
    open();
    // Measured while the panel alone is the root, so the backdrop put under it next has no say in
    // the size.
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
    // Found through this source file's path, so the picture has to stay in the same folder as the
    // test.
    const auto reference = std::filesystem::path(__FILE__).parent_path() / "reference_menu_bar_panel.png";
    EXPECT_EQ(render::mismatchWithReference(*canvas, reference.string()), "");
}

TEST_F(PanelTest, AHoverRedrawsLittleAndMatchesAWholeDrawing) {
    publish(ready());
    open();
    host->setTextMeasurer(std::make_shared<render::PangoTextMeasurer>("DejaVu Sans"));
    Size size = host->fittingSize();
    host->setSize(size);
    update();
    loop->advance(1);
    update();
    render::Canvas screen({size.width + 200, size.height + 200}, 2);
    screen.fill(render::Path().addRect({0, 0, size.width + 200, size.height + 200}),
                render::Paint::linear({{{0.1, 0.2, 0.5, 1}, 0}, {{0.8, 0.5, 0.3, 1}, 1}}, {0, 0}, {1, 1}));
    // The screen is 200 points larger each way and the panel starts at 100, leaving 100 points of
    // backdrop beyond every edge.
    render::Backdrop behind{&screen, {100, 100}};
    render::DamageRenderer drawing;
    // This first drawing is the base for the steps below; the same renderer must be kept, as each
    // partial drawing builds on its last one.
    drawing.draw(host->root(), {size, 2, {}, behind, std::nullopt});

    // Onto a tile, then on to the next one, looked at mid-animation and settled.
    const struct {
        const char* step;
        // A null name sends no hover event, so the last step changes nothing but the time.
        const char* leave;
        const char* enter;
        double wait;
    } steps[] = {
        {"onto a tile", nullptr, "Left half", 1},
        {"to the next tile, mid-animation", "Left half", "Right half", 0.06},
        {"settled", nullptr, nullptr, 1},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        if (s.leave) host->hoverLeave(label(s.leave).identity());
        if (s.enter) host->hoverEnter(label(s.enter).identity());
        loop->advance(s.wait);
        update();
        const render::Canvas& partial = drawing.draw(host->root(), {size, 2, {}, behind, std::nullopt});
        double painted = 0;
        // Overlapping rectangles count twice, so the sum can overstate the redrawn area but not
        // understate it.
        for (const Rect& r : drawing.lastDamage())
            painted += r.width() * r.height();
        EXPECT_LT(painted, size.width * size.height * 0.25);
        render::Canvas whole(size, 2);
        render::Renderer(whole, behind).draw(*host->root());
        auto difference = render::differenceBetween(partial, whole);
        ASSERT_TRUE(difference);
        EXPECT_LE(difference->largestDifference, 2);
    }
}

}  // namespace
}  // namespace pellucor::testing
