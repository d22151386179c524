/*
 * Pins the list of recently used colours: how a colour is normalised, how recording reorders the
 * list, how stored JSON is read, and how older lists from two sibling applications are merged into
 * it. Normalising underlies the rest, since repeats are recognised only once colours share one
 * spelling. The list runs from most to least recent and holds at most twelve, so whatever is cut
 * comes off its end.
 */
#include "kit/shared/shared_colors.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/foundation/tests/temporary_folder.h"

namespace pellucor::kit {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

std::vector<std::string> numbered(int count) {
    std::vector<std::string> colors;
    for (int i = 0; i < count; ++i) {
        // A hash, six digits and the terminating zero fill the 8 bytes exactly.
        char text[8];
        std::snprintf(text, sizeof text, "#%06X", i);
        colors.push_back(text);
    }
    return colors;
}

TEST(SharedColors, NormalisesToHashAndSixUpperCaseDigits) {
    const std::pair<const char*, std::optional<const char*>> table[] = {
        {" \t#a1b2c3 ", "#A1B2C3"},          {"a1b2c3", "#A1B2C3"},      {"#abc", std::nullopt},
        {"#a1b2c3ff", std::nullopt},         {"##a1b2c3", std::nullopt}, {"#a1b2c3\n", std::nullopt},
        {"#\uff41\uff11b2c3", std::nullopt},  // fullwidth letters and digits are not hex here
        {"#a1b2c\u0301", std::nullopt},      {"", std::nullopt},
    };
    for (const auto& [text, color] : table)
        EXPECT_EQ(SharedColors::normalizedHex(text), color ? std::optional<std::string>(*color) : std::nullopt) << text;
}

TEST(SharedColors, RecordKeepsTwelveMostRecentWithoutRepeats) {
    SharedColors colors(numbered(12));
    // The list starts as #000000 to #00000B. Moving #000002 to the front shifts #000000 and
    // #000001 back one place each, and the size stays 12.
    colors.record("#000002");
    EXPECT_EQ(colors.recent.size(), 12u);
    EXPECT_EQ(colors.recent[0], "#000002");
    EXPECT_EQ(colors.recent[2], "#000001");
    // A new colour makes thirteen, so the last one, #00000B, falls off and #00000A ends the list.
    colors.record("ffffff");
    EXPECT_EQ(colors.recent[0], "#FFFFFF");
    EXPECT_EQ(colors.recent.back(), "#00000A");
    const auto before = colors;
    colors.record("not a colour");
    EXPECT_EQ(colors, before);
}

TEST(SharedColors, ReadsRecentAsListOrCommaText) {
    auto read = [](const char* json) { return SharedColors::fromJson(Json::parse(json))->recent; };
    // The third colour repeats the first once both are in upper case; the earlier place wins.
    EXPECT_THAT(read(R"({"recent":"#aa0000,#BB0000,#AA0000"})"), ElementsAre("#AA0000", "#BB0000"));
    EXPECT_THAT(read(R"({"recent":[1,"#cc0000",null]})"), ElementsAre("#CC0000"));
    Json thirteen = {{"recent", numbered(13)}};
    // Thirteen stored colours are cut at the old end, which leaves the first twelve in order.
    EXPECT_EQ(SharedColors::fromJson(thirteen)->recent, numbered(12));
    EXPECT_THAT(read(R"({"recent":{}})"), IsEmpty());
    EXPECT_EQ(SharedColors::fromJson(Json::parse(R"({"version":"x"})"))->version, 1);
    EXPECT_FALSE(SharedColors::fromJson(Json::array()));
}

TEST(SharedColors, ImportInterleavesTalmirThenEachPicker) {
    const std::string vesk = R"([{"kind":"colorPicker","options":{"colors":"#CC0000,#AA0000"}},
        {"kind":"note","options":{"colors":"#EE0000"}},
        {"kind":"colorPicker","options":{"colors":"#DD0000","other":3}}])";
    // The lists are read a rank at a time. First places give AA from Talmir, then CC and DD from
    // the two pickers; second places give BB, then AA, which is already there. The note's colours
    // are skipped because it is no colour picker.
    auto imported = SharedColors::importLegacy(vesk, "#AA0000,#BB0000");
    ASSERT_TRUE(imported);
    EXPECT_THAT(imported->recent, ElementsAre("#AA0000", "#CC0000", "#DD0000", "#BB0000"));
    // The stray 1 voids the whole text, even though a proper picker follows it.
    EXPECT_THAT(
        SharedColors::veskColorLists(std::string(R"([1,{"kind":"colorPicker","options":{"colors":"#AA0000"}}])")),
        IsEmpty());
    // Sources without one valid colour give no value at all, which differs from an empty list.
    EXPECT_FALSE(SharedColors::importLegacy(std::string("[]"), std::string("nothing,#12")));
}

TEST(SharedColors, SiblingDefaultsFollowTheMakersIdentifiers) {
    platform::testing::TemporaryFolder folder;
    auto storage = std::make_shared<platform::PreferencesStorage>(folder.path());
    // The third part of the identifier is exchanged for the word and a suffix such as ".beta" is
    // kept. An identifier from another maker has no siblings.
    const std::tuple<const char*, const char*, std::optional<const char*>> table[] = {
        {"vesk", "app.ostermere.mosaq", "app.ostermere.vesk"},
        {"vesk", "app.ostermere.mosaq.beta", "app.ostermere.vesk.beta"},
        {"talmir", "app.ostermere.talmir", "app.ostermere.talmir"},
        {"vesk", "com.example.mosaq", std::nullopt},
    };
    for (const auto& [word, bundle, domain] : table) {
        auto defaults = SharedColors::siblingDefaults(word, bundle, storage);
        ASSERT_EQ(defaults.has_value(), domain.has_value()) << bundle;
        if (defaults) {
            EXPECT_EQ(defaults->domain(), *domain);
        }
    }
    // Only Talmir's domain holds anything here, so one source is enough for an import.
    storage->setAppValue("talmir.colorpicker.recent", platform::PropertyValue("#123456"), "app.ostermere.talmir");
    EXPECT_THAT(SharedColors::readLegacy("app.ostermere.mosaq", storage)->recent, ElementsAre("#123456"));
}

}  // namespace
}  // namespace pellucor::kit
