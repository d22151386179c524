/*
 * Checks that the built-in picture decodes to the expected size and colours, and that OnceImage
 * runs its decoder a single time even when that fails.
 */
#include "kit/almanac/pellucor_dawn.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace pellucor {
namespace {

using platform::ui::Image;

TEST(PellucorDawn, DecodesOnceToThePicturesSize) {
    const auto& image = PellucorDawn::image();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->intrinsicSize, (Size{2560, 1664}));
    // The same address shows that the second call reuses the stored image.
    EXPECT_EQ(&PellucorDawn::image(), &image);
    // The sky's top is deep blue; the last hill at the bottom is near black.
    const auto& px = *image->pixels;
    // Pixels are four bytes each, row by row from the top: red, green, blue, alpha.
    auto at = [&](int x, int y) { return &px[(std::size_t(y) * 2560 + x) * 4]; };
    EXPECT_EQ(at(5, 2)[3], 255);
    EXPECT_GT(at(5, 2)[2], at(5, 2)[0]);
    EXPECT_LT(at(1280, 1660)[0], 40);
    EXPECT_NE(PellucorDawn::svgText().find("hill-4"), std::string_view::npos);
}

TEST(PellucorDawn, AFailedDecodeIsNeverTriedAgain) {
    OnceImage once;
    std::atomic<int> calls = 0;
    auto failing = [&]() -> std::optional<Image> {
        ++calls;
        return std::nullopt;
    };
    // Four threads race for the first call; the failure must be remembered for them and for the
    // later caller.
    std::vector<std::thread> readers;
    for (int i = 0; i < 4; ++i)
        readers.emplace_back([&] { EXPECT_FALSE(once.get(failing)); });
    for (auto& t : readers)
        t.join();
    EXPECT_FALSE(once.get(failing));
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace pellucor
