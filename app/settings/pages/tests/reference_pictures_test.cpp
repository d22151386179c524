// The Shortcuts, Snap Areas and Layouts sections drawn by the renderer, list
// beside detail, and held against their references with a tolerance.
// PELLUCOR_WRITE_REFERENCES=1 writes them afresh.

#include <gtest/gtest.h>

#include <filesystem>

#include "app/components/mosaq_settings_palette.h"
#include "app/settings/pages/area_choice_menu.h"
#include "app/settings/pages/layout_inspector.h"
#include "app/settings/pages/layouts_column.h"
#include "app/settings/pages/shortcut_inspector.h"
#include "app/settings/pages/shortcut_recorder.h"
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

// Renders whole sections on the virtual clock and compares them with pictures stored beside this
// source. Each test first puts preferences, engine report and router into a known state, then
// hands a column and an inspector to expectPicture, which lays them out, lets time pass and draws.
// The router's choice and the inspector's argument have to agree, or the list would mark one item
// while the detail shows another. One test needs no stored picture and samples pixels of two
// controls instead.
class PagesReferencePictures : public testing::PagesTest {
  protected:
    // Places the column, a divider and the inspector side by side: 440 + 1 + 520 = 961, the width
    // given to the host. A change to either width has to change that number too, and the
    // references with it.
    void expectPicture(View column, View inspector, const std::string& name) {
        View page = HStack(VerticalAlignment::top, 0, {column.frame(440, 760), Divider(), inspector.frame(520, 760)})
                        .foregroundStyle(MosaqSettingsPalette::ink());
        show(ZStack({ColorView(MosaqSettingsPalette::pageBackground()), page}), {961, 760});
        // A named font makes text sizes come from the same measurer for each picture. It can only
        // be set once show() has made the host, so update() must run again before drawing.
        host->setTextMeasurer(std::make_shared<render::PangoTextMeasurer>("DejaVu Sans"));
        update();
        // Moves the clock on two seconds and updates again, so that what is timed to finish within
        // them is drawn in its final state.
        loop->advance(2);
        update();
        auto canvas = render::renderHost(*host, 2);
        // Found from this source file's path, so the working directory does not matter.
        const std::filesystem::path reference = std::filesystem::path(__FILE__).parent_path() / name;
        // An empty string means a match; otherwise the text that describes the difference appears
        // in the failure.
        EXPECT_EQ(render::mismatchWithReference(*canvas, reference.string()), "");
    }
};

// The recorder's "Record" face and the area menu's face on a white card read
// as buttons: a rim darker than the card rings them, as it rings the pills.
TEST_F(PagesReferencePictures, TheControlFacesShowARimOnAWhiteCard) {
    const std::pair<const char*, View> faces[] = {
        {"Record", View(ShortcutRecorder{WindowAction::centerHalf, router, preferences.get(), controller})},
        {"Maximise", View(AreaChoiceMenu{ScreenOrientation::landscape, SnapDirectional::top,
                                         SnapAreaChoice::ofAction(WindowAction::maximize), controller})}};
    for (const auto& [title, face] : faces) {
        SCOPED_TRACE(title);
        // fixedSize keeps the face at its natural size, so white card is left around it to compare
        // the rim with.
        show(ZStack({ColorView(Color::white()), face.fixedSize()}), {200, 60});
        host->setTextMeasurer(std::make_shared<render::PangoTextMeasurer>("DejaVu Sans"));
        update();
        auto canvas = render::renderHost(*host, 2);
        const Rect text = find(title).frame();
        // Along the middle line, from the card's edge to the title: the darkest point.
        int darkest = 255;
        // Stops short of the title, so that dark letters cannot pass for a rim. Half a point is
        // one pixel at the scale of 2 used above.
        for (double x = 1; x < text.minX(); x += 0.5) {
            const auto pixel = canvas->pixelAt({x, text.midY()});
            // Takes the lowest of the three channels, so a tinted rim counts as dark too.
            darkest = std::min(darkest, int(std::min({pixel.r, pixel.g, pixel.b})));
        }
        // The white card is 255 in each channel, so a face with no rim would stay near that and
        // fail.
        EXPECT_LT(darkest, 235);
    }
}

TEST_F(PagesReferencePictures, TheShortcutsSection) {
    const KeyShortcut keys{KeyCode::leftArrow, KeyModifiers::control | KeyModifiers::option | KeyModifiers::command};
    preferences->setShortcut(keys, WindowAction::topLeft);
    // A copy of the report is changed and published, marking the shortcut just set as taken,
    // before the page is built.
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
    // One area holds a compound choice and another none, so the picture covers both beside the
    // untouched defaults.
    preferences->setSnapArea(SnapAreaChoice::none(), SnapDirectional::topRight, ScreenOrientation::landscape);
    const auto topic = MosaqSnapTopic::area(ScreenOrientation::landscape, SnapDirectional::top);
    // The column learns the selection from the router and the inspector from its argument, so both
    // get the same topic.
    router->setSnapTopic(topic);
    expectPicture(SnapAreasColumn{router, preferences.get(), controller}, SnapAreaInspector{topic, controller},
                  "reference_snap_areas_section.png");
}

// An area's page in either orientation: the screen above its rows, a
// portrait one narrowed to 300 points high.
TEST_F(PagesReferencePictures, ALandscapeAndAPortraitAreaPage) {
    for (const auto& [orientation, name] :
         {std::pair{ScreenOrientation::landscape, "reference_landscape_area_page.png"},
          std::pair{ScreenOrientation::portrait, "reference_portrait_area_page.png"}}) {
        SCOPED_TRACE(name);
        const auto topic = MosaqSnapTopic::area(orientation, SnapDirectional::left);
        router->setSnapTopic(topic);
        expectPicture(SnapAreasColumn{router, preferences.get(), controller}, SnapAreaInspector{topic, controller},
                      name);
    }
}

TEST_F(PagesReferencePictures, ALayoutPage) {
    const MosaqDisplay& display = controller->currentState().displays.front();
    SavedLayout layout;
    // The id and the time are written out instead of generated, so nothing in the layout changes
    // from run to run.
    layout.id = "A1B2C3D4-0000-4000-8000-000000000001";
    layout.name = "Writing";
    layout.display = LayoutDisplay{display.uuid, display.name, display.frame, display.visibleFrame};
    // On a display 1512 wide with 950 usable, Mail fills the left half, 756 by 950, and Notes a
    // quarter on the right, 756 by 475.
    layout.windows = {LayoutWindow{"com.example.mail", "Mail", "Inbox", {0, 0, 756, 950}, 0},
                      LayoutWindow{"com.example.notes", "Notes", "Draft", {756, 0, 756, 475}, 0}};
    layout.savedAt = 0;
    // Adding a layout can be refused, and without it the page would have nothing to draw, so the
    // test stops here.
    ASSERT_TRUE(preferences->addLayout(layout));
    router->setLayout(layout.id);
    expectPicture(LayoutsColumn{router, preferences.get(), controller},
                  LayoutInspector{layout.id, preferences.get(), controller, router}, "reference_layout_page.png");
}

}  // namespace
}  // namespace pellucor
