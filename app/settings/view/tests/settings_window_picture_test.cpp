// The settings window drawn by the renderer and held against its reference
// with a tolerance, with the pop-up menu or the sheet it shows drawn where
// they stand. PELLUCOR_WRITE_REFERENCES=1 writes them afresh.

#include <gtest/gtest.h>

#include <filesystem>

#include "app/core/tests/core_fixture.h"
#include "app/settings/mosaq_settings_window.h"
#include "app/settings/view/mosaq_settings_view.h"
#include "platform/desktop/main_bundle.h"
#include "platform/render/pango_text_measurer.h"
#include "platform/render/picture_difference.h"
#include "platform/render/pop_up_menu_window.h"

namespace pellucor::testing {
namespace {

namespace render = platform::render;

// Tests route to a page, give the window its content and a size, and pass a reference's name to
// expectLike. The tests that click go through showOnScreen first, because a click is posted at a
// screen position and needs the window to be there.
class SettingsWindowPictureTest : public CoreTest {
  protected:
    // The state is changed after start(), on a copy that keeps its other values, and then set
    // whole. The bundle is fixed at version 1.4 so that a picture showing the version does not
    // depend on the real bundle.
    void SetUp() override {
        CoreTest::SetUp();
        start();
        platform::MainBundle::setCurrent({"/Applications/Pellucor Mosaq.app", {{"CFBundleShortVersionString", "1.4"}}});
        MosaqState s = controller->currentState();
        s.isEnabled = true;
        s.hasAccessibility = true;
        controller->state().set(s);
    }
    // The bundle is set through a static call, so it would outlive this fixture without the reset.
    void TearDown() override {
        platform::MainBundle::reset();
        CoreTest::TearDown();
    }
    // Queued work runs first and the layout then takes in its changes, or the picture could show
    // an earlier state. An empty string from the comparison means a match. The trace tells which
    // picture failed when a test checks several.
    void expectLike(const char* name) {
        SCOPED_TRACE(name);
        loop->drain();
        window->layoutIfNeeded();
        auto canvas = window->picture(2);
        const Rect f = window->frame();
        // Either pointer may be null, and a null or hidden window is skipped, so one loop serves
        // pages with a menu, with a sheet or with neither.
        for (render::Window* shown :
             {static_cast<render::Window*>(render::PopUpMenuWindow::current()), window->attachedSheet()}) {
            if (!shown || !shown->isVisible()) continue;
            const Rect g = shown->frame();
            // Screen y grows upward but the canvas is measured from its top, so the offset is the
            // gap between the top edges. With the window's top at 660 and a menu's top at 500, the
            // menu is drawn 160 down.
            canvas->drawCanvas(*shown->picture(2), {g.minX() - f.minX(), f.maxY() - g.maxY()});
        }
        const auto reference = std::filesystem::path(__FILE__).parent_path() / name;
        EXPECT_EQ(render::mismatchWithReference(*canvas, reference.string()), "");
    }

    // A click on the text's view, through the window server.
    void click(const std::string& text) {
        const Rect local = window->host()->findText(text).frame();
        const Rect content = window->contentRect();
        platform::DesktopEvent event;
        // The text's frame runs down from the content's top, so y is subtracted from maxY: a
        // middle at 40 under a top at 660 is clicked at 620.
        event.location = {content.minX() + local.midX(), content.maxY() - local.midY()};
        for (auto type : {platform::DesktopEvent::Type::leftMouseDown, platform::DesktopEvent::Type::leftMouseUp}) {
            event.type = type;
            platform::WindowList::current().post(event);
        }
        // What the click queued has to run before the caller looks for a menu or sheet.
        loop->drain();
        window->layoutIfNeeded();
    }
    void showOnScreen(Size size) {
        window->setContentView(MosaqSettingsView{router, controller}, false);
        window->host()->setTextMeasurer(std::make_shared<render::PangoTextMeasurer>("DejaVu Sans"));
        window->setFrame(Rect(100, 100, size.width, size.height));
        window->makeKeyAndOrderFront();
        loop->advance(1);
    }

    std::shared_ptr<MosaqSettingsRouter> router = MosaqSettingsRouter::make();
    std::shared_ptr<MosaqSettingsWindow> window = std::make_shared<MosaqSettingsWindow>();
};

TEST_F(SettingsWindowPictureTest, TheGeneralListAndTheAboutPage) {
    window->setContentView(MosaqSettingsView{router, controller}, false);
    window->host()->setTextMeasurer(std::make_shared<render::PangoTextMeasurer>("DejaVu Sans"));
    window->setContentSize(Size{820, 700});
    expectLike("reference_settings_general.png");

    router->setSection(MosaqSettingsSection::about);
    router->setAboutTopic(MosaqAboutTopic::app);
    window->setContentSize(Size{820, 600});
    expectLike("reference_settings_about.png");
}

TEST_F(SettingsWindowPictureTest, TheAppsPageWithItsMenuOpen) {
    router->setSection(MosaqSettingsSection::apps);
    showOnScreen({820, 560});
    click("Add App");
    // expectLike passes over a missing menu without complaint, so this check makes a click that
    // opened nothing fail here, not as a puzzling picture.
    ASSERT_TRUE(render::PopUpMenuWindow::current());
    expectLike("reference_apps_menu.png");
    // The open menu is reached through a static, so it is closed here and not left to the next
    // test.
    render::PopUpMenuWindow::closeCurrent();
}

TEST_F(SettingsWindowPictureTest, TheDeleteConfirmation) {
    const MosaqDisplay& display = controller->currentState().displays.front();
    SavedLayout layout;
    layout.id = "A1B2C3D4-0000-4000-8000-000000000002";
    layout.name = "Writing";
    layout.display = LayoutDisplay{display.uuid, display.name, display.frame, display.visibleFrame};
    layout.windows = {LayoutWindow{"com.example.mail", "Mail", "Inbox", {0, 0, 756, 950}, 0}};
    // The layout is stored before the router selects it by id, so the page has something to show
    // and delete.
    ASSERT_TRUE(preferences->addLayout(layout));
    router->setSection(MosaqSettingsSection::layouts);
    router->setLayout(layout.id);
    showOnScreen({820, 1000});
    click("Delete Layout…");
    ASSERT_TRUE(window->attachedSheet());
    expectLike("reference_delete_confirmation.png");
    window->endSheet();
}

}  // namespace
}  // namespace pellucor::testing
