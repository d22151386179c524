/*
 * Keeps finished blurs so that a layer whose pixels have not changed is not blurred again. A
 * caller computes a key and passes it to get(), which compares the actual pixels before reusing an
 * image, since different pixels can share a hash. On a miss it blurs a copy, stores it and evicts
 * the oldest entries. The map, the order queue and the pixel total describe the same entries and
 * must change together. Nothing here takes the mutex, so callers hold it around get() and while
 * they use the image.
 */
#include "platform/render/blur_cache.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/render/mix_hash.h"
#include "platform/render/pixel_box.h"

namespace pellucor::platform::render {

namespace {

// ARGB32 pixels are native-endian 32-bit words with alpha in the top byte, so these masks work on
// whole words whatever the byte order.
constexpr std::uint32_t kAlpha = 0xff000000u, kAll = 0xffffffffu;

// A copy of an ARGB32 image, each pixel masked with `mask`.
cairo_surface_t* copyOf(cairo_surface_t* source, std::uint32_t mask) {
    const int w = cairo_image_surface_get_width(source), h = cairo_image_surface_get_height(source);
    cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_surface_flush(copy);
    const int from = cairo_image_surface_get_stride(source), to = cairo_image_surface_get_stride(copy);
    const unsigned char* src = cairo_image_surface_get_data(source);
    unsigned char* dst = cairo_image_surface_get_data(copy);
    for (int y = 0; y < h; ++y) {
        // Rows are copied one by one because the two strides may differ.
        std::memcpy(dst + std::size_t(y) * to, src + std::size_t(y) * from, std::size_t(w) * 4);
        if (mask == kAll) continue;
        auto* row = reinterpret_cast<std::uint32_t*>(dst + std::size_t(y) * to);
        for (int x = 0; x < w; ++x)
            row[x] &= mask;
    }
    // Cairo has to be told that the pixels were changed behind its back.
    cairo_surface_mark_dirty(copy);
    return copy;
}

// Whether `source`'s pixels, masked with `mask`, are those `kept` holds.
__attribute__((optimize("O3"))) bool samePixels(cairo_surface_t* kept, cairo_surface_t* source, std::uint32_t mask) {
    const int w = cairo_image_surface_get_width(source), h = cairo_image_surface_get_height(source);
    if (cairo_image_surface_get_width(kept) != w || cairo_image_surface_get_height(kept) != h) return false;
    const int keptStride = cairo_image_surface_get_stride(kept), stride = cairo_image_surface_get_stride(source);
    const unsigned char* a = cairo_image_surface_get_data(kept);
    const unsigned char* b = cairo_image_surface_get_data(source);
    for (int y = 0; y < h; ++y) {
        const unsigned char* keptRow = a + std::size_t(y) * keptStride;
        const unsigned char* row = b + std::size_t(y) * stride;
        if (mask == kAll) {
            // Only w * 4 bytes are compared, as any padding at the end of a row is not image data.
            if (std::memcmp(keptRow, row, std::size_t(w) * 4) != 0) return false;
            continue;
        }
        // A whole row at a time, so that the comparison runs in vectors.
        const auto* k = reinterpret_cast<const std::uint32_t*>(keptRow);
        const auto* v = reinterpret_cast<const std::uint32_t*>(row);
        // The kept pixels were masked when stored, so only the new ones are masked here. With
        // kAlpha, a new 0x80ff0000 matches a kept 0x80000000.
        std::uint32_t differs = 0;
        for (int x = 0; x < w; ++x)
            differs |= k[x] ^ (v[x] & mask);
        if (differs) return false;
    }
    return true;
}

}  // namespace

BlurCache& BlurCache::shared() {
    static BlurCache cache;
    return cache;
}

BlurCache::~BlurCache() {
    for (auto& [key, kept] : kept_)
        drop(kept);
}

// Frees the surfaces and gives back their share of the pixel total. Removing the entry from the
// map and the queue is left to the caller.
void BlurCache::drop(Kept& kept) {
    cairo_surface_destroy(kept.image);
    cairo_surface_destroy(kept.source);
    pixels_ -= kept.pixels;
    kept = {};
}

std::uint64_t BlurCache::key(cairo_surface_t* source, double radius, bool alphaOnly) {
    const int w = cairo_image_surface_get_width(source), h = cairo_image_surface_get_height(source);
    // The radius is rounded to 1/1024 pixel, so 2.5 becomes 2560. It reaches the cache only
    // through this key; get() does not compare it.
    const std::uint64_t knobs =
        mixHash(mixHash(0, std::uint64_t(std::llround(radius * 1024))), std::uint64_t(alphaOnly));
    // The alpha of a silhouette is its only input: the other channels do not change it.
    return mixPixels(knobs, cairo_image_surface_get_data(source), cairo_image_surface_get_stride(source),
                     PixelBox{0, 0, w, h}, alphaOnly ? kAlpha : kAll);
}

cairo_surface_t* BlurCache::get(std::uint64_t key, cairo_surface_t* source, bool alphaOnly,
                                const std::function<void(cairo_surface_t*)>& blur) {
    // Pending drawing must reach the pixel data before it is compared or copied.
    cairo_surface_flush(source);
    const std::uint32_t mask = alphaOnly ? kAlpha : kAll;
    auto found = kept_.find(key);
    if (found != kept_.end()) {
        Kept& kept = found->second;
        // A hit does not move the key in the queue, so eviction goes by when a blur was made, not
        // by its last use.
        if (kept.alphaOnly == alphaOnly && samePixels(kept.source, source, mask)) return kept.image;
        // Other pixels under the same key: they are blurred afresh, in its place.
        drop(kept);
        kept_.erase(found);
        // The key is queued again below; left in twice, it would later send eviction looking for
        // an entry already gone.
        order_.erase(std::find(order_.begin(), order_.end(), key));
    }
    // The image to blur keeps every channel, while the copy for comparison is masked as
    // samePixels() expects.
    Kept kept{copyOf(source, kAll), copyOf(source, mask), alphaOnly, 0};
    blur(kept.image);
    // Two surfaces are held per entry: a 512 by 256 layer counts 262144 pixels, so 64 of them fill
    // the limit.
    kept.pixels = 2 * std::size_t(cairo_image_surface_get_width(source)) * cairo_image_surface_get_height(source);
    pixels_ += kept.pixels;
    cairo_surface_t* image = kept.image;
    order_.push_back(key);
    kept_.emplace(key, kept);
    // The newest entry is spared even when it alone exceeds the limit, because its image is about
    // to be returned.
    while (order_.size() > 1 && (order_.size() > mostBlurs || pixels_ > mostPixels)) {
        auto old = kept_.find(order_.front());
        drop(old->second);
        kept_.erase(old);
        order_.pop_front();
    }
    return image;
}

}  // namespace pellucor::platform::render
