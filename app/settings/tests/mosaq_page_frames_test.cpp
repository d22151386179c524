/*
 * Checks the layout and behaviour of the settings page frames: the detail bar, the inspector page
 * and the page head. Each test hosts a view at a set size, updates it, then finds elements by
 * text, label, colour or kind and compares their frames and styles. Tests that involve a router
 * drain the virtual main loop after changing it and update the host before reading again. Many
 * expected numbers are sums of insets and sizes, so a changed metric has to be changed here too.
 */
#include "app/settings/mosaq_page_frames.h"

#include <gtest/gtest.h>

#include "app/components/mosaq_setting_row.h"
#include "app/components/mosaq_settings_palette.h"
#include "kit/ui/tests/kit_test_support.h"
#include "platform/foundation/virtual_main_loop.h"

namespace pellucor {
namespace {

using namespace platform::ui;
using namespace testing;
using platform::VirtualMainLoop;

// Resolves a colour for the light appearance, so palette colours can be compared with the ones
// actually drawn.
RGBA light(const Color& c) { return c.resolve(Appearance::aqua()); }

// Finds an image by its symbol name, for checking the colour a button's glyph is drawn in.
const Element* symbolNamed(ViewHost& host, const std::string& name) {
    return first(*host.root(), [&](const Element& e) {
        auto image = e.data<detail::ImageData>();
        return e.kind == detail::NodeKind::image && image && image->image.name == name;
    });
}

TEST(MosaqDetailBar, TitleAndSubtitleKeepTheirWidthWhileThereIsRoom) {
    VirtualMainLoop loop;
    auto router = MosaqSettingsRouter::make();
    const std::string title = "More from Pellucor", subtitle = "Apps that make your Mac yours";
    // The reference: the same strings in the bar's fonts, at fixed size and with nothing competing
    // for width. Equal widths in the bar then prove that neither text was cut or squeezed.
    ViewHost alone(VStack({Text(title).font(Font::system(15, Font::Weight::bold)).fixedSize(),
                           Text(subtitle).font(Font::system(11.5)).fixedSize()}));
    alone.update();
    ViewHost host(View(MosaqDetailBar{title, subtitle, EmptyView(), router}).frame(540, 52), Size{540, 52});
    host.update();
    EXPECT_DOUBLE_EQ(host.findText(title).frame().width(), alone.findText(title).frame().width());
    EXPECT_DOUBLE_EQ(host.findText(subtitle).frame().width(), alone.findText(subtitle).frame().width());
}

TEST(MosaqDetailBar, HistoryButtonsFollowTheRouter) {
    VirtualMainLoop loop;
    auto router = MosaqSettingsRouter::make();
    ViewHost host(View(MosaqDetailBar{"General", "Pellucor Mosaq and your Mac", EmptyView(), router}).frame(600, 52),
                  Size{600, 52});
    host.update();
    NodeRef back = host.findLabel("Back");
    EXPECT_EQ(back.help(), "Back");
    EXPECT_FALSE(back.isEnabled());
    EXPECT_EQ(*symbolNamed(host, "chevron.left")->foreground(), light(MosaqSettingsPalette::glyphDisabled()));
    // A fresh router has no history, so clicking the disabled button must leave the section as it
    // was.
    back.click();
    loop.drain();
    EXPECT_EQ(router->section(), MosaqSettingsSection::general);

    router->setSection(MosaqSettingsSection::about);
    loop.drain();
    host.update();
    EXPECT_TRUE(host.findLabel("Back").isEnabled());
    EXPECT_EQ(*symbolNamed(host, "chevron.left")->foreground(), light(MosaqSettingsPalette::glyph()));
    // The button is looked up again after the update instead of reusing the earlier reference.
    // Going back must also open the way forward.
    host.findLabel("Back").click();
    loop.drain();
    host.update();
    EXPECT_EQ(router->section(), MosaqSettingsSection::general);
    EXPECT_TRUE(host.findLabel("Forward").isEnabled());
    EXPECT_EQ(*symbolNamed(host, "chevron.right")->foreground(), light(MosaqSettingsPalette::glyph()));
}

TEST(MosaqDetailBar, EmptyOrAbsentSubtitleShowsTheTitleAloneAndACutTextReachesTheTrailingSlot) {
    VirtualMainLoop loop;
    auto router = MosaqSettingsRouter::make();
    // An empty string and no subtitle must look alike: exactly one text element, not a second one
    // that is blank.
    for (std::optional<std::string> subtitle : {std::optional<std::string>(""), std::optional<std::string>()}) {
        ViewHost host(View(MosaqDetailBar{"General", subtitle, EmptyView(), router}).frame(400, 52), Size{400, 52});
        host.update();
        auto texts = all(*host.root(), [](const Element& e) { return e.kind == detail::NodeKind::text; });
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(host.findText("General").font().size, 15);
    }
    // Sixty wide letters cannot fit in 400, so the title has to be cut while the trailing slot
    // keeps its place.
    std::string longTitle(60, 'T');
    View trailing = ColorView(Color::clear()).frame(60, 20);
    ViewHost host(View(MosaqDetailBar{longTitle, "A subtitle that goes on", trailing, router}).frame(400, 52),
                  Size{400, 52});
    host.update();
    NodeRef subtitle = host.findText("A subtitle that goes on");
    const Element* slot = first(*host.root(), [](const Element& e) { return e.kind == detail::NodeKind::color; });
    ASSERT_TRUE(slot);
    // The stack's spacing, and less than a letter that did not fit.
    EXPECT_GE(slot->frame.minX() - subtitle.frame().maxX(), 12 - 1e-9);
    // The slot is 60 wide and ends at 380, so it starts at 320. The subtitle must therefore end
    // after 302 and no later than 308, the tiny tolerance aside.
    EXPECT_LT(slot->frame.minX() - subtitle.frame().maxX(), 12 + 6);
    EXPECT_EQ(slot->frame.maxX(), 380);
    // Two lines at size 15 would need at least 30, so a smaller height shows that the title was
    // cut and not wrapped.
    EXPECT_LT(host.findText(longTitle).frame().height(), 30);
}

TEST(MosaqInspectorPage, ModulesSpacedTenWithTheSpacingInTheirEnvironmentAndAFixedBar) {
    VirtualMainLoop loop;
    auto router = MosaqSettingsRouter::make();
    MosaqInspectorPage page{"Repeats",
                            "On",
                            {MosaqModuleLabel{"Landscape", std::nullopt, 8}, ColorView(Color::clear()).frame(100, 40),
                             MosaqNote{"A note."}},
                            EmptyView(),
                            ColorView(Color::hex(0x123456)).frame(std::nullopt, 30),
                            router};
    ViewHost host(View(page).frame(500, 400), Size{500, 400});
    host.update();
    // Picks out paddings by their side insets of 4, so those with other side insets stay out of
    // the count.
    auto paddings = all(*host.root(), [](const Element& e) {
        auto p = e.data<detail::PaddingData>();
        return p && p->insets.leading == 4 && p->insets.trailing == 4;
    });
    ASSERT_EQ(paddings.size(), 2u);
    EXPECT_EQ(paddings[0]->data<detail::PaddingData>()->insets.top, 4);
    EXPECT_EQ(paddings[1]->data<detail::PaddingData>()->insets.top, 0);
    const Element* bar = first(*host.root(), [](const Element& e) {
        auto colour = e.data<detail::ColorData>();
        return colour && colour->color == Color::hex(0x123456);
    });
    ASSERT_TRUE(bar);
    // The bar starts at 52, directly below a detail bar of that height, and is 500 less 24 on
    // either side, which makes 452.
    EXPECT_EQ(bar->frame, (Rect{24, 52, 452, 30}));
    // The bar stays outside the scroll view.
    for (const Element* e = bar; e; e = e->parent)
        EXPECT_NE(e->kind, detail::NodeKind::scroll);
}

// Measures the card at a fixed width of 320 with its height left free, once with a short detail
// and once with a long one. The checks inside the helper run for both, so they also prove that a
// taller card leaves the tile's size and the text's left edge alone.
TEST(MosaqPageHead, ALongDetailWrapsAndMakesTheCardTaller) {
    auto heightFor = [](const std::string& detail) {
        ViewHost host(
            View(MosaqPageHead{"power", Color::hex(0x0A84FF), "Shortcuts and snap areas", detail, EmptyView()})
                .frame(320, std::nullopt),
            Size{320, 400});
        host.update();
        const Element* tile = paintedWith(*host.root(), Color::hex(0x0A84FF)).front();
        EXPECT_EQ(tile->frame.size, (Size{38, 38}));
        EXPECT_EQ(shapeData(tile).shape.cornerRadius(), 9);
        NodeRef text = host.findText(detail);
        EXPECT_EQ(text.font().size, 11.5);
        // Left inset 14, tile 38 and gap 12 put the text at 64.
        EXPECT_EQ(text.frame().minX(), 14 + 38 + 12);
        return paintedWith(*host.root(), MosaqSettingsPalette::cardFill()).front()->frame.height();
    };
    double shortHead = heightFor("Off for now.");
    double longHead = heightFor(
        "Press a shortcut or drag a window to an edge, and it goes to a half, a third, a "
        "corner or the whole screen. It never moves by itself.");
    // With a short detail the tile decides the height: 38 with 12 above and below makes 62. The
    // long detail must take the card past 82.
    EXPECT_EQ(shortHead, 12 + 38 + 12);
    EXPECT_GT(longHead, shortHead + 20);
}

}  // namespace
}  // namespace pellucor
