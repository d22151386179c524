// The settings window drawn by the renderer and held against its reference
// with a tolerance. PELLUCOR_WRITE_REFERENCES=1 writes it afresh.

#include <gtest/gtest.h>

#include <filesystem>

#include "app/core/tests/core_fixture.h"
#include "app/settings/mosaq_settings_window.h"
#include "app/settings/view/mosaq_settings_view.h"
#include "platform/desktop/main_bundle.h"
#include "platform/render/pango_text_measurer.h"
#include "platform/render/picture_difference.h"

namespace pellucor::testing {
namespace {

namespace render = platform::render;

class SettingsWindowPictureTest : public CoreTest {
  protected:
    void SetUp() override {
        CoreTest::SetUp();
        start();
        platform::MainBundle::setCurrent({"/Applications/Pellucor Mosaq.app", {{"CFBundleShortVersionString", "1.4"}}});
        MosaqState s = controller->currentState();
        s.isEnabled = true;
        s.hasAccessibility = true;
        controller->state().set(s);
    }
    void TearDown() override {
        platform::MainBundle::reset();
        CoreTest::TearDown();
    }
    void expectLike(const char* name) {
        SCOPED_TRACE(name);
        loop->drain();
        window->layoutIfNeeded();
        auto canvas = window->picture(2);
        const auto reference = std::filesystem::path(__FILE__).parent_path() / name;
        EXPECT_EQ(render::mismatchWithReference(*canvas, reference.string()), "");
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

}  // namespace
}  // namespace pellucor::testing
