// The Repeats page drawn by the renderer and held against its reference with
// a tolerance. PELLUCOR_WRITE_REFERENCES=1 writes it afresh.

#include <gtest/gtest.h>

#include <filesystem>

#include "app/components/mosaq_settings_palette.h"
#include "app/settings/general/general_inspector.h"
#include "general_view_fixture.h"
#include "platform/render/pango_text_measurer.h"
#include "platform/render/picture_difference.h"
#include "platform/render/renderer.h"

namespace pellucor::testing {
namespace {

namespace render = platform::render;
using namespace platform::ui;

class GeneralPictureTest : public GeneralViewTest {};

TEST_F(GeneralPictureTest, ReferencePictureOfTheRepeatsPage) {
    // Built by hand because show fixes another size and updates at once, whereas the picture needs
    // its own size and its text measurer in place before the first update.
    host = std::make_unique<ViewHost>(ZStack({ColorView(MosaqSettingsPalette::pageBackground()),
                                              GeneralInspector{MosaqGeneralTopic::repeats, controller}}),
                                      platform::Size{544, 600});
    host->setTextMeasurer(std::make_shared<render::PangoTextMeasurer>("DejaVu Sans"));
    update();
    auto canvas = render::renderHost(*host, 2);
    // Found beside this source through __FILE__, so the source folder has to be reachable when the
    // test runs.
    std::filesystem::path reference = std::filesystem::path(__FILE__).parent_path() / "reference_repeats_page.png";
    // An empty string means the pictures match; any other text appears in the failure message.
    EXPECT_EQ(render::mismatchWithReference(*canvas, reference.string()), "");
}

}  // namespace
}  // namespace pellucor::testing
