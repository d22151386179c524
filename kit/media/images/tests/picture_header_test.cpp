#include "kit/media/images/picture_header.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "kit/media/images/tests/hand_made_pictures.h"

namespace pellucor::kit {
namespace {

using namespace testing;

// Hands out each read in a heap block of exactly its length, so a field
// read past what was given is a read past the block.
class ExactReader {
  public:
    explicit ExactReader(std::string_view bytes) : bytes_(bytes) {}
    std::optional<std::string_view> operator()(std::uint64_t offset, std::size_t length) {
        const std::string_view piece = offset < bytes_.size() ? bytes_.substr(offset, length) : std::string_view();
        blocks_.push_back(std::make_unique<char[]>(piece.size()));
        std::copy(piece.begin(), piece.end(), blocks_.back().get());
        return std::string_view(blocks_.back().get(), piece.size());
    }

  private:
    std::string_view bytes_;
    std::vector<std::unique_ptr<char[]>> blocks_;
};

std::optional<PictureHeader> readExactly(std::string_view bytes) {
    ExactReader exact(bytes);
    return PictureHeader::read(std::ref(exact), bytes.size());
}

TEST(PictureHeaderTest, NoFieldIsReadPastTheBytesGiven) {
    const std::string pictures[] = {
        flatJpeg(64, 48, 0xC2),
        lossyWebpHeader(640, 480),
        flatLosslessWebp(64, 48),
        heifHeader(4032, 3024),
        fixture("halves.heic"),
        // A VP8 chunk whose bytes end before its frame header does.
        std::string("RIFFt\0\0\0WEBPVP8 VP9X\0\0\0\x9d\x01\x2a\x01\x01\xf9\x08", 30),
    };
    // Every prefix, each read in a block of its own: AddressSanitizer
    // names any byte read past one.
    for (const std::string& picture : pictures)
        for (std::size_t length = 0; length <= std::min<std::size_t>(picture.size(), 2048); ++length)
            readExactly(std::string_view(picture).substr(0, length));
    EXPECT_EQ(readExactly(pictures[1])->size, (Size{640, 480}));
    EXPECT_EQ(readExactly(pictures[5])->kind, PictureHeader::Kind::unreadable);
}

}  // namespace
}  // namespace pellucor::kit
