/*
 * Drives the snap preview through show and hide against a simulated desktop and a virtual main
 * loop, reading the panel's frame and opacity between steps. Time passes when a test advances the
 * loop, so a check placed before an advance sees the first moment of an animation. The fixture's
 * preview is built before SetUp resets the desktop, which works because the panel itself is not
 * created until the first show.
 */
#include "app/engine/mosaq_snap_preview.h"

#include <gtest/gtest.h>

#include "platform/desktop/desktop.h"
#include "platform/foundation/virtual_main_loop.h"

namespace pellucor {
namespace {

class SnapPreviewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::Desktop::reset();
        platform::WindowList::reset();
    }
    bool onScreen() { return preview->panel() && preview->panel()->isVisible(); }

    platform::VirtualMainLoop loop;
    // Declared after the loop, so it is destroyed first, while the loop still exists.
    std::shared_ptr<MosaqSnapPreview> preview = MosaqSnapPreview::make();
    const Rect left{0, 0, 800, 975}, corner{0, 487, 800, 488};
};

TEST_F(SnapPreviewTest, ShowFadesInAndASecondShowGlidesToTheNewRect) {
    preview->hide();
    EXPECT_EQ(preview->panel(), nullptr);

    preview->show("Left Half", true, left);
    ASSERT_TRUE(onScreen());
    EXPECT_EQ(preview->panel()->frame(), left);
    EXPECT_NEAR(preview->panel()->alphaValue(), 0, 1e-9);
    EXPECT_TRUE(preview->panel()->ignoresMouseEvents());
    EXPECT_EQ(preview->panel()->level(), platform::WindowLevel::floating);
    loop.advance(MosaqSnapPreview::fadeInDuration);
    EXPECT_EQ(preview->panel()->alphaValue(), 1);

    preview->show("Top Left", false, corner);
    EXPECT_EQ(preview->model().title, "Top Left");
    loop.advance(MosaqSnapPreview::glideDuration / 2);
    EXPECT_NE(preview->panel()->frame(), corner);
    // Half a glide has already passed, so this runs to one and a half durations and the frame must
    // have settled exactly.
    loop.advance(MosaqSnapPreview::glideDuration);
    EXPECT_EQ(preview->panel()->frame(), corner);
}

TEST_F(SnapPreviewTest, AShownPaneStartsWholeAtItsPlaceAndOnlyFades) {
    // Twice: on the panel's first show and on a show after a hide.
    for (const Rect& rect : {left, corner}) {
        SCOPED_TRACE(rect.height());
        preview->show("Left Half", true, rect);
        auto* host = preview->panel()->host();
        ASSERT_NE(host, nullptr);
        EXPECT_EQ(host->rootRef().presentedFrame().size, rect.size);
        // An element still moving inside the pane would be presented somewhere other than its
        // laid-out frame.
        for (const auto& node : host->findAll([](const platform::ui::Element&) { return true; }))
            EXPECT_EQ(node.presentedFrame(), node.frame()) << node.kind();
        EXPECT_NEAR(preview->panel()->alphaValue(), 0, 1e-9);
        loop.advance(MosaqSnapPreview::fadeInDuration / 2);
        EXPECT_GT(preview->panel()->alphaValue(), 0);
        preview->hide();
        loop.advance(1);
    }
}

TEST_F(SnapPreviewTest, ThePanelIsKeptWhenClosedOnEverySpaceAndNeverAnimatedByTheWindowServer) {
    preview->show("Left Half", true, left);
    auto* panel = preview->panel();
    EXPECT_FALSE(panel->isReleasedWhenClosed());
    EXPECT_EQ(panel->animationBehavior(), platform::render::WindowAnimationBehavior::none);
    // Compared as an exact mask, so an added flag fails as well as a missing one.
    EXPECT_EQ(panel->collectionBehavior(), 1u | 8u | 16u | 64u | 256u);
}

TEST_F(SnapPreviewTest, AShowDuringTheFadeOutKeepsThePaneAndHideOrdersItOutAfterTheFade) {
    preview->show("Left Half", true, left);
    loop.advance(1);
    preview->hide();
    EXPECT_FALSE(preview->shownRect());
    loop.advance(MosaqSnapPreview::fadeOutDuration / 2);
    ASSERT_TRUE(onScreen());
    preview->show("Top Left", true, corner);
    // Unlike a show over a pane that is not being hidden, this one takes the new place without a
    // glide and restarts the opacity from 0.
    EXPECT_EQ(preview->panel()->frame(), corner);
    EXPECT_NEAR(preview->panel()->alphaValue(), 0, 1e-9);
    loop.advance(1);
    // The ordering out that the earlier hide had pending must be cancelled, or the pane would be
    // gone here.
    EXPECT_TRUE(onScreen());
    EXPECT_EQ(preview->panel()->alphaValue(), 1);

    preview->hide();
    loop.advance(MosaqSnapPreview::fadeOutDuration + 0.01);
    EXPECT_FALSE(onScreen());
}

}  // namespace
}  // namespace pellucor
