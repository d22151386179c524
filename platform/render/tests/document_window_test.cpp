/*
 * Checks a document window against a simulated desktop: how a saved frame text is read, and how
 * the window miniaturises, centres, closes and answers menu actions. The fixture first replaces
 * the process-wide desktop with one display and resets the window list, so positions and the
 * target of an action depend on the test alone. Action tests make their window key, send the
 * action through the shared application and read the outcome from the window itself.
 */
#include "platform/render/document_window.h"

#include <gtest/gtest.h>

#include "platform/desktop/application.h"
#include "platform/desktop/desktop.h"
#include "platform/foundation/virtual_main_loop.h"

namespace pellucor::platform::render {
namespace {

constexpr unsigned documentStyle = WindowStyle::titled | WindowStyle::closable | WindowStyle::miniaturizable |
                                   WindowStyle::resizable | WindowStyle::fullSizeContentView;

class DocumentWindowTest : public ::testing::Test {
  protected:
    DocumentWindowTest() {
        Desktop::reset().connectDisplay({1, "Built-in", {0, 0, 1280, 800}, {0, 0, 1280, 760}, true});
        WindowList::reset();
    }
    VirtualMainLoop loop;
};

TEST_F(DocumentWindowTest, SavedFrameTexts) {
    struct Case {
        std::string text;
        std::optional<Rect> frame;
    };
    // Four numbers and nothing more make a frame, with spaces around them allowed; a zero width
    // and nan give none.
    const std::vector<Case> cases{
        {"10 20 900 640", Rect(10, 20, 900, 640)},
        {" -300.5 12 820 700 ", Rect(-300.5, 12, 820, 700)},
        {"10 20 900", std::nullopt},
        {"10 20 900 640 7", std::nullopt},
        {"10 20 0 640", std::nullopt},
        {"10 20 nan 640", std::nullopt},
        {"a b c d", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, frame] : cases)
        EXPECT_EQ(DocumentWindow::parseSavedFrame(text), frame) << text;
}

TEST_F(DocumentWindowTest, MiniaturisingTakesItOffScreenUntilBrought) {
    DocumentWindow window(Rect(0, 0, 400, 300), documentStyle);
    window.makeKeyAndOrderFront();
    window.miniaturize();
    EXPECT_TRUE(window.isMiniaturized());
    EXPECT_FALSE(window.isVisible());
    window.deminiaturize();
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(Application::shared().sendAction("performMiniaturize:"));
    EXPECT_TRUE(window.isMiniaturized());
}

TEST_F(DocumentWindowTest, CentresOnTheVisibleFrame) {
    DocumentWindow window(Rect(0, 0, 400, 300), documentStyle);
    window.center();
    // Half of the visible 1280 by 760, so y is 380; centring on the display's whole 800 points
    // would give 400.
    EXPECT_EQ(window.frame().center(), Point(640, 380));
    window.setMinSize(Size{500, 350});
    EXPECT_EQ(WindowList::current().window(window.windowNumber())->minimumSize, Size(500, 350));
}

TEST_F(DocumentWindowTest, MenuActionsFollowTheButtons) {
    DocumentWindow window(Rect(0, 0, 400, 300), documentStyle);
    window.makeKeyAndOrderFront();
    window.setStandardButtonEnabled(StandardWindowButton::zoom, false);
    // With its button disabled the action finds no taker, and sendAction returns false.
    EXPECT_FALSE(Application::shared().sendAction("performZoom:"));
    bool closed = false;
    window.onClose = [&] { closed = true; };
    EXPECT_TRUE(Application::shared().sendAction("performClose:"));
    EXPECT_TRUE(closed);
    EXPECT_FALSE(window.isVisible());
}

}  // namespace
}  // namespace pellucor::platform::render
