#pragma once

// The now-playing monitor's album artwork, by the keys the media bridge
// gives: images arrive as Base64 lines and are decoded off the main thread,
// one at a time, an image of more pixels than artwork is ever shown at
// refused by its header; the bytes of the 64 most recent (and of no more
// than 32 MiB) and the decoded images of the 12 most recent are kept
// (least recently stored go first), an evicted image is
// decoded again from its bytes when a source needs it, and while a source's
// new image is awaited it keeps showing its last one for up to 3 seconds.
// Main thread only; decoding runs on a serial queue of its own.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kit/media/nowplaying/now_playing_source.h"
#include "platform/foundation/date.h"
#include "platform/foundation/published.h"
#include "platform/ui/view.h"

namespace pellucor::kit {

class ArtworkCache : public std::enable_shared_from_this<ArtworkCache> {
  public:
    static constexpr std::size_t imageLimit = 12;
    static constexpr std::size_t byteLimit = 64;
    static constexpr std::size_t storedBytesLimit = 32u << 20;
    // 2048 × 2048: far more than artwork is drawn at.
    static constexpr std::int64_t pixelLimit = 2048 * 2048;
    static constexpr double grace = 3;
    static constexpr double waitCheck = 3.05;

    // `announce` tells the monitor's observers to ask for images again.
    static std::shared_ptr<ArtworkCache> make(std::function<void()> announce);

    platform::Published<std::map<std::string, platform::ui::Image>> artworks;

    void receiveArtwork(std::string key, std::string text);
    std::optional<platform::ui::Image> artwork(const NowPlayingSource& source, platform::Date now);
    void awaitArtwork(const std::vector<NowPlayingSource>& sources, platform::Date now);
    void restoreArtwork(const std::string& key);
    static std::optional<platform::ui::Image> decodeArtworkImage(std::string_view bytes);

    const std::vector<std::string>& artworkOrder() const { return artworkOrder_; }
    const std::vector<std::string>& artworkDataOrder() const { return artworkDataOrder_; }
    std::size_t storedBytes() const { return storedBytes_; }
    const std::map<std::string, platform::Date>& awaitedArtwork() const { return awaitedArtwork_; }
    // Decodes still under way.
    int decoding() const { return decoding_; }

  private:
    explicit ArtworkCache(std::function<void()> announce) : announce_(std::move(announce)) {}
    void storeArtworkData(const std::string& key, std::shared_ptr<const std::string> bytes);
    void storeArtworkImage(const std::string& key, platform::ui::Image image);
    // Decodes on the artwork queue and hands the answer to the main loop.
    void decode(std::shared_ptr<const std::string> bytes,
                std::function<void(ArtworkCache&, std::optional<platform::ui::Image>)> done);

    std::function<void()> announce_;
    std::vector<std::string> artworkOrder_;
    std::map<std::string, std::shared_ptr<const std::string>> artworkData_;
    std::vector<std::string> artworkDataOrder_;
    std::size_t storedBytes_ = 0;
    std::set<std::string> restoringArtwork_;
    std::map<std::string, platform::Date> awaitedArtwork_;
    std::map<std::string, platform::ui::Image> shownArtwork_;
    int decoding_ = 0;
};

}  // namespace pellucor::kit
