#include "kit/media/images/pixbuf_image_reader.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "kit/media/images/tests/hand_made_pictures.h"
#include "platform/foundation/logger.h"
#include "platform/foundation/tests/temporary_folder.h"

namespace pellucor::kit {
namespace {

using namespace testing;

// A 64 × 48 picture, red on its left half and blue on its right, saved
// through the loaders' own writer in `format`.
std::string halvesPicture(const char* format) {
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, false, 8, 64, 48);
    guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            guchar* p = pixels + y * stride + x * 3;
            p[0] = x < 32 ? 255 : 0;
            p[1] = 0;
            p[2] = x < 32 ? 0 : 255;
        }
    gchar* buffer = nullptr;
    gsize size = 0;
    std::string bytes;
    if (gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, format, nullptr, nullptr)) bytes.assign(buffer, size);
    g_free(buffer);
    g_object_unref(pixbuf);
    return bytes;
}

// The JPEG with an EXIF block saying "turn 90° clockwise to show" (orientation 6).
std::string turnedJpeg() {
    std::string jpeg = halvesPicture("jpeg");
    const std::string exif(
        "\xff\xe1\x00\x22"
        "Exif\0\0"
        "MM\x00\x2a\x00\x00\x00\x08"
        "\x00\x01"
        "\x01\x12\x00\x03\x00\x00\x00\x01\x00\x06\x00\x00"
        "\x00\x00\x00\x00",
        36);
    return jpeg.insert(2, exif);
}

// `bytes` of APP1 segments, put before everything else of `jpeg`.
std::string withApplicationSegments(std::string jpeg, std::size_t bytes) {
    std::string segments;
    for (std::size_t left = bytes; left > 0;) {
        const std::size_t piece = std::min<std::size_t>(left, 65533);
        segments += "\xff\xe1" + bigEndian(std::uint32_t(piece + 2), 2) + std::string(piece, 'x');
        left -= piece;
    }
    return jpeg.insert(2, segments);
}

std::array<unsigned char, 4> pixel(const platform::ui::Image& image, int x, int y) {
    const auto* p = &(*image.pixels)[(std::size_t(y) * std::size_t(image.intrinsicSize.width) + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

TEST(PixbufImageReaderTest, EachRasterFormatDecodes) {
    for (const char* format : {"png", "jpeg", "webp", "tiff", "bmp"}) {
        const std::string bytes = halvesPicture(format);
        if (bytes.empty()) {
            ADD_FAILURE() << "no writer for " << format;
            continue;
        }
        auto image = PixbufImageReader::decode(bytes, {});
        ASSERT_TRUE(image) << format;
        EXPECT_EQ(image->intrinsicSize, (Size{64, 48})) << format;
        EXPECT_GT(pixel(*image, 8, 8)[0], 200) << format;
        EXPECT_GT(pixel(*image, 56, 8)[2], 200) << format;
    }
    // No writer for HEIC here: a fixture made once with libheif's encoder.
    const std::string heicBytes = fixture("halves.heic");
    auto decoded = PixbufImageReader::decode(heicBytes, {});
    ASSERT_TRUE(decoded) << "HEIC (heif-gdk-pixbuf)";
    EXPECT_EQ(decoded->intrinsicSize, (Size{64, 48}));
    EXPECT_GT(pixel(*decoded, 8, 8)[0], 200);
    EXPECT_GT(pixel(*decoded, 56, 8)[2], 200);
    EXPECT_EQ(PixbufImageReader::decode("not a picture", {}), std::nullopt);
    EXPECT_EQ(PixbufImageReader::decode("", {}), std::nullopt);
    // A drawing is no raster picture.
    EXPECT_EQ(PixbufImageReader::decode(R"(<svg xmlns="http://www.w3.org/2000/svg" width="9" height="9"/>)", {}),
              std::nullopt);
}

TEST(PixbufImageReaderTest, TheStoredOrientationIsAppliedAndTheScaleChosenAtLoad) {
    auto turned = PixbufImageReader::decode(turnedJpeg(), {});
    ASSERT_TRUE(turned);
    EXPECT_EQ(turned->intrinsicSize, (Size{48, 64}));
    // The left half, red, is now on top.
    EXPECT_GT(pixel(*turned, 24, 8)[0], 200);
    EXPECT_GT(pixel(*turned, 24, 56)[2], 200);

    PixbufImageReader::Limits half;
    half.scaled = [](Size size) { return Size{size.width / 2, size.height / 2}; };
    auto scaled = PixbufImageReader::decode(halvesPicture("png"), half);
    ASSERT_TRUE(scaled);
    EXPECT_EQ(scaled->intrinsicSize, (Size{32, 24}));
    // Never larger than the picture.
    half.scaled = [](Size size) { return Size{size.width * 4, size.height * 4}; };
    EXPECT_EQ(PixbufImageReader::decode(halvesPicture("png"), half)->intrinsicSize, (Size{64, 48}));
}

TEST(PixbufImageReaderTest, APictureOfTooManyPixelsIsRefusedByItsHeader) {
    PixbufImageReader::Limits limits;
    limits.maxPixels = 64 * 48;
    EXPECT_TRUE(PixbufImageReader::decode(halvesPicture("png"), limits));
    limits.maxPixels = 64 * 48 - 1;
    EXPECT_EQ(PixbufImageReader::decode(halvesPicture("png"), limits), std::nullopt);
    // 20,000 × 20,000 would be a 1.6 GB surface: refused before any of it.
    limits.maxPixels = 4'000'000;
    EXPECT_EQ(PixbufImageReader::decode(pngHeader(20000, 20000), limits), std::nullopt);

    platform::testing::TemporaryFolder folder;
    const std::string huge = folder / "huge.png";
    std::ofstream(huge, std::ios::binary) << pngHeader(20000, 15000);
    EXPECT_EQ(PixbufImageReader::pixelSize(huge), (Size{20000, 15000}));
}

TEST(PixbufImageReaderTest, TheBoundHoldsForWhatTheLoaderHolds) {
    // The JPEG loader decodes at an eighth of the size: 8 × 6 held.
    PixbufImageReader::Limits limits;
    limits.maxPixels = 8 * 6;
    auto coarse = PixbufImageReader::decode(halvesPicture("jpeg"), limits);
    ASSERT_TRUE(coarse);
    EXPECT_EQ(coarse->intrinsicSize, (Size{8, 6}));
    limits.maxPixels = 16 * 12;
    limits.scaled = [](Size) { return Size{10, 8}; };
    EXPECT_EQ(PixbufImageReader::decode(halvesPicture("jpeg"), limits)->intrinsicSize, (Size{10, 8}));
    limits.maxPixels = 8 * 6 - 1;
    EXPECT_EQ(PixbufImageReader::decode(halvesPicture("jpeg"), limits), std::nullopt);
    // Every other loader holds the whole picture, within its own bound.
    limits.maxPixels = 64 * 48 - 1;
    EXPECT_EQ(PixbufImageReader::decode(halvesPicture("png"), limits), std::nullopt);
    const PixbufImageReader::Limits scaledOnly{.maxPixels = 64 * 48, .maxScaledPixels = 8 * 6};
    EXPECT_EQ(PixbufImageReader::decode(halvesPicture("png"), scaledOnly)->intrinsicSize, (Size{64, 48}));
    EXPECT_EQ(PixbufImageReader::decode(halvesPicture("jpeg"), scaledOnly)->intrinsicSize, (Size{8, 6}));

    platform::testing::TemporaryFolder folder;
    const std::string photo = folder / "photo.jpg";
    std::ofstream(photo, std::ios::binary) << halvesPicture("jpeg");
    EXPECT_TRUE(PixbufImageReader::fits(photo, {.maxPixels = 8 * 6}));
    EXPECT_FALSE(PixbufImageReader::fits(photo, {.maxPixels = 8 * 6 - 1}));
}

TEST(PixbufImageReaderTest, ContainersGiveTheSizeWhereTheLoaderLearnsItLate) {
    platform::testing::TemporaryFolder folder;
    const auto write = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(folder / name, std::ios::binary) << bytes;
        return folder / name;
    };
    // The HEIF loader gives the size only after the whole file; the
    // container gives it at once, however far its pixels lie.
    const std::string header = write("header.heic", heifHeader(2000, 1000));
    EXPECT_EQ(PixbufImageReader::pixelSize(header), (Size{2000, 1000}));
    EXPECT_TRUE(PixbufImageReader::fits(header, {}));
    EXPECT_FALSE(PixbufImageReader::fits(header, {.maxPixels = 2000 * 1000 - 1}));
    const std::string padded = write("padded.heic", fixture("halves.heic") + box("free", std::string(5 << 20, '\0')));
    EXPECT_EQ(PixbufImageReader::pixelSize(padded), (Size{64, 48}));
    EXPECT_EQ(PixbufImageReader::decodeFile(padded, {})->intrinsicSize, (Size{64, 48}));
    // A JPEG's frame header after megabytes of application segments.
    const std::string jpeg = write("segments.jpg", withApplicationSegments(halvesPicture("jpeg"), 5 << 20));
    EXPECT_EQ(PixbufImageReader::pixelSize(jpeg), (Size{64, 48}));
    EXPECT_TRUE(PixbufImageReader::fits(jpeg, {}));
    EXPECT_EQ(PixbufImageReader::decodeFile(jpeg, {})->intrinsicSize, (Size{64, 48}));
    // Fill bytes before a marker, and stray bytes the loader passes over.
    for (const char* skipped : {"\xff\xff\xff", "abc"}) {
        const std::string passed = write("skipped.jpg", halvesPicture("jpeg").insert(2, skipped));
        EXPECT_EQ(PixbufImageReader::pixelSize(passed), (Size{64, 48})) << skipped;
        EXPECT_TRUE(PixbufImageReader::decodeFile(passed, {})) << skipped;
    }
    // A container that shows no picture is no photo, and no loader is asked.
    // A HEIF cut short keeps its header but not its picture.
    // Nor is one its loader refuses: samples of 12 bits, a canvas its
    // picture does not fill.
    const std::string heic = fixture("halves.heic");
    std::string deep = flatJpeg(64, 48, 0xC1);
    deep[deep.find("\xff\xc1") + 4] = 12;
    for (const std::string& damaged :
         {heifHeader(0, 3024), heifHeader(4032, 3024).substr(0, 60), heic.substr(0, heic.size() - 100),
          std::string("\xff\xd8\xff\xd9", 4), std::string("RIFF\x10\0\0\0WEBPVP8X", 16), deep,
          extendedWebp(16, 16, flatLosslessWebp(16382, 16382)), extendedWebp(64, 48, flatLosslessWebp(64, 32))})
        EXPECT_FALSE(PixbufImageReader::fits(write("damaged", damaged), {})) << damaged.size();
    deep[deep.find("\xff\xc1") + 4] = 8;
    EXPECT_TRUE(PixbufImageReader::decodeFile(write("deep.jpg", deep), {}));
    EXPECT_TRUE(
        PixbufImageReader::decodeFile(write("canvas.webp", extendedWebp(64, 48, flatLosslessWebp(64, 48))), {}));
}

TEST(PixbufImageReaderTest, EachLoaderIsBoundedByWhatItHolds) {
    platform::testing::TemporaryFolder folder;
    struct Case {
        const char* name;
        std::string bytes;
        PixbufImageReader::Limits limits;
        bool fits;
    };
    const Case cases[] = {
        // At an eighth of 64 × 48, 8 × 6 pixels; a progressive JPEG keeps its
        // 72 blocks of coefficients (9,216 bytes) whatever the scale, as does
        // one whose first scan leaves components for later ones.
        {"baseline", flatJpeg(64, 48, 0xC0), {.maxPixels = 8 * 6}, true},
        {"progressive", flatJpeg(64, 48, 0xC2), {.maxPixels = 8 * 6}, false},
        {"progressive", flatJpeg(64, 48, 0xC2), {.maxPixels = 9216 / 4}, true},
        {"by components", flatJpeg(64, 48, 0xC0, 1), {.maxPixels = 8 * 6}, false},
        // Headers of a few hundred bytes that claim gigabytes of coefficients.
        {"progressive 16000", flatJpeg(16000, 16000, 0xC2), {}, false},
        {"progressive 23000", flatJpeg(23000, 23000, 0xC2), {}, false},
        // The lossy WebP loader decodes at the size asked for; the lossless
        // one holds the whole picture, and a few bytes may not make it hold much.
        {"lossy 16383 × 7000", lossyWebpHeader(16383, 7000), {}, true},
        {"lossless 64 × 48", flatLosslessWebp(64, 48), {.maxPixels = 64 * 48}, true},
        {"lossless 64 × 48", flatLosslessWebp(64, 48), {.maxPixels = 64 * 48 - 1}, false},
        {"lossless 16382", flatLosslessWebp(16382, 16382), {}, false},
        {"lossless 4000", flatLosslessWebp(4000, 4000), {}, false},
        {"lossless 4000", flatLosslessWebp(4000, 4000), {.heldBytesPerFileByte = 4'000'000}, true},
        {"HEIF 4032 × 3024", heifHeader(4032, 3024), {}, false},
        // What its decoder makes, not what its `ispe` claims.
        {"HEIF 64 × 64", heifHeader(64, 64), {}, true},
        {"HEIF 64 × 64 of 16000²", heifHeader(64, 64, std::pair{16000u, 16000u}), {}, false},
        {"HEIF 64 × 64 of 16000²", heifHeader(64, 64, std::pair{16000u, 16000u}), {.maxPixels = 64 * 64}, false},
        {"AVIF 16000²", avifHeader(16000, 16000), {}, false},
        {"AVIF 64 × 48", avifHeader(64, 48), {}, true},
        // The TIFF loader holds one decoded tile besides the picture.
        {"TIFF 16 × 16 in tiles of 64²", tiledTiffHeader(16, 16, 64), {}, true},
        {"TIFF 16 × 16 in tiles of 8192²", tiledTiffHeader(16, 16, 8192), {}, false},
    };
    for (const auto& [name, bytes, limits, fits] : cases) {
        std::ofstream(folder / "picture", std::ios::binary | std::ios::trunc) << bytes;
        EXPECT_EQ(PixbufImageReader::fits(folder / "picture", limits), fits) << name;
    }
    // What is listed decodes.
    for (const std::string& flat : {flatJpeg(64, 48, 0xC2), flatLosslessWebp(64, 48)}) {
        const auto image = PixbufImageReader::decode(flat, {});
        ASSERT_TRUE(image);
        EXPECT_EQ(image->intrinsicSize, (Size{64, 48}));
    }
    EXPECT_EQ(PixbufImageReader::decode(flatLosslessWebp(16382, 16382), {}), std::nullopt);
}

TEST(PixbufImageReaderTest, TheLoadersWarningsGoToTheLog) {
    // Its coded picture blanked: the HEIF loader warns that its decoder failed.
    std::string blank = fixture("halves.heic");
    const auto pixels = blank.find("mdat") + 4;
    blank.replace(pixels, std::string::npos, blank.size() - pixels, '\0');
    platform::LogStore::shared().clear();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(PixbufImageReader::decode(blank, {}), std::nullopt);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(platform::LogStore::shared().entries("app.ostermere.kit", "images").empty());
}

TEST(PixbufImageReaderTest, FilesAreReadOnlyWhenRegular) {
    platform::testing::TemporaryFolder folder;
    const std::string photo = folder / "photo.jpg";
    std::ofstream(photo, std::ios::binary) << turnedJpeg();
    EXPECT_EQ(PixbufImageReader::pixelSize(photo), (Size{64, 48}));
    EXPECT_EQ(PixbufImageReader::decodeFile(photo, {})->intrinsicSize, (Size{48, 64}));
    const std::string fifo = folder / "fifo.jpg";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(PixbufImageReader::pixelSize(fifo), std::nullopt);
    EXPECT_EQ(PixbufImageReader::decodeFile(fifo, {}), std::nullopt);
    EXPECT_EQ(PixbufImageReader::decodeFile(folder.path(), {}), std::nullopt);
    EXPECT_EQ(PixbufImageReader::decodeFile(folder / "missing.png", {}), std::nullopt);
}

}  // namespace
}  // namespace pellucor::kit
