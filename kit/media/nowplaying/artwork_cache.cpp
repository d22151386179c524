/*
 * Decodes artwork on a serial queue and keeps the results in two stores, encoded bytes and ready
 * images, each with a list of keys from oldest to newest. New artwork enters through
 * receiveArtwork(); artwork() reads it and starts a restore when only the bytes are left. The
 * queue's work touches no member: results go back to the main loop, where the stores change.
 * awaitArtwork() notes since when a key has been missing, which artwork() uses to decide how long
 * the previous image may stand in.
 */
#include "kit/media/nowplaying/artwork_cache.h"

#include <algorithm>

#include "kit/media/images/pixbuf_image_reader.h"
#include "platform/foundation/base64.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/serial_queue.h"

namespace pellucor::kit {

// The constructor is private, and the cache must be owned by a shared pointer because
// weak_from_this() is used for the callbacks.
std::shared_ptr<ArtworkCache> ArtworkCache::make(std::function<void()> announce) {
    return std::shared_ptr<ArtworkCache>(new ArtworkCache(std::move(announce)));
}

namespace {

// One decode at a time, whatever a bridge sends at once.
platform::SerialQueue& artworkQueue() {
    static platform::SerialQueue queue("artwork");
    return queue;
}

}  // namespace

std::optional<platform::ui::Image> ArtworkCache::decodeArtworkImage(std::string_view bytes) {
    PixbufImageReader::Limits limits;
    limits.maxPixels = pixelLimit;
    return PixbufImageReader::decode(bytes, limits);
}

void ArtworkCache::decode(std::shared_ptr<const std::string> bytes,
                          std::function<void(ArtworkCache&, std::optional<platform::ui::Image>)> done) {
    ++decoding_;
    // A weak pointer, so a waiting decode does not keep the cache alive; if the cache is gone, the
    // result is dropped and done is not called. The bytes are shared, so evicting them meanwhile
    // does no harm to the decode.
    std::weak_ptr<ArtworkCache> weak = weak_from_this();
    artworkQueue().async([weak, bytes = std::move(bytes), done = std::move(done)] {
        auto image = decodeArtworkImage(*bytes);
        platform::RunLoop::main().async([weak, done, image = std::move(image)] {
            auto cache = weak.lock();
            if (!cache) return;
            --cache->decoding_;
            done(*cache, image);
        });
    });
}

void ArtworkCache::receiveArtwork(std::string key, std::string text) {
    // The text is decoded off the main thread with the image.
    ++decoding_;
    std::weak_ptr<ArtworkCache> weak = weak_from_this();
    artworkQueue().async([weak, key = std::move(key), text = std::move(text)] {
        auto bytes = platform::base64Decoded(text);
        std::optional<platform::ui::Image> image;
        if (bytes) image = decodeArtworkImage(*bytes);
        auto shared = image ? std::make_shared<const std::string>(std::move(*bytes)) : nullptr;
        platform::RunLoop::main().async([weak, key, shared, image = std::move(image)] {
            auto cache = weak.lock();
            if (!cache) return;
            --cache->decoding_;
            // Text that is not Base64, or bytes that give no image, leave both stores as they
            // were; the count has already gone down.
            if (!image) return;
            cache->storeArtworkData(key, shared);
            cache->storeArtworkImage(key, *image);
        });
    });
}

void ArtworkCache::storeArtworkData(const std::string& key, std::shared_ptr<const std::string> bytes) {
    // A key stored again replaces its bytes, so the old size comes off first: 3 MB replaced by 5
    // MB adds 2 MB to the total.
    if (auto found = artworkData_.find(key); found != artworkData_.end()) storedBytes_ -= found->second->size();
    storedBytes_ += bytes->size();
    artworkData_[key] = std::move(bytes);
    // Removing the key before appending it keeps it in the list once and makes it the newest.
    std::erase(artworkDataOrder_, key);
    artworkDataOrder_.push_back(key);
    // The newest entry stays even when it alone is over the byte limit. Two entries of 20 MiB make
    // 40, over 32, so the older one goes; a single one of 40 MiB is kept.
    while (artworkDataOrder_.size() > byteLimit || (storedBytes_ > storedBytesLimit && artworkDataOrder_.size() > 1)) {
        auto oldest = artworkData_.find(artworkDataOrder_.front());
        storedBytes_ -= oldest->second->size();
        artworkData_.erase(oldest);
        artworkDataOrder_.erase(artworkDataOrder_.begin());
    }
}

void ArtworkCache::storeArtworkImage(const std::string& key, platform::ui::Image image) {
    // Changes are made to a copy and set once, so the new image and the evictions are published
    // together.
    auto images = artworks.value();
    images[key] = std::move(image);
    std::erase(artworkOrder_, key);
    artworkOrder_.push_back(key);
    while (artworkOrder_.size() > imageLimit) {
        images.erase(artworkOrder_.front());
        artworkOrder_.erase(artworkOrder_.begin());
    }
    artworks.set(std::move(images));
}

void ArtworkCache::restoreArtwork(const std::string& key) {
    if (artworks->contains(key)) return;
    auto found = artworkData_.find(key);
    if (found == artworkData_.end() || restoringArtwork_.contains(key)) return;
    // Marked before the decode starts, so that repeated calls for the key do not queue it again;
    // the mark goes when the decode ends, with or without an image.
    restoringArtwork_.insert(key);
    decode(found->second, [key](ArtworkCache& cache, std::optional<platform::ui::Image> image) {
        cache.restoringArtwork_.erase(key);
        if (image) cache.storeArtworkImage(key, std::move(*image));
    });
}

void ArtworkCache::awaitArtwork(const std::vector<NowPlayingSource>& sources, platform::Date now) {
    std::set<std::string> keys;
    for (const auto& source : sources)
        if (source.artworkKey) keys.insert(*source.artworkKey);
    std::erase_if(awaitedArtwork_, [&](const auto& entry) { return !keys.contains(entry.first); });
    for (const auto& key : keys) {
        // A key already awaited keeps its first time, so repeated calls do not lengthen the wait.
        if (artworks->contains(key) || awaitedArtwork_.contains(key)) continue;
        awaitedArtwork_.emplace(key, now);
        restoreArtwork(key);
        std::weak_ptr<ArtworkCache> weak = weak_from_this();
        // The check comes just after the grace period: a key awaited from 10.00 is checked at
        // 13.05, when artwork() no longer falls back to the old image for it.
        platform::RunLoop::main().after(waitCheck, [weak, key] {
            auto cache = weak.lock();
            if (!cache || cache->artworks->contains(key)) return;
            if (cache->awaitedArtwork_.contains(key) && cache->announce_) cache->announce_();
        });
    }
}

std::optional<platform::ui::Image> ArtworkCache::artwork(const NowPlayingSource& source, platform::Date now) {
    if (!source.artworkKey) return std::nullopt;
    const std::string& key = *source.artworkKey;
    if (auto found = artworks->find(key); found != artworks->end()) {
        // Remembered by source and not by key, so it can stand in when the source moves on to a
        // key whose image is not there yet.
        shownArtwork_[source.id()] = found->second;
        return found->second;
    }
    restoreArtwork(key);
    if (auto awaited = awaitedArtwork_.find(key); awaited != awaitedArtwork_.end() && now - awaited->second < grace) {
        if (auto shown = shownArtwork_.find(source.id()); shown != shownArtwork_.end()) return shown->second;
    }
    return std::nullopt;
}

}  // namespace pellucor::kit
