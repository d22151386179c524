/*
 * Checks the value types behind drawing without a view host: colours that resolve by appearance,
 * shapes measured in a rectangle, and the lookup of localized strings. Colours and shapes are
 * plain values, so those tests stand alone, while the localization table is shared state that its
 * test must put back.
 */
#include <gtest/gtest.h>

#include "platform/ui/color.h"
#include "platform/ui/localization.h"
#include "platform/ui/shape.h"

using namespace pellucor::platform::ui;
using pellucor::platform::Point;
using pellucor::platform::Rect;

TEST(Color, AdaptivePairsFollowTheAppearancesBestMatch) {
    const Color accent = Color::hex(0x0A6FE8);
    const Color shadow = Color::dynamic(accent.opacity(0.3), Color::black().opacity(0.4));
    struct Case {
        const char* appearance;
        bool dark;
    };
    for (auto c : {Case{"aqua", false}, Case{"darkAqua", true}, Case{"vibrantDark", true},
                   Case{"accessibilityHighContrastDarkAqua", true}, Case{"accessibilityHighContrastAqua", false},
                   Case{"vibrantLight", false}, Case{"someFutureLook", false}}) {
        const RGBA rgba = shadow.resolve(Appearance{c.appearance});
        if (c.dark) {
            EXPECT_EQ(rgba, (RGBA{0, 0, 0, 0.4})) << c.appearance;
        } else {
            // The blue channel tells the members apart: 0xE8 / 255 belongs to the light one, 0 to
            // the dark one.
            EXPECT_NEAR(rgba.blue, 0xE8 / 255.0, 1e-12) << c.appearance;
            EXPECT_NEAR(rgba.alpha, 0.3, 1e-12) << c.appearance;
        }
    }
    // The search itself reports no match; it is `resolve` that settles on the light member for an
    // unknown name.
    EXPECT_EQ(Appearance{"someFutureLook"}.bestMatch({"darkAqua", "aqua"}), std::nullopt);
    // Opacity applied to a pair reaches both members.
    EXPECT_NEAR(shadow.opacity(0.5).resolve(ColorScheme::dark).alpha, 0.2, 1e-12);
    EXPECT_EQ(Color::clear().resolve(ColorScheme::light).alpha, 0);
    EXPECT_TRUE(shadow == Color::dynamic(accent.opacity(0.3), Color::black().opacity(0.4)));
    EXPECT_FALSE(shadow == Color::dynamic(accent, Color::black().opacity(0.4)));
}

TEST(Shape, InsetsCornersAndContainment) {
    const Rect r(0, 0, 100, 40);
    // A capsule's radius is half its short side; a rounded rectangle's radius shrinks with its inset.
    EXPECT_EQ(Capsule().effectiveCornerRadius(r), 20);
    EXPECT_EQ(RoundedRectangle(12).inset(2).effectiveCornerRadius(r), 10);
    EXPECT_EQ(RoundedRectangle(12).inset(-0.5).outlineRect(r), Rect(-0.5, -0.5, 101, 41));
    // A radius of 60 is cut to half the short side, 40 / 2 = 20.
    EXPECT_EQ(RoundedRectangle(60).effectiveCornerRadius(r), 20);

    EXPECT_TRUE(Capsule().contains(r, {50, 20}));
    EXPECT_FALSE(Capsule().contains(r, {1, 1}));  // outside the rounded end
    EXPECT_TRUE(Shape::rectangle().contains(r, {1, 1}));
    EXPECT_TRUE(Circle().contains(r, {50, 1}));
    // Centred at (50, 20) with radius 20, the circle spans x from 30 to 70.
    EXPECT_FALSE(Circle().contains(r, {20, 20}));  // the circle is centred and 40 across
    auto triangle = Shape::path([](Rect b) {
        return Path().move({b.minX(), b.maxY()}).line({b.midX(), b.minY()}).line({b.maxX(), b.maxY()}).close();
    });
    EXPECT_TRUE(triangle.contains(r, {50, 30}));
    // At y = 5 the triangle is only 12.5 wide, from 43.75 to 56.25.
    EXPECT_FALSE(triangle.contains(r, {5, 5}));
}

TEST(Localization, KeysWithoutTranslationShowAsTheyStand) {
    EXPECT_EQ(localized("On"), "On");
    setLocalizationTable({{"On", "Ein"}});
    EXPECT_EQ(localized("On"), "Ein");
    // An empty table replaces the earlier entries, which also keeps this translation out of other
    // tests.
    setLocalizationTable({});
    EXPECT_EQ(localized("On"), "On");
}
