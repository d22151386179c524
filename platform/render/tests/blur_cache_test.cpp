#include "platform/render/blur_cache.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdint>
#include <memory>

namespace pellucor::platform::render {
namespace {

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

// A small image of one premultiplied ARGB value.
Surface filled(std::uint32_t argb) {
    Surface s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 4), &cairo_surface_destroy);
    cairo_surface_flush(s.get());
    auto* data = cairo_image_surface_get_data(s.get());
    const int stride = cairo_image_surface_get_stride(s.get());
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            reinterpret_cast<std::uint32_t*>(data + y * stride)[x] = argb;
    cairo_surface_mark_dirty(s.get());
    return s;
}

std::uint32_t firstPixel(cairo_surface_t* s) {
    cairo_surface_flush(s);
    return *reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(s));
}

// The key is a hash: two layers that share one must each get their own blur,
// and the pixels a blur ignores must not make it again.
TEST(BlurCache, AKeptBlurIsUsedOnlyForThePixelsItWasMadeFrom) {
    BlurCache cache;
    std::lock_guard lock(cache.mutex);
    int blurs = 0;
    auto blur = [&](cairo_surface_t*) { ++blurs; };
    const auto red = filled(0xffff0000u), blue = filled(0xff0000ffu), faintBlue = filled(0x800000ffu);

    cairo_surface_t* first = cache.get(7, red.get(), false, blur);
    EXPECT_EQ(cache.get(7, red.get(), false, blur), first);
    EXPECT_EQ(blurs, 1);
    EXPECT_EQ(firstPixel(cache.get(7, blue.get(), false, blur)), 0xff0000ffu) << "another layer under the same key";
    EXPECT_EQ(blurs, 2);

    // A silhouette is made of the alpha alone: another colour is the same one.
    cache.get(9, red.get(), true, blur);
    cache.get(9, blue.get(), true, blur);
    EXPECT_EQ(blurs, 3);
    cache.get(9, faintBlue.get(), true, blur);
    EXPECT_EQ(blurs, 4);
}

TEST(BlurCache, KeysFollowThePixelsTheBlurReads) {
    const auto red = filled(0xffff0000u), blue = filled(0xff0000ffu);
    EXPECT_NE(BlurCache::key(red.get(), 4, false), BlurCache::key(blue.get(), 4, false));
    EXPECT_NE(BlurCache::key(red.get(), 4, false), BlurCache::key(red.get(), 6, false));
    EXPECT_EQ(BlurCache::key(red.get(), 4, true), BlurCache::key(blue.get(), 4, true));
}

}  // namespace
}  // namespace pellucor::platform::render
