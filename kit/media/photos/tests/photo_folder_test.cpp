/*
 * Checks which names and files count as photos, how a folder is listed, how large a thumbnail
 * comes out and whether bookmarks balance their access. The tests work on real files in a
 * `PhotoTestFolder`, some drawn by a writer, some made of hand-built bytes, some plain junk.
 * Several cases pair a file that must be refused with one that must pass, so that refusing
 * everything would fail as well.
 */
#include "kit/media/photos/photo_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include "kit/media/images/pixbuf_image_reader.h"
#include "kit/media/images/tests/hand_made_pictures.h"
#include "photo_test_folder.h"
#include "platform/foundation/security_scope.h"

namespace pellucor::kit {
namespace {

TEST(PhotoFolderTest, NamesThatArePhotos) {
    for (const char* name : {"photo.jpg", "scan.png", "IMG.HEIC"})
        EXPECT_TRUE(PhotoFolder::isPhoto(name)) << name;
    // The hidden name is refused in spite of its extension, and "photo." has a dot but no
    // extension after it.
    for (const char* name :
         {".DS_Store", ".hidden.jpg", "README", "notes.txt", "photo.", "art.imagebundle", "x.zzz", "drawing.svg"})
        EXPECT_FALSE(PhotoFolder::isPhoto(name)) << name;
    // Whatever the installed loaders read, AVIF among them here.
    ASSERT_TRUE(PixbufImageReader::extensions().contains("avif"));
    for (const auto& extension : PixbufImageReader::extensions())
        EXPECT_TRUE(PhotoFolder::isPhoto("photo." + extension)) << extension;
}

// Ties three things together: the formats that names are accepted for, the headers that can be
// sized, and the pictures that really decode. A format present in one and absent from another
// fails the test.
TEST(PhotoFolderTest, EveryFormatListedIsSizedByItsOwnHeader) {
    using namespace testing;
    PhotoTestFolder photos;
    const std::filesystem::path folder = photos.path();
    // A header claiming the largest picture is refused before any loader is
    // handed it, listed or shown.
    std::set<std::string> claimed;
    for (const auto& [extension, largest] : largestHeaders()) {
        claimed.insert(extension);
        // The files are tiny, so it is the size claimed in the header that gets them refused, not
        // their own length.
        ASSERT_LT(largest.size(), 1024u) << extension;
        const std::string claims = folder / ("claims." + extension);
        std::ofstream(claims, std::ios::binary) << largest;
        EXPECT_FALSE(PhotoFolder::canShow(claims)) << extension;
        EXPECT_EQ(PhotoFolder::thumbnail(claims, 512), std::nullopt) << extension;
    }
    // A small picture of each format is listed and shows: made by hand, or
    // by the loaders' own writer; none where there is no writer here.
    struct Format {
        std::set<std::string> extensions;
        std::string small;
        // With a writer the picture is drawn and saved; without one the bytes of `small` are
        // written. A format with neither, as AVIF here, has just its header checked.
        const char* writer = nullptr;
    };
    const Format formats[] = {
        {{"jpg", "jpeg", "jpe"}, flatJpeg(64, 48, 0xC0)},
        {{"png"}, "", "png"},
        {{"webp"}, flatLosslessWebp(64, 48)},
        {{"heic", "heif"}, fixture("halves.heic")},
        {{"avif"}, ""},
        {{"gif"}, flatGif(64, 48)},
        {{"bmp"}, "", "bmp"},
        {{"tiff", "tif"}, "", "tiff"},
        {{"tga", "targa"}, flatTga(64, 48)},
        {{"ppm", "pnm", "pbm", "pgm"}, flatPnm(64, 48)},
    };
    std::set<std::string> covered;
    for (const auto& [extensions, small, writer] : formats) {
        const std::string& name = *extensions.begin();
        // One spelling of the extension among the large headers is enough, since the others name
        // the same format.
        EXPECT_TRUE(std::any_of(extensions.begin(), extensions.end(), [&](const std::string& extension) {
            return claimed.contains(extension);
        })) << name;
        covered.insert(extensions.begin(), extensions.end());
        const std::string shows = folder / ("shows." + name);
        if (writer) photos.saved("shows." + name, writer, 64, 48);
        if (!writer && small.empty()) continue;
        if (!writer) std::ofstream(shows, std::ios::binary) << small;
        EXPECT_TRUE(PhotoFolder::canShow(shows)) << name;
        const auto shown = PhotoFolder::thumbnail(shows, 512);
        // Asked for 512 on the shorter side, a picture of 64 × 48 keeps its own size and is not
        // enlarged.
        EXPECT_TRUE(shown && shown->intrinsicSize == (Size{64, 48})) << name;
    }
    // No format is listed whose header is not read first.
    std::set<std::string> listed = PixbufImageReader::extensions();
    listed.insert("png");
    // Equal in both directions: a loader whose extension is missing from the table fails this, and
    // so does a table entry that no loader reads.
    EXPECT_EQ(listed, covered);
    // An icon container, whose loader decodes the PNG inside before it
    // tells any size (of 16000² from 85 bytes, as well as of this one), is
    // no photo.
    const std::string icon = folder / "icon.icns";
    // The PNG inside is sound and small, so the refusal is due to the container and not to its
    // contents.
    std::ifstream png(photos.saved("icon.png", "png", 64, 48), std::ios::binary);
    std::ofstream(icon, std::ios::binary)
        << icnsOfPng(std::string((std::istreambuf_iterator<char>(png)), std::istreambuf_iterator<char>()));
    EXPECT_FALSE(PhotoFolder::isPhoto("icon.icns"));
    EXPECT_FALSE(PhotoFolder::canShow(icon));
    EXPECT_EQ(PhotoFolder::thumbnail(icon, 512), std::nullopt);
}

TEST(PhotoFolderTest, ListingIsInNameOrderCappedAndFlat) {
    testing::PhotoTestFolder photos;
    // Its own extension is no photo's, so the source of the copies does not appear in the list.
    const std::string picture = photos.png("picture.bin");
    for (int i = 1; i <= 2000; ++i)
        std::filesystem::copy_file(picture, photos.path() + "/img" + std::to_string(i) + ".jpg");
    photos.junk("notes.txt");
    photos.junk(".hidden.png");
    // A folder named like a photo is neither listed nor entered. By name it would come before
    // img1, so it would show up in `list[0]`.
    std::filesystem::create_directories(photos.path() + "/album.jpg");
    photos.junk("album.jpg/inside.jpg");
    const auto list = PhotoFolder::photos(photos.path());
    ASSERT_EQ(list.size(), 500u);
    EXPECT_EQ(std::filesystem::path(list[0]).filename(), "img1.jpg");
    EXPECT_EQ(std::filesystem::path(list[1]).filename(), "img2.jpg");
    // Numbers in names are compared by value; plain character order would put img10 before img2.
    EXPECT_EQ(std::filesystem::path(list[9]).filename(), "img10.jpg");
    EXPECT_EQ(std::filesystem::path(list[499]).filename(), "img500.jpg");
    EXPECT_TRUE(PhotoFolder::photos(photos.path() + "/missing").empty());
    // A file given in place of a folder lists as empty, as a missing folder does.
    EXPECT_TRUE(PhotoFolder::photos(list[0]).empty());
    // The caller's file test is asked only about photo names.
    int asked = 0;
    // The comma counts the question and then answers true.
    PhotoFolder::filter({"/a/b.txt", "/a/c.png"}, [&](const std::string&) { return ++asked, true; });
    EXPECT_EQ(asked, 1);
}

// The 600 junk files all come before z.png in name order. If they counted toward the limit of 500,
// the walk would end before reaching the one real picture.
TEST(PhotoFolderTest, OnlyPicturesALoaderReadsCountTowardTheCap) {
    testing::PhotoTestFolder photos;
    for (int i = 0; i < 600; ++i)
        photos.junk("a" + std::to_string(i) + ".jpg");
    const std::string real = photos.png("z.png");
    EXPECT_EQ(PhotoFolder::photos(photos.path()), std::vector<std::string>{real});
}

TEST(PhotoFolderTest, OnlyPicturesHeldWithinTheBoundAreListed) {
    testing::PhotoTestFolder photos;
    // Even at an eighth of its size this would be 7,500 × 7,500 held.
    photos.claimedJpeg("claims.jpg", 60000, 60000);
    const std::string large = photos.claimedJpeg("large.jpg", 16000, 12500);
    const std::string real = photos.png("z.png");
    EXPECT_EQ(PhotoFolder::photos(photos.path()), (std::vector<std::string>{large, real}));
    // 200 megapixels, held as an eighth: 2,000 × 1,563.
    auto shown = PhotoFolder::thumbnail(large, 600);
    ASSERT_TRUE(shown);
    // The shorter side is the 600 asked for, and the longer one follows from the shape: 600 ×
    // 16000 / 12500 = 768.
    EXPECT_EQ(shown->intrinsicSize, (Size{768, 600}));
}

// The result is the longer side that gives the wanted shorter one, within limits. 4000 × 3000 at
// 600 needs 600 × 4 / 3 = 800. 1000 × 500 at 800 would need 1600 but stops at the picture's own
// 1000. 20000 × 1000 at 600 would need 12000 and stops at 4096, and 100 × 50 at 20 would need 40
// and is raised to 64. An unknown size, or one with a zero side, gives the wanted pixels as a
// whole number.
TEST(PhotoFolderTest, ThumbnailSizes) {
    struct Case {
        std::optional<Size> size;
        double pixels;
        int expected;
    };
    const Case cases[] = {
        {Size{4000, 3000}, 600, 800}, {Size{1000, 500}, 800, 1000}, {Size{20000, 1000}, 600, 4096},
        {Size{100, 50}, 20, 64},      {std::nullopt, 5000, 5000},   {std::nullopt, 800.5, 801},
        {Size{0, 100}, 300, 300},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PhotoFolder::maxPixelSize(c.size, c.pixels), c.expected) << c.pixels;
    // Both kinds of number are accepted, a double and an integer; one side alone gives no size.
    EXPECT_EQ(PhotoFolder::pixelSize({{"PixelWidth", platform::PropertyValue(40.0)},
                                      {"PixelHeight", platform::PropertyValue(std::int64_t(30))}}),
              (Size{40, 30}));
    EXPECT_EQ(PhotoFolder::pixelSize({{"PixelWidth", platform::PropertyValue(40.0)}}), std::nullopt);

    testing::PhotoTestFolder photos;
    auto image = PhotoFolder::thumbnail(photos.png("wide.png", 400, 200), 50);
    ASSERT_TRUE(image);
    // 50 on the shorter side of 400 × 200 makes 100 on the longer.
    EXPECT_EQ(image->intrinsicSize, (Size{100, 50}));
    EXPECT_EQ(PhotoFolder::thumbnail(photos.junk("fake.png"), 50), std::nullopt);
    // A folder's path is no picture and gives none.
    EXPECT_EQ(PhotoFolder::thumbnail(photos.path(), 50), std::nullopt);
}

TEST(PhotoFolderTest, BookmarksResolveWithScopeWhenTheyHaveIt) {
    testing::PhotoTestFolder photos;
    // Later counts are compared with this one, so accesses already open do not matter.
    const int open = platform::SecurityScope::openAccesses();
    auto scoped = PhotoFolder::resolve(*PhotoFolder::bookmark(photos.path()));
    ASSERT_TRUE(scoped);
    EXPECT_TRUE(scoped->scopeStarted);
    EXPECT_EQ(platform::SecurityScope::openAccesses(), open + 1);
    // The access that `resolve` started belongs to the caller, who has to stop it.
    platform::SecurityScope::stopAccessing(scoped->path);
    auto plain = PhotoFolder::resolve(*platform::SecurityScope::bookmark(photos.path(), false));
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->scopeStarted);
    EXPECT_EQ(plain->path, photos.path());
    EXPECT_EQ(PhotoFolder::resolve("garbage"), std::nullopt);
    // The plain bookmark and the unreadable one started no access, so the single stop above brings
    // the count back.
    EXPECT_EQ(platform::SecurityScope::openAccesses(), open);
}

}  // namespace
}  // namespace pellucor::kit
