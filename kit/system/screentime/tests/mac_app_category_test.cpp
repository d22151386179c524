/*
 * Checks how an application gets its category: from a declared type string, from an installed
 * bundle's information file, and through a cache in front of a resolver. The bundle test writes
 * bundles to a temporary folder, registers them with the shared desktop and looks them up by
 * identifier. The cache tests bring their own resolver, so they can count its calls or make its
 * answers predictable. Lookups by identifier are remembered, so a test should use identifiers of
 * its own.
 */
#include "kit/system/screentime/mac_app_category.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/desktop/application_bundle.h"
#include "platform/desktop/desktop.h"
#include "platform/foundation/tests/temporary_folder.h"

namespace pellucor::kit {
namespace {

TEST(MacAppCategory, FromTheDeclaredCategoryType) {
    // Letter case is ignored, but otherwise the whole string has to match: a missing prefix or a
    // trailing space gives other. So do an empty string, no declaration at all, and a well-formed
    // type without a category here, such as lifestyle.
    const std::pair<std::optional<std::string>, MacAppCategory> cases[] = {
        {"public.app-category.developer-tools", MacAppCategory::developerTools},
        {"public.app-category.MUSIC", MacAppCategory::entertainment},
        {"Public.App-Category.Finance", MacAppCategory::productivity},
        {"public.app-category.puzzle-games", MacAppCategory::games},
        {"public.app-category.games", MacAppCategory::games},
        {"public.app-category.weather", MacAppCategory::education},
        {"public.app-category.medical", MacAppCategory::health},
        {"public.app-category.video", MacAppCategory::creativity},
        {"public.app-category.social-networking", MacAppCategory::social},
        {"public.app-category.utilities", MacAppCategory::utilities},
        {"public.app-category.lifestyle", MacAppCategory::other},
        {"app-category.developer-tools", MacAppCategory::other},
        {"public.app-category.developer-tools ", MacAppCategory::other},
        {"public.app-category.", MacAppCategory::other},
        {"", MacAppCategory::other},
        {std::nullopt, MacAppCategory::other},
    };
    for (const auto& [type, category] : cases)
        EXPECT_EQ(MacAppCategory::fromCategoryType(type), category) << type.value_or("(none)");
}

TEST(MacAppCategory, RawValuesAndTitles) {
    EXPECT_EQ(MacAppCategory::allCases().size(), 10u);
    EXPECT_EQ(MacAppCategory::fromRawValue("games"), MacAppCategory::games);
    // Raw values are matched with their exact case, unlike the declared types above, where MUSIC
    // is accepted.
    EXPECT_EQ(MacAppCategory::fromRawValue("Games"), std::nullopt);
    EXPECT_EQ(MacAppCategory(MacAppCategory::productivity).name(), "Productivity and Finance");
    EXPECT_EQ(MacAppCategory(MacAppCategory::productivity).shortName(), "Productivity");
    EXPECT_EQ(MacAppCategory(MacAppCategory::other).name(), "Other");
    EXPECT_EQ(MacAppCategory(MacAppCategory::developerTools).shortName(), "Developer");
}

TEST(MacAppCategory, InstalledApplicationsByTheirInformationFile) {
    auto& desktop = platform::Desktop::reset();
    platform::testing::TemporaryFolder folder;
    // Asserted rather than expected: without the bundle on disk the lookups below would test
    // nothing.
    ASSERT_TRUE(platform::writeApplicationBundle(
        folder / "Editor.app",
        {{"CFBundleIdentifier", platform::PropertyValue("test.category.editor")},
         {"LSApplicationCategoryType", platform::PropertyValue("public.app-category.developer-tools")}}));
    ASSERT_TRUE(platform::installApplicationBundle(desktop, folder / "Editor.app"));
    // A damaged information file declares nothing.
    std::filesystem::create_directories(folder / "Damaged.app/Contents");
    // The file starts with the binary property list signature, but two stray bytes follow where
    // the content should be, so it cannot be parsed. The temporary stream closes at the end of
    // this statement, which puts the bytes on disk before anything reads them.
    std::ofstream(folder / "Damaged.app/Contents/Info.plist") << "bplist00\xff\xff";
    // The identifier is handed over here because the damaged file cannot supply one.
    desktop.installApplication("test.category.damaged", platform::fileURLFromPath(folder / "Damaged.app"));

    EXPECT_EQ(MacAppCategory::declaredCategoryType(folder / "Editor.app"), "public.app-category.developer-tools");
    EXPECT_EQ(MacAppCategory::declaredCategoryType(folder / "Damaged.app"), std::nullopt);
    EXPECT_EQ(MacAppCategory::of("test.category.editor"), MacAppCategory::developerTools);
    EXPECT_EQ(MacAppCategory::of("test.category.damaged"), MacAppCategory::other);
    // Nothing is installed under this identifier yet. This lookup is also the setup for the next
    // step, because it is the answer that gets remembered.
    EXPECT_EQ(MacAppCategory::of("test.category.missing"), MacAppCategory::other);
    // Remembered: installing it later changes nothing.
    ASSERT_TRUE(platform::writeApplicationBundle(
        folder / "Late.app", {{"CFBundleIdentifier", platform::PropertyValue("test.category.missing")},
                              {"LSApplicationCategoryType", platform::PropertyValue("public.app-category.games")}}));
    ASSERT_TRUE(platform::installApplicationBundle(desktop, folder / "Late.app"));
    // Late.app declares games, so a fresh lookup would give games here.
    EXPECT_EQ(MacAppCategory::of("test.category.missing"), MacAppCategory::other);
    platform::Desktop::reset();
}

TEST(MacAppCategoryCache, ClearsItselfPastItsLimit) {
    std::atomic<int> resolved{0};
    MacAppCategoryCache cache([&](const std::string&) {
        ++resolved;
        return MacAppCategory(MacAppCategory::games);
    });
    // The loop includes the limit itself, so it asks for one identifier more than the limit. The
    // 257 entries below put the limit at 256.
    for (std::size_t index = 0; index <= MacAppCategoryCache::limit; ++index)
        cache.category("app." + std::to_string(index));
    EXPECT_EQ(cache.count(), 257u);
    // The oldest entry is still a hit: the cache stands one past its limit, yet nothing was
    // evicted and the resolver is not called again.
    cache.category("app.0");
    EXPECT_EQ(cache.count(), 257u);
    EXPECT_EQ(resolved, 257);
    // The first miss after the limit was passed empties the whole cache before storing, so only
    // app.new is left. Only this one extra call reaches the resolver, 258 in all.
    cache.category("app.new");
    EXPECT_EQ(cache.count(), 1u);
    EXPECT_EQ(resolved, 258);
}

TEST(MacAppCategoryCache, SafeFromManyThreads) {
    MacAppCategoryCache cache([](const std::string& id) {
        // The answer depends on nothing but the length of the identifier, so it comes out the same
        // however often a cleared entry is resolved again. "id.1" has four characters and gives
        // other; "id.10" has five and gives games.
        return id.size() % 2 ? MacAppCategory(MacAppCategory::games) : MacAppCategory(MacAppCategory::other);
    });
    std::vector<std::thread> threads;
    for (int thread = 0; thread < 4; ++thread) {
        threads.emplace_back([&, thread] {
            // There are 600 identifiers, more than the cache holds, so it keeps clearing itself
            // while other threads look things up. As 7 and 600 share no factor, each thread goes
            // through all 600 before repeating one.
            for (int index = 0; index < 2000; ++index)
                cache.category("id." + std::to_string((index * 7 + thread) % 600));
        });
    }
    for (auto& each : threads)
        each.join();
    // One past the limit is the most the cache may hold, even when several threads store at once.
    EXPECT_LE(cache.count(), 257u);
    EXPECT_EQ(cache.category("id.1"), MacAppCategory::other);
}

}  // namespace
}  // namespace pellucor::kit
