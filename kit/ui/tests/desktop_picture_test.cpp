/*
 * Checks how the desktop picture is found, reduced and drawn. The path tests decide which files
 * may be read at all, the thumbnail tests run real image files through that decision, and the
 * drawing tests pass in images and a lookup function to see which one is chosen and where it
 * lands. The last test puts the drawing behind a whole screen picture and samples its pixels.
 * Files live in a temporary tree with a home folder of its own, which is handed to each call that
 * needs one.
 */
#include "kit/ui/desktop_picture.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "kit/almanac/pellucor_dawn.h"
#include "kit_test_support.h"
#include "platform/desktop/desktop.h"
#include "platform/render/screen_picture.h"

namespace pellucor {
namespace {

using namespace platform::ui;
using namespace testing;
namespace fs = std::filesystem;

// Builds the folder tree afresh for each test and removes it afterwards. The process id in its
// name keeps test programs that run at the same time apart.
class DesktopPictureTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("kit-desktop-picture-" + std::to_string(::getpid()));
        // A run that was cut short may have left a tree under the same process id.
        fs::remove_all(root);
        home = root / "home" / "me";
        fs::create_directories(home / "Pictures");
        // Shares its first letters with `Pictures`, to catch a comparison of paths by plain text
        // prefix.
        fs::create_directories(home / "Pictures2");
        fs::create_directories(home / "Library" / "Mobile Documents");
        fs::create_directories(root / "system");
    }
    void TearDown() override { fs::remove_all(root); }

    // Writes a picture of one plain colour; only its size and its being a valid image matter here.
    // The folder must exist already.
    static void writePng(const fs::path& path, int w, int h) {
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        cairo_t* cr = cairo_create(s);
        cairo_set_source_rgb(cr, 0.9, 0.5, 0.1);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_write_to_png(s, path.c_str());
        cairo_surface_destroy(s);
    }

    fs::path root, home;
};

TEST_F(DesktopPictureTest, PrivateFoldersAreComparedAWholeFolderAtATime) {
    fs::create_symlink(home / "Pictures", root / "system" / "link");
    struct Case {
        fs::path picture;
        bool isProtected;
    };
    // Apart from the link and the folders nothing here exists on disk, so the answer must come
    // from the path alone. `Library` is open and only `Mobile Documents` inside it is guarded. The
    // cases with `..` and with the link show that the path is resolved before it is compared.
    for (const Case& c :
         {Case{home / "Pictures" / "a.png", true}, Case{home / "Pictures2" / "a.png", false},
          Case{home / "Picturesque.png", false}, Case{home / "Desktop" / "b.png", true},
          Case{home / "Library" / "Mobile Documents" / "x" / "c.png", true}, Case{home / "Library" / "d.png", false},
          Case{home / "Pictures2" / ".." / "Pictures" / "e.png", true}, Case{root / "system" / "link" / "f.png", true},
          Case{root / "system" / "g.png", false}}) {
        EXPECT_EQ(DesktopPicture::isProtected(c.picture, home), c.isProtected) << c.picture;
    }
    // The home folder reached through a link guards the same folders.
    fs::create_symlink(home, root / "homelink");
    // Here the link is in the home folder and not in the picture's path, so both sides need
    // resolving.
    EXPECT_TRUE(DesktopPicture::isProtected(home / "Documents" / "h.png", root / "homelink"));
}

TEST_F(DesktopPictureTest, OnlyFileURLsNameAPath) {
    EXPECT_EQ(DesktopPicture::filePath("file:///System/Dawn%20Hills.png"), fs::path("/System/Dawn Hills.png"));
    EXPECT_EQ(DesktopPicture::filePath("file://localhost/a.png"), fs::path("/a.png"));
    // Refused in turn: another scheme, another host, an escaped zero byte, an escape cut short,
    // and no URL at all.
    for (const char* url : {"https://example.com/a.png", "file://server/a.png", "file:///a%00.png", "file:///a%2", ""})
        EXPECT_FALSE(DesktopPicture::filePath(url)) << url;
}

TEST_F(DesktopPictureTest, ThumbnailsAreSmallAndNeverOfPrivatePictures) {
    writePng(root / "system" / "wide.png", 3200, 1000);
    // A valid image, so that its refusal below can only come from the folder it is in.
    writePng(home / "Pictures" / "mine.png", 40, 40);
    std::ofstream(root / "system" / "broken.png") << "not an image";
    auto url = [](const fs::path& p) { return "file://" + p.string(); };
    auto thumb = DesktopPicture::makeThumbnail(url(root / "system" / "wide.png"), home);
    ASSERT_TRUE(thumb);
    // 3200 × 1000 is halved, which brings the longer side to 1600 and keeps the proportions.
    EXPECT_EQ(thumb->intrinsicSize, (Size{1600, 500}));
    EXPECT_FALSE(DesktopPicture::makeThumbnail(url(home / "Pictures" / "mine.png"), home));
    // A file that cannot be decoded gives no thumbnail, the same result as a missing file or no
    // URL.
    EXPECT_FALSE(DesktopPicture::makeThumbnail(url(root / "system" / "broken.png"), home));
    EXPECT_FALSE(DesktopPicture::makeThumbnail(url(root / "system" / "missing.png"), home));
    EXPECT_FALSE(DesktopPicture::makeThumbnail(std::nullopt, home));
}

// Updates the host and returns its first image, or null if none is drawn. The element belongs to
// the host's tree, so the host must outlive the pointer.
const Element* imageIn(ViewHost& host) {
    host.update();
    return first(*host.root(), [](const Element& e) { return e.kind == detail::NodeKind::image; });
}

TEST_F(DesktopPictureTest, DawnArtworkCoversTheAreaWithItsUpperPartCut) {
    Image dawn = Image::bitmap({2560, 1664});
    std::optional<Image> none;
    int lookups = 0;
    // Counts the calls. The written return type makes the lambda hand out a reference to `none`,
    // not a copy.
    auto thumbnail = [&]() -> const std::optional<Image>& { return ++lookups, none; };
    for (Size area : {Size{400, 300}, Size{1000, 100}, Size{300, 0}}) {
        ViewHost host(DesktopPicture::drawing(area, true, thumbnail, dawn), area);
        const Element* image = imageIn(host);
        ASSERT_TRUE(image);
        double aspect = 1664.0 / 2560;
        // The drawn height `p` must fill the width and, with its upper 0.3 cut off, still fill the
        // height. For 400 × 300 that is max(260, 428.57): 128.57 lies above the area and exactly
        // 300 remain. For 1000 × 100 the width decides, with 650.
        double p = std::max(area.width * aspect, area.height / 0.7);
        EXPECT_NEAR(image->frame.height(), p, 1e-9);
        EXPECT_NEAR(image->frame.width(), p / aspect, 1e-9);
        EXPECT_NEAR(image->frame.minY(), -0.3 * p, 1e-9);
        EXPECT_NEAR(image->frame.midX(), area.width / 2, 1e-9);
        // In the first case the picture ends exactly at the area's bottom, so rounding needs the
        // slack.
        EXPECT_GE(image->frame.maxY() + 1e-9, area.height);
    }
    EXPECT_EQ(lookups, 0);  // preferring the dawn never looks the picture up
    // Narrower than a point: taken as one point wide.
    Image sliver = Image::bitmap({0.5, 100});
    ViewHost narrow(DesktopPicture::drawing({50, 50}, true, thumbnail, sliver), Size{50, 50});
    // With the width taken as 1 the proportion is 100, so the height is 50 * 100 = 5000; the other
    // bound is only about 71.
    EXPECT_NEAR(imageIn(narrow)->frame.height(), std::max(50 * 100.0, 50 / 0.7), 1e-9);
}

TEST_F(DesktopPictureTest, ThumbnailThenDawnThenDeepBlue) {
    std::optional<Image> thumb = Image::bitmap({300, 100});
    std::optional<Image> none;
    auto has = [&]() -> const std::optional<Image>& { return thumb; };
    auto lacks = [&]() -> const std::optional<Image>& { return none; };
    Image dawn = Image::bitmap({2560, 1664});
    {
        ViewHost host(DesktopPicture::drawing({200, 200}, false, has, dawn), Size{200, 200});
        const Element* image = imageIn(host);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->data<detail::ImageData>()->image.intrinsicSize, (Size{300, 100}));
        EXPECT_EQ(image->frame.minY(), 0);  // filling from the top
        EXPECT_NEAR(image->frame.height(), 200, 1e-9);
        // Filling 200 × 200 with 300 × 100 takes a scale of 2, so the width runs over to 600.
        EXPECT_NEAR(image->frame.width(), 600, 1e-9);
    }
    {
        // The dawn is not preferred here, yet it steps in when the lookup finds no picture.
        ViewHost host(DesktopPicture::drawing({200, 200}, false, lacks, dawn), Size{200, 200});
        EXPECT_EQ(imageIn(host)->data<detail::ImageData>()->image.intrinsicSize, (Size{2560, 1664}));
    }
    // With neither picture a plain colour fills the area.
    ViewHost host(DesktopPicture::drawing({200, 200}, false, lacks, std::nullopt), Size{200, 200});
    host.update();
    auto color = first(*host.root(), [](const Element& e) { return e.kind == detail::NodeKind::color; });
    ASSERT_TRUE(color);
    EXPECT_EQ(color->data<detail::ColorData>()->color, Color::sRGB(0.16, 0.23, 0.55));
}

TEST_F(DesktopPictureTest, ScreenPicturesStandOnIt) {
    auto& desktop = platform::Desktop::reset();
    desktop.connectDisplay(platform::DisplayConfig(1, "Built-in", Rect(0, 0, 640, 400), Rect(0, 0, 640, 375), true));
    showDesktopPictureOnScreens();
    auto canvas = platform::render::pictureOfScreen();
    // The backdrop is shared by later screen pictures. It is cleared before the first `ASSERT`,
    // since a failing one leaves the test at once.
    platform::render::setDesktopBackdrop(nullptr);
    ASSERT_TRUE(canvas);
    // The pixel checks below only mean something if the artwork itself could be loaded.
    ASSERT_TRUE(PellucorDawn::image());
    // The last hill, near black, at the bottom; the glow of the sky above it.
    auto bottom = canvas->pixelAt({320, 398});
    EXPECT_LT(bottom.r, 60);
    EXPECT_LT(bottom.g, 60);
    auto sky = canvas->pixelAt({450, 150});
    EXPECT_GT(sky.r, 120);
    platform::Desktop::reset();
}

}  // namespace
}  // namespace pellucor
