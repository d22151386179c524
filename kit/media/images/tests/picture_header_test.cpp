#include "kit/media/images/picture_header.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "kit/media/images/tests/hand_made_pictures.h"

namespace pellucor::kit {
namespace {

using namespace testing;

// Hands out each read in a heap block of exactly its length, freed at the
// next read as a file's window is refilled, so a field read past what was
// given, or from a read given before, is a read outside a live block.
class ExactReader {
  public:
    explicit ExactReader(std::string_view bytes) : bytes_(bytes) {}
    std::optional<std::string_view> operator()(std::uint64_t offset, std::size_t length) {
        const std::string_view piece = offset < bytes_.size() ? bytes_.substr(offset, length) : std::string_view();
        block_ = std::make_unique<char[]>(piece.size());
        std::copy(piece.begin(), piece.end(), block_.get());
        return std::string_view(block_.get(), piece.size());
    }

  private:
    std::string_view bytes_;
    std::unique_ptr<char[]> block_;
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
        tiffWithSamplesBeforeItsDirectory(300, 200),
    };
    // Every prefix, each read in a block of its own: AddressSanitizer
    // names any byte read past one.
    for (const std::string& picture : pictures)
        for (std::size_t length = 0; length <= std::min<std::size_t>(picture.size(), 2048); ++length)
            readExactly(std::string_view(picture).substr(0, length));
    EXPECT_EQ(readExactly(pictures[1])->size, (Size{640, 480}));
    EXPECT_EQ(readExactly(pictures[5])->kind, PictureHeader::Kind::unreadable);
    // Its directory read whole, though its samples' bits were read from
    // before it: LZW, three samples of 8 bits.
    const auto tiff = readExactly(pictures[6]);
    ASSERT_TRUE(tiff);
    EXPECT_EQ(tiff->kind, PictureHeader::Kind::tiff);
    EXPECT_EQ(tiff->size, (Size{300, 200}));
}

TEST(PictureHeaderTest, EachFormatGivesTheSizeItsDecoderMakes) {
    using Kind = PictureHeader::Kind;
    struct Case {
        const char* name;
        std::string bytes;
        Kind kind;
        Size size;
        // What the decoder makes before cutting it to `size`; a TIFF's strip.
        std::optional<Size> coded = std::nullopt;
        std::int64_t bufferBytes = 0;
    };
    const Case cases[] = {
        // Coded in whole 64-pixel blocks, cut to 64 × 48.
        {"HEIC", fixture("halves.heic"), Kind::heif, {64, 48}, Size{64, 64}},
        {"HEIC of a larger coded picture",
         heifHeader(64, 64, std::pair{16000u, 16000u}),
         Kind::heif,
         {64, 64},
         Size{16000, 16000}},
        {"AVIF", avifHeader(640, 480), Kind::heif, {640, 480}, Size{640, 480}},
        // The decoder takes the headers in the data after the configuration's.
        {"HEIC whose data codes a larger picture",
         withItemData(heifHeader(64, 64), hevcUnit(hevcSequenceParameters(16000, 16000))),
         Kind::heif,
         {64, 64},
         Size{16000, 16000}},
        {"AVIF whose data codes a larger picture",
         withItemData(avifHeader(64, 64), av1SequenceHeader(16000, 16000)),
         Kind::heif,
         {64, 64},
         Size{16000, 16000}},
        {"AVIF grid of a tile sized by its data", avifGrid(640, 640), Kind::heif, {640, 640}, Size{640, 640}},
        {"AVIF grid of a larger tile", avifGrid(640, 16000), Kind::heif, {640, 640}, Size{16000, 16000}},
        {"PNG", pngHeader(300, 200), Kind::png, {300, 200}},
        {"GIF", flatGif(300, 200), Kind::gif, {300, 200}},
        {"BMP", bmpHeader(300, 200), Kind::bmp, {300, 200}},
        {"BMP top row first", bmpHeader(300, std::uint32_t(-200)), Kind::bmp, {300, 200}},
        {"TIFF of one strip", tiffHeader(300, 200, 8), Kind::tiff, {300, 200}, std::nullopt, 300 * 200},
        // Stored as they are, its pixels would need 60,000 bytes.
        {"TIFF cut short", tiffHeader(300, 200), Kind::unreadable, {}},
        {"TGA", tgaHeader(300, 200, 10), Kind::tga, {300, 200}},
        {"TGA of its pixels", flatTga(300, 200), Kind::tga, {300, 200}},
        {"PNM", pnmHeader(300, 200), Kind::pnm, {300, 200}},
        {"PNM of 16-bit samples", "P5 300 200 65535\n", Kind::pnm, {300, 200}},
        {"PNM of deeper samples", "P5 300 200 65536\n", Kind::unreadable, {}},
        {"BMP of no width", bmpHeader(0, 200), Kind::unreadable, {}},
        // Its loader would hold an information header of 4 GB.
        {"BMP of an unknown header", bmpHeader(300, 200).replace(14, 4, "\x17\x01\x04\xf9"), Kind::unreadable, {}},
        {"BMP whose pixels lie past its end",
         bmpHeader(300, 200).replace(10, 4, std::string("\0\0\0\x01", 4)),
         Kind::unreadable,
         {}},
    };
    for (const auto& [name, bytes, kind, size, coded, bufferBytes] : cases) {
        const auto header = readExactly(bytes);
        ASSERT_TRUE(header) << name;
        EXPECT_EQ(header->kind, kind) << name;
        if (kind == Kind::unreadable) continue;
        EXPECT_EQ(header->size, size) << name;
        EXPECT_EQ(header->codedSize, coded) << name;
        EXPECT_EQ(header->bufferBytes, bufferBytes) << name;
    }
    // No header read here: no loader is handed it.
    // A TGA has no signature: one cut short is not taken for one.
    for (const std::string& unknown : {icnsOfPng(pngHeader(16000, 16000)), std::string("/* XPM */"), std::string(),
                                       flatTga(300, 200).substr(0, 1000)})
        EXPECT_EQ(readExactly(unknown), std::nullopt);
}

}  // namespace
}  // namespace pellucor::kit
