/*
 * Checks that PNG files are decoded directly into a smaller premultiplied Cairo surface, and that
 * input which is too large, damaged or not a regular file is refused. The fixture writes a
 * two-coloured PNG with libpng into a temporary folder, the test reads it back with a requested
 * size, and single pixels are compared with exact values. Each test has its own folder, removed
 * with its contents afterwards.
 */
#include "platform/render/scaled_png_reader.h"

#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/render/image_source.h"

namespace pellucor::platform::render {
namespace {

// The left half opaque red, the right half blue at half alpha.
struct Picture {
    int width = 400, height = 200;
    int colorType = PNG_COLOR_TYPE_RGB_ALPHA;
    // Must be 8 or 16: the writer divides this by 8 to get bytes per sample, so a smaller depth
    // would give empty rows.
    int bitDepth = 8;
    bool interlaced = false;
};

class ScaledPngReaderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so the template has to be a writable string,
        // not a literal.
        std::string pattern = (std::filesystem::temp_directory_path() / "scaled-png-XXXXXX").string();
        folder = mkdtemp(pattern.data());
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::string write(const Picture& picture, const std::string& name = "picture.png") {
        const std::string path = folder + "/" + name;
        std::FILE* file = std::fopen(path.c_str(), "wb");
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        png_init_io(png, file);
        png_set_IHDR(png, info, picture.width, picture.height, picture.bitDepth, picture.colorType,
                     picture.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        const bool alpha = picture.colorType & PNG_COLOR_MASK_ALPHA, colour = picture.colorType & PNG_COLOR_MASK_COLOR;
        // The colour type is a set of flags: grey has 1 channel, grey with alpha 2, RGB 3 and RGB
        // with alpha 4.
        const int channels = (colour ? 3 : 1) + (alpha ? 1 : 0), bytes = picture.bitDepth / 8;
        std::vector<std::vector<unsigned char>> rows(static_cast<std::size_t>(picture.height));
        std::vector<png_bytep> pointers;
        for (auto& row : rows) {
            for (int x = 0; x < picture.width; ++x) {
                // Integer division gives an odd width the smaller left half: at width 3 only
                // column 0 is red.
                const bool left = x < picture.width / 2;
                const unsigned char red = left ? 255 : 0;
                const unsigned char rgb[3] = {red, 0, static_cast<unsigned char>(255 - red)};
                for (int c = 0; c < (colour ? 3 : 1); ++c)
                    row.insert(row.end(), bytes, colour ? rgb[c] : (left ? 255 : 0));
                // Repeating the byte also gives a correct 16-bit sample whatever the byte order:
                // 128 becomes 0x8080, the same fraction of full scale.
                if (alpha) row.insert(row.end(), bytes, left ? 255 : 128);
            }
            EXPECT_EQ(row.size(), std::size_t(picture.width * channels * bytes));
            // The pointer stays valid because the row is complete and the outer vector was sized
            // beforehand.
            pointers.push_back(row.data());
        }
        // Takes all rows at once because Adam7 goes over the image in several passes; libpng runs
        // them here.
        png_write_image(png, pointers.data());
        png_write_end(png, nullptr);
        png_destroy_write_struct(&png, &info);
        // Closing flushes the buffered data, so the file is complete before a test opens the
        // returned path.
        std::fclose(file);
        return path;
    }
    static std::uint32_t pixel(cairo_surface_t* surface, int x, int y) {
        const unsigned char* data = cairo_image_surface_get_data(surface);
        // The stride counts bytes, so the row offset is applied before the cast; x then counts
        // whole 32-bit pixels.
        return reinterpret_cast<const std::uint32_t*>(data + y * cairo_image_surface_get_stride(surface))[x];
    }
    // Ignores the source size it is handed and always asks for the same target.
    static ScaledPngReader::TargetSize size(double width, double height) {
        return [=](Size) { return Size{width, height}; };
    }

    std::string folder;
};

TEST_F(ScaledPngReaderTest, EveryKindOfPngReadsStraightIntoTheTargetSize) {
    // Fields a case leaves out keep the Picture defaults. Blue 255 at alpha 128 premultiplies to
    // 128, hence 0x80000080.
    struct Case {
        Picture picture;
        std::uint32_t left, right;  // premultiplied ARGB
    } cases[] = {
        {{}, 0xffff0000, 0x80000080},
        {{.colorType = PNG_COLOR_TYPE_RGB}, 0xffff0000, 0xff0000ff},
        {{.colorType = PNG_COLOR_TYPE_RGB_ALPHA, .bitDepth = 16}, 0xffff0000, 0x80000080},
        {{.colorType = PNG_COLOR_TYPE_GRAY}, 0xffffffff, 0xff000000},
        {{.colorType = PNG_COLOR_TYPE_GRAY_ALPHA}, 0xffffffff, 0x80000000},
        {{.interlaced = true}, 0xffff0000, 0x80000080},
    };
    for (const auto& c : cases) {
        const std::string path = write(c.picture);
        auto read = ScaledPngReader::read(path, size(100, 50));
        ASSERT_TRUE(read) << c.picture.colorType;
        EXPECT_EQ(cairo_image_surface_get_width(read.get()), 100);
        EXPECT_EQ(cairo_image_surface_get_height(read.get()), 50);
        // Columns 10 and 90 lie far from the colour edge at 50, so averaging cannot mix the
        // halves.
        EXPECT_EQ(pixel(read.get(), 10, 25), c.left) << c.picture.colorType << " " << c.picture.interlaced;
        EXPECT_EQ(pixel(read.get(), 90, 25), c.right) << c.picture.colorType << " " << c.picture.interlaced;
    }
}

TEST_F(ScaledPngReaderTest, AColumnStraddlingTheEdgeAveragesAndNothingScalesUp) {
    const std::string path = write({.width = 3, .height = 2});
    // Two source columns fold into the first target pixel, one into the second.
    auto read = ScaledPngReader::read(path, size(2, 1));
    ASSERT_TRUE(read);
    // One opaque red and one half-clear blue column average to alpha (255 + 128) / 2, rounded to
    // 0xc0, red 0x80 and blue 0x40.
    EXPECT_EQ(pixel(read.get(), 0, 0), 0xc0800040u);
    EXPECT_EQ(pixel(read.get(), 1, 0), 0x80000080u);
    auto same = ScaledPngReader::read(path, size(30, 20));
    ASSERT_TRUE(same);
    EXPECT_EQ(cairo_image_surface_get_width(same.get()), 3);
    EXPECT_EQ(cairo_image_surface_get_height(same.get()), 2);
}

TEST_F(ScaledPngReaderTest, APictureOverTheBoundOrNotAPngIsRefused) {
    const std::string path = write({.width = 300, .height = 300});
    // The picture has 90000 pixels: a bound of 89999 refuses it, and a bound equal to its size
    // still accepts it.
    EXPECT_FALSE(ScaledPngReader::read(path, size(30, 30), 300 * 300 - 1));
    EXPECT_TRUE(ScaledPngReader::read(path, size(30, 30), 300 * 300));
    // The header alone tells a listing the same.
    EXPECT_FALSE(ScaledPngReader::fits(path, 300 * 300 - 1));
    EXPECT_TRUE(ScaledPngReader::fits(path, 300 * 300));
    // The bound holds for the default too: the header alone is read.
    EXPECT_LT(ScaledPngReader::defaultMaximumPixels, 20000.0 * 20000);

    const std::string text = folder + "/text.png";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // read.
    std::ofstream(text) << "not a picture";
    EXPECT_FALSE(ScaledPngReader::read(text, size(30, 30)));
    EXPECT_FALSE(ScaledPngReader::fits(text));
    // Cut short after its header: libpng's error comes back as a refusal.
    const auto whole = std::filesystem::file_size(path);
    // This damages the shared picture, so it has to follow the checks that need it whole.
    std::filesystem::resize_file(path, whole / 2);
    EXPECT_FALSE(ScaledPngReader::read(path, size(30, 30)));
    EXPECT_FALSE(ScaledPngReader::read(folder + "/missing.png", size(30, 30)));
    // A FIFO or a folder where the picture was: refused, never waited on.
    ASSERT_EQ(::mkfifo((folder + "/fifo.png").c_str(), 0600), 0);
    std::filesystem::create_directory(folder + "/folder.png");
    // An ordinary blocking open of a FIFO with no writer would hang the test here.
    EXPECT_FALSE(ScaledPngReader::read(folder + "/fifo.png", size(30, 30)));
    EXPECT_FALSE(ScaledPngReader::read(folder + "/folder.png", size(30, 30)));
}

TEST_F(ScaledPngReaderTest, AThumbnailKeepsTheRatioWithinItsLongerSide) {
    auto thumbnail = thumbnailOfImageFile(write({.width = 4000, .height = 1000}), 1600);
    ASSERT_TRUE(thumbnail);
    // The longer side shrinks from 4000 to 1600, a factor of 0.4, which takes the height from 1000
    // to 400.
    EXPECT_EQ(thumbnail->intrinsicSize, (Size{1600, 400}));
}

}  // namespace
}  // namespace pellucor::platform::render
