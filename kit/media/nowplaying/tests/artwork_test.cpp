/*
 * Exercises the artwork cache and the tint taken from its images. Artwork goes in as base64 text,
 * is decoded in the background, and is looked at after the main loop has run until no decoding is
 * left. The cache keeps two bounded stores, decoded images and encoded bytes, and the tests push
 * each past its limit to see which keys go. The tint tests decode small drawn pictures and check
 * the dominant colour and the accent made from it.
 */
#include "kit/media/nowplaying/artwork_cache.h"

#include <gtest/gtest.h>

#include "kit/media/nowplaying/artwork_tint.h"
#include "media_test_world.h"
#include "platform/foundation/base64.h"
#include "png_fixture.h"

namespace pellucor::kit {
namespace {

using testing::Pixel;

class ArtworkCacheTest : public ::testing::Test {
  protected:
    void receive(int count, int first = 0) {
        // One at a time: lines decode independently, in any order.
        for (int i = first; i < first + count; ++i) {
            cache->receiveArtwork("k" + std::to_string(i), platform::base64Encoded(testing::solidPng(i % 256, 0, 0)));
            settle();
        }
    }
    // The assertion returns from this helper alone: after a timeout the test is failed, but the
    // caller's next lines still run.
    void settle(std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        ASSERT_TRUE(world.loop.runUntil([&] { return cache->decoding() == 0; }, timeout));
    }
    NowPlayingSource source(const std::string& key) {
        NowPlayingSource source;
        source.title = "Song";
        source.artworkKey = key;
        return source;
    }

    ActivityTestWorld world;
    int announced = 0;
    // Declared after the counter its callback writes to, so the counter is ready first and
    // outlives this reference.
    std::shared_ptr<ArtworkCache> cache = ArtworkCache::make([this] { ++announced; });
};

TEST_F(ArtworkCacheTest, TwelveImagesAreKeptAndAnEvictedOneIsDecodedAgainFromItsBytes) {
    // Keys k0 to k12: the thirteenth image pushes out k0.
    receive(13);
    EXPECT_EQ(cache->artworks->size(), 12u);
    EXPECT_FALSE(cache->artworks->contains("k0"));
    // The request answers none at once but starts a decode from the kept bytes. When that lands,
    // k0 is the newest and k1 is pushed out.
    EXPECT_EQ(cache->artwork(source("k0"), platform::Date::now()), std::nullopt);
    settle();
    EXPECT_TRUE(cache->artworks->contains("k0"));
    EXPECT_FALSE(cache->artworks->contains("k1"));
    EXPECT_EQ(cache->artworkOrder().back(), "k0");
    // Storing a key again moves it to the newest place.
    receive(1, 2);
    // k2 was still among the twelve, so storing it again changes the order and not the size.
    EXPECT_EQ(cache->artworkOrder().back(), "k2");
    EXPECT_EQ(cache->artworkOrder().size(), 12u);
}

TEST_F(ArtworkCacheTest, SixtyFiveKeysLoseTheFirstsBytesAndBadLinesChangeNothing) {
    receive(65);
    // Bytes are kept for 64 keys against 12 images, so k0 is the first to lose its bytes.
    EXPECT_EQ(cache->artworkDataOrder().size(), 64u);
    EXPECT_EQ(cache->artworkDataOrder().front(), "k1");
    // With its bytes gone there is nothing to decode, so no work starts.
    cache->restoreArtwork("k0");
    EXPECT_EQ(cache->decoding(), 0);
    // One line fails as base64, the other decodes to bytes that are no PNG, so both stages are
    // covered.
    cache->receiveArtwork("bad", "not base64!");
    cache->receiveArtwork("nopng", platform::base64Encoded("GIF89a"));
    settle();
    EXPECT_FALSE(cache->artworks->contains("bad"));
    EXPECT_FALSE(cache->artworks->contains("nopng"));
    EXPECT_EQ(cache->artworkDataOrder().size(), 64u);
}

TEST_F(ArtworkCacheTest, ImagesPastThePixelBoundAreRefusedAndStoredBytesAreBounded) {
    cache->receiveArtwork("huge", platform::base64Encoded(testing::solidPng(0, 0, 0, 2049)));
    settle();
    EXPECT_FALSE(cache->artworks->contains("huge"));
    // A megabyte each: 34 would pass 32 MiB.
    const std::string padded = platform::base64Encoded(testing::paddedPng(testing::solidPng(0, 0, 255), 1u << 20));
    for (int i = 0; i < 34; ++i)
        cache->receiveArtwork("n" + std::to_string(i), padded);
    settle(std::chrono::seconds(60));
    EXPECT_LE(cache->storedBytes(), ArtworkCache::storedBytesLimit);
    // 34 entries of over 1 MiB can't fit in 32 MiB, so the oldest must go while the newest stays.
    EXPECT_LT(cache->artworkDataOrder().size(), 34u);
    EXPECT_EQ(cache->artworkDataOrder().back(), "n33");
    // The image limit is separate from the byte limit: more bytes than images are kept.
    EXPECT_EQ(cache->artworks->size(), ArtworkCache::imageLimit);
}

TEST_F(ArtworkCacheTest, AnAwaitedImageShowsThePreviousOneForThreeSeconds) {
    receive(1);
    const NowPlayingSource first = source("k0");
    ASSERT_TRUE(cache->artwork(first, platform::Date::now()));
    const NowPlayingSource next = source("k-next");
    // The wait starts at the date given here: the earlier image still stands in at 2.9 s and no
    // longer at 3.0 s.
    cache->awaitArtwork({next}, platform::Date::now());
    world.loop.advance(2.9);
    EXPECT_TRUE(cache->artwork(next, platform::Date::now()));
    world.loop.advance(0.1);
    EXPECT_EQ(cache->artwork(next, platform::Date::now()), std::nullopt);
    // The announcement comes slightly after the wait ends: none at 3.0 s, one by 3.05 s.
    EXPECT_EQ(announced, 0);
    world.loop.advance(0.05);
    EXPECT_EQ(announced, 1);
    // An empty list drops what was still awaited.
    cache->awaitArtwork({}, platform::Date::now());
    EXPECT_TRUE(cache->awaitedArtwork().empty());
}

TEST(ArtworkTintTest, HalfRedHalfWhiteLeansToRed) {
    auto half = testing::pngBytes(12, 12, [](int x, int) {
        return x < 6 ? Pixel{255, 0, 0, 255} : Pixel{255, 255, 255, 255};
    });
    auto image = ArtworkCache::decodeArtworkImage(half);
    ASSERT_TRUE(image);
    auto colour = ArtworkTint::dominantColor(*image);
    ASSERT_TRUE(colour);
    // A plain average would give green 0.5; the low value shows that the red half outweighs the
    // white one.
    EXPECT_DOUBLE_EQ(colour->red, 1);
    EXPECT_DOUBLE_EQ(colour->green, 0.109375);
    EXPECT_DOUBLE_EQ(colour->blue, 0.109375);

    auto large = testing::pngBytes(240, 120, [](int x, int) {
        return x < 120 ? Pixel{255, 0, 0, 255} : Pixel{255, 255, 255, 255};
    });
    auto scaled = ArtworkTint::dominantColor(*ArtworkCache::decodeArtworkImage(large));
    ASSERT_TRUE(scaled);
    // The same halves in a larger picture need to match within a tolerance, not exactly.
    EXPECT_NEAR(scaled->green, 0.109375, 0.01);
}

TEST(ArtworkTintTest, TransparencyGreyAndTheAccentBands) {
    // Alpha 12 of 255 is about 5 percent, too faint to count, so there is no colour.
    auto clear = testing::pngBytes(12, 12, [](int, int) { return Pixel{255, 0, 0, 12}; });
    EXPECT_EQ(ArtworkTint::dominantColor(*ArtworkCache::decodeArtworkImage(clear)), std::nullopt);
    auto grey = ArtworkTint::dominantColor(*ArtworkCache::decodeArtworkImage(testing::solidPng(128, 128, 128, 12)));
    ASSERT_TRUE(grey);
    EXPECT_NEAR(grey->red, 128 / 255.0, 1e-9);
    // Grey is a valid dominant colour but has no hue to build an accent from.
    EXPECT_EQ(ArtworkTint::accent(*grey, true), std::nullopt);

    struct Case {
        platform::ui::RGBA colour;
        bool bright;
        double saturation, brightness;
    };
    // Full red is pulled down in saturation and brightness, while the dull red, at 0.2 for both,
    // is lifted: (0.2 - 0.16) / 0.2 = 0.2 becomes 0.45. The hue stays 0 throughout.
    const Case cases[] = {
        {{1, 0, 0, 1}, true, 0.8, 0.95},
        {{1, 0, 0, 1}, false, 0.8, 0.72},
        {{0.2, 0.16, 0.16, 1}, true, 0.45, 0.82},
        {{0.2, 0.16, 0.16, 1}, false, 0.45, 0.5},
    };
    for (const auto& c : cases) {
        auto accent = ArtworkTint::accent(c.colour, c.bright);
        ASSERT_TRUE(accent);
        auto hsb = HueSaturationBrightness::from(*accent);
        EXPECT_NEAR(hsb.saturation, c.saturation, 1e-9);
        EXPECT_NEAR(hsb.brightness, c.brightness, 1e-9);
        EXPECT_NEAR(hsb.hue, 0, 1e-9);
    }
    // The first is saturated but too dark at brightness 0.1; the second is bright enough but, at
    // saturation 0.1, too close to grey.
    EXPECT_EQ(ArtworkTint::accent({0.1, 0, 0, 1}, true), std::nullopt);
    EXPECT_EQ(ArtworkTint::accent({0.5, 0.45, 0.45, 1}, true), std::nullopt);
}

}  // namespace
}  // namespace pellucor::kit
