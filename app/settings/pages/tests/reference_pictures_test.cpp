// The Shortcuts and Snap Areas sections drawn by the renderer, list beside
// detail, and held against their references with a tolerance.
// PELLUCOR_WRITE_REFERENCES=1 writes them afresh.

#include <gtest/gtest.h>

#include <filesystem>

#include "app/settings/components/mosaq_settings_palette.h"
#include "app/settings/pages/shortcut_inspector.h"
#include "app/settings/pages/shortcuts_column.h"
#include "app/settings/pages/snap_area_inspector.h"
#include "app/settings/pages/snap_areas_column.h"
#include "pages_fixture.h"
#include "platform/render/pango_text_measurer.h"
#include "platform/render/picture_difference.h"
#include "platform/render/renderer.h"

namespace pellucor {
namespace {

using namespace platform::ui;
namespace render = platform::render;

class PagesReferencePictures : public testing::PagesTest {
  protected:
    void expectPicture(View column, View inspector, const std::string& name) {
        View page = HStack(VerticalAlignment::top, 0, {column.frame(440, 760), Divider(), inspector.frame(520, 760)})
                        .foregroundStyle(MosaqSettingsPalette::ink());
        show(ZStack({ColorView(MosaqSettingsPalette::pageBackground()), page}), {961, 760});
        host->setTextMeasurer(std::make_shared<render::PangoTextMeasurer>("DejaVu Sans"));
        update();
        loop->advance(2);
        update();
        auto canvas = render::renderHost(*host, 2);
        const std::filesystem::path reference = std::filesystem::path(__FILE__).parent_path() / name;
        EXPECT_EQ(render::mismatchWithReference(*canvas, reference.string()), "");
    }
};

TEST_F(PagesReferencePictures, TheShortcutsSection) {
    const KeyShortcut keys{KeyCode::leftArrow, KeyModifiers::control | KeyModifiers::option | KeyModifiers::command};
    preferences->setShortcut(keys, WindowAction::topLeft);
    MosaqEngineReport report = telling->report();
    report.shortcutsTaken = {WindowAction::topLeft};
    telling->publishReport(report);
    router->setShortcut(WindowAction::topLeft);
    expectPicture(ShortcutsColumn{router, preferences.get(), controller},
                  ShortcutInspector{WindowAction::topLeft, preferences.get(), controller, router},
                  "reference_shortcuts_section.png");
}

TEST_F(PagesReferencePictures, TheSnapAreasSection) {
    preferences->setSkipKey(SnapSkipKey::option);
    preferences->setSnapArea(SnapAreaChoice::ofCompound(CompoundSnapArea::thirds), SnapDirectional::top,
                             ScreenOrientation::landscape);
    preferences->setSnapArea(SnapAreaChoice::none(), SnapDirectional::topRight, ScreenOrientation::landscape);
    const auto topic = MosaqSnapTopic::area(ScreenOrientation::landscape, SnapDirectional::top);
    router->setSnapTopic(topic);
    expectPicture(SnapAreasColumn{router, preferences.get(), controller}, SnapAreaInspector{topic, controller},
                  "reference_snap_areas_section.png");
}

}  // namespace
}  // namespace pellucor
