#pragma once

// Blurred layers kept by their pixels: the same rows, knobs and cards are
// drawn frame after frame, and a blur costs far more than a look at the
// pixels. A layer is found by a hash of its pixels and its blur is used
// again only when its pixels are the very ones the blur was made from.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <unordered_map>

typedef struct _cairo_surface cairo_surface_t;

namespace pellucor::platform::render {

class BlurCache {
  public:
    // The one every canvas shares.
    static BlurCache& shared();

    BlurCache() = default;
    ~BlurCache();
    BlurCache(const BlurCache&) = delete;
    BlurCache& operator=(const BlurCache&) = delete;

    // Kept images and the pixels they were made from hold at most this many
    // pixels together, in at most this many blurs; the oldest go first.
    static constexpr std::size_t mostPixels = std::size_t(16) << 20;
    static constexpr std::size_t mostBlurs = 128;

    // The key of an ARGB32 image blurred by `radius` device pixels;
    // `alphaOnly`: only its alpha counts (a silhouette).
    static std::uint64_t key(cairo_surface_t* source, double radius, bool alphaOnly);

    // The blurred image kept under `key` when it was made from `source`'s
    // pixels (its alpha alone for `alphaOnly`), else one made now by `blur`
    // in place on a copy of `source` and kept in its stead. The image is
    // the cache's, good while the caller holds `mutex`.
    cairo_surface_t* get(std::uint64_t key, cairo_surface_t* source, bool alphaOnly,
                         const std::function<void(cairo_surface_t*)>& blur);

    std::mutex mutex;

  private:
    struct Kept {
        cairo_surface_t* image = nullptr;
        // What it was made from: masked to the alpha when only that counted.
        cairo_surface_t* source = nullptr;
        bool alphaOnly = false;
        std::size_t pixels = 0;
    };
    void drop(Kept& kept);

    std::unordered_map<std::uint64_t, Kept> kept_;
    std::deque<std::uint64_t> order_;
    std::size_t pixels_ = 0;
};

}  // namespace pellucor::platform::render
