/*
 * Pins the settings colours in the light and dark appearance and the way a card is put together
 * from them. The colour test walks a table of accessor functions and resolves each result twice,
 * once per appearance. The card test builds one card in a host of exactly its size, so a fill or
 * border reaching past the edge would show in the frames.
 */
#include "app/components/mosaq_settings_palette.h"

#include <gtest/gtest.h>

#include "app/components/mosaq_pill_style.h"
#include "kit/ui/tests/kit_test_support.h"

namespace pellucor {
namespace {

using namespace platform::ui;
using namespace testing;

// Expected values are fixed colours that don't turn with the appearance, so resolving them in the
// light one serves for the dark column too.
RGBA rgba(unsigned hex) { return Color::hex(hex).resolve(Appearance::aqua()); }
RGBA rgba(const Color& c) { return c.resolve(Appearance::aqua()); }

TEST(MosaqSettingsPalette, EachColourTurnsWithTheAppearance) {
    struct Case {
        // The accessor itself is stored rather than a colour, so that the test can call it twice
        // and compare the addresses it returns.
        const Color& (*colour)();
        RGBA light;
        RGBA dark;
    };
    const Color white = Color::white(), black = Color::black();
    for (const Case& c : {
             Case{MosaqSettingsPalette::accent, rgba(0x0A6CF0), rgba(0x0A62D8)},
             Case{MosaqSettingsPalette::ink, rgba(0x1D1D1F), rgba(0xF5F5F7)},
             Case{MosaqSettingsPalette::inkSecondary, rgba(0x636368), rgba(0xA1A1A6)},
             Case{MosaqSettingsPalette::glyph, rgba(0x48484D), rgba(0xD1D1D6)},
             Case{MosaqSettingsPalette::glyphDisabled, rgba(0xA8A8AD), rgba(0x636366)},
             Case{MosaqSettingsPalette::pageBackground, rgba(0xF4F4F7), rgba(0x1E1E21)},
             Case{MosaqSettingsPalette::sidebarBackground, rgba(white), rgba(0x2B2B2E)},
             Case{MosaqSettingsPalette::sidebarSelection, rgba(black.opacity(0.07)), rgba(white.opacity(0.10))},
             Case{MosaqSettingsPalette::searchFill, rgba(black.opacity(0.06)), rgba(white.opacity(0.08))},
             Case{MosaqSettingsPalette::rowHover, rgba(black.opacity(0.035)), rgba(white.opacity(0.05))},
             Case{MosaqSettingsPalette::cardFill, rgba(white), rgba(white.opacity(0.06))},
             Case{MosaqSettingsPalette::cardStroke, rgba(black.opacity(0.08)), rgba(white.opacity(0.08))},
             Case{MosaqSettingsPalette::divider, rgba(black.opacity(0.08)), rgba(white.opacity(0.09))},
             Case{MosaqSettingsPalette::symbolTile, rgba(black.opacity(0.05)), rgba(white.opacity(0.08))},
             Case{MosaqSettingsPalette::pillFill, rgba(white), rgba(white.opacity(0.10))},
             Case{MosaqSettingsPalette::pillStroke, rgba(black.opacity(0.16)), rgba(white.opacity(0.14))},
             Case{MosaqSettingsPalette::navFill, rgba(white.opacity(0.80)), rgba(white.opacity(0.08))},
             Case{MosaqSettingsPalette::navStroke, rgba(black.opacity(0.10)), rgba(white.opacity(0.10))},
         }) {
        // Bound by reference on purpose: a copy would have an address of its own and the last
        // check of the loop would fail.
        const Color& colour = c.colour();
        EXPECT_EQ(colour.resolve(Appearance::aqua()), c.light);
        EXPECT_EQ(colour.resolve(Appearance::darkAqua()), c.dark);
        // Built once: the same object on every read.
        EXPECT_EQ(&c.colour(), &colour);
    }
}

TEST(MosaqCard, FillAndBorderStayInsideTheCardOnlyTheShadowReachesOut) {
    ViewHost host(mosaqCard(ColorView(Color::clear()).frame(100, 40), 12), Size{100, 40});
    host.update();
    auto cardFill = paintedWith(*host.root(), MosaqSettingsPalette::cardFill());
    auto cardStroke = paintedWith(*host.root(), MosaqSettingsPalette::cardStroke());
    ASSERT_EQ(cardFill.size(), 1u);
    ASSERT_EQ(cardStroke.size(), 1u);
    EXPECT_EQ(cardFill[0]->frame, (Rect{0, 0, 100, 40}));
    EXPECT_EQ(cardStroke[0]->frame, (Rect{0, 0, 100, 40}));
    EXPECT_EQ(shapeData(cardFill[0]).shape.cornerRadius(), 12);
    EXPECT_EQ(shapeData(cardFill[0]).shape.cornerStyle(), RoundedCornerStyle::continuous);
    // A border stroked this way lies wholly within the shape's edge. A plain stroke is centred on
    // the edge, so half its width would fall outside the card even though the frame looked the
    // same.
    EXPECT_EQ(shapeData(cardStroke[0]).mode, detail::ShapeData::Mode::strokeBorder);
    auto shadows = effects<detail::ShadowEffect>(*host.root());
    ASSERT_EQ(shadows.size(), 1u);
    EXPECT_EQ(shadows[0]->radius, 1);
    EXPECT_EQ(shadows[0]->y, 1);
    // The shadow is painted beyond the card but takes no room in the layout, so neighbours aren't
    // pushed apart by it.
    EXPECT_EQ(host.root()->frame, (Rect{0, 0, 100, 40}));
}

}  // namespace
}  // namespace pellucor
