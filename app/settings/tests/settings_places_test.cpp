/*
 * Checks the fixed values behind the settings pages: raw texts, titles, symbols, tints and snap
 * topic ids. The tests are plain lookups that share no state, so they can run in any order. A tint
 * is resolved for a light or dark scheme before it is compared, because one colour may give
 * different values in the two.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "app/settings/mosaq_settings_section.h"
#include "app/settings/mosaq_settings_topics.h"

namespace pellucor {
namespace {

// Lookup takes the whole text and minds its case, so a near miss such as "snapareas" gives no
// value rather than a nearby section or a default.
TEST(SettingsPlaces, RawTextsMatchExactly) {
    EXPECT_EQ(MosaqSettingsSection::fromRawValue("snapAreas"), MosaqSettingsSection(MosaqSettingsSection::snapAreas));
    EXPECT_FALSE(MosaqSettingsSection::fromRawValue("SnapAreas"));
    EXPECT_FALSE(MosaqSettingsSection::fromRawValue("snapareas"));
    EXPECT_EQ(MosaqGeneralTopic::fromRawValue("mosaq"), MosaqGeneralTopic(MosaqGeneralTopic::mosaq));
    EXPECT_FALSE(MosaqGeneralTopic::fromRawValue(""));
    EXPECT_EQ(MosaqAboutTopic::fromRawValue("family"), MosaqAboutTopic(MosaqAboutTopic::family));
    EXPECT_EQ(MosaqLookTopic::fromRawValue("gaps"), MosaqLookTopic(MosaqLookTopic::gaps));
}

TEST(SettingsPlaces, SidebarOrderAndLooks) {
    std::vector<std::string_view> titles;
    for (MosaqSettingsSection section : MosaqSettingsSection::allCases())
        titles.push_back(sectionTitle(section));
    // The order comes straight from allCases(), so moving a case there moves its sidebar row and
    // shows up here.
    EXPECT_EQ(titles, (std::vector<std::string_view>{"General", "Shortcuts", "Snap Areas", "Layouts", "Apps", "Look",
                                                     "About"}));
    EXPECT_EQ(sectionSymbol(MosaqSettingsSection::layouts), "rectangle.3.group");
    EXPECT_EQ(topicTitle(MosaqGeneralTopic::macTiling), "macOS tiling");
    EXPECT_EQ(topicSymbol(MosaqGeneralTopic::repeats), "arrow.triangle.2.circlepath");
}

TEST(SettingsPlaces, GeneralAndAboutShareTheOnlyRepeatedBadge) {
    using platform::ui::ColorScheme;
    const auto general = sectionTint(MosaqSettingsSection::general).resolve(ColorScheme::light);
    // One side is resolved light and the other dark. If both sections take the same colour, this
    // also requires it to look alike in both schemes.
    EXPECT_EQ(general, sectionTint(MosaqSettingsSection::about).resolve(ColorScheme::dark));
    // Channels run from 0 to 1, so they are scaled by 255 here; the tolerance absorbs the rounding
    // of a value such as 142 / 255.
    EXPECT_NEAR(general.red * 255, 142, 1e-9);
    // Each tint is compared with those collected before it. With two of the seven sections
    // skipped, five tints remain and all ten pairs get compared.
    std::vector<platform::ui::RGBA> others;
    for (MosaqSettingsSection section : MosaqSettingsSection::allCases()) {
        if (section == MosaqSettingsSection::general || section == MosaqSettingsSection::about) continue;
        const auto tint = sectionTint(section).resolve(ColorScheme::light);
        EXPECT_NE(tint, general) << section;
        for (const auto& other : others)
            EXPECT_NE(tint, other) << section;
        others.push_back(tint);
    }
}

TEST(SettingsPlaces, ProductTopicTakesTheKitAccent) {
    using platform::ui::ColorScheme;
    const auto accent = topicTint(MosaqGeneralTopic::mosaq).resolve(ColorScheme::light);
    EXPECT_NEAR(accent.red * 255, 10, 1e-9);
    EXPECT_NEAR(accent.green * 255, 111, 1e-9);
    EXPECT_NEAR(accent.blue * 255, 232, 1e-9);
    const auto access = topicTint(MosaqGeneralTopic::access).resolve(ColorScheme::dark);
    EXPECT_NEAR(access.green * 255, 125, 1e-9);
}

TEST(SettingsPlaces, SnapTopicIdsEqualityAndHashing) {
    const auto corner = MosaqSnapTopic::area(ScreenOrientation::portrait, SnapDirectional::bottomRight);
    EXPECT_EQ(corner.id(), "portrait-bottomRight");
    EXPECT_EQ(MosaqSnapTopic::snapping().id(), "snapping");
    EXPECT_EQ(MosaqSnapTopic::area(ScreenOrientation::landscape, SnapDirectional::topLeft).id(), "landscape-topLeft");

    EXPECT_EQ(corner, MosaqSnapTopic::area(ScreenOrientation::portrait, SnapDirectional::bottomRight));
    EXPECT_NE(corner, MosaqSnapTopic::area(ScreenOrientation::landscape, SnapDirectional::bottomRight));
    EXPECT_NE(corner, MosaqSnapTopic::snapping());
    // The corner goes in twice, built separately each time. The set ends with two members only if
    // equal topics also hash alike, so a field added to equality or to the hash has to suit both.
    std::unordered_set<MosaqSnapTopic> topics{
        MosaqSnapTopic::snapping(), corner,
        MosaqSnapTopic::area(ScreenOrientation::portrait, SnapDirectional::bottomRight)};
    EXPECT_EQ(topics.size(), 2u);
}

}  // namespace
}  // namespace pellucor
