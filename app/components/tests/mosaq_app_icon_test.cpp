/*
 * Checks application names, icons and installed state against bundles written to a temporary
 * folder and registered with a simulated desktop. Most cases install a bundle under an identifier
 * and then ask for it; one asks first and installs afterwards, to show which answers are
 * remembered. The mark tile is tested separately, first by the resources in a bundle and then by
 * what it draws in a program without one.
 */
#include "app/components/mosaq_app_icon.h"

#include <gtest/gtest.h>

#include "kit/ui/colour_tile.h"
#include "kit/ui/tests/kit_test_support.h"
#include "platform/desktop/application_bundle.h"
#include "platform/desktop/desktop.h"
#include "platform/foundation/tests/temporary_folder.h"

namespace pellucor {
namespace {

using namespace platform::ui;
using namespace testing;
using platform::Desktop;
using platform::PropertyDictionary;
using platform::testing::TemporaryFolder;

// The caches live for the process: each test uses identifiers of its own.
class MosaqAppIconTest : public ::testing::Test {
  protected:
    // Installs go into the current desktop, which tests share, so it is reset at both ends to keep
    // one test's applications out of the next.
    void SetUp() override { Desktop::reset(); }
    void TearDown() override { Desktop::reset(); }

    // The bundle has to be written before it can be installed from the same path.
    void install(const std::string& file, PropertyDictionary info) {
        ASSERT_TRUE(platform::writeApplicationBundle(folder / file, info));
        ASSERT_TRUE(platform::installApplicationBundle(Desktop::current(), folder / file));
    }

    TemporaryFolder folder;
};

// The display name wins over the bundle name, and the file name comes last. A value of another
// type is passed over, as the number 7 is, but an empty string counts as a name and is returned as
// it stands.
TEST_F(MosaqAppIconTest, DisplayNameFromTheBundleThenItsFileName) {
    struct Case {
        std::string file;
        PropertyDictionary info;
        std::string name;
    };
    for (const Case& c : {
             Case{"Both.app", {{"CFBundleDisplayName", "Shown"}, {"CFBundleName", "Named"}}, "Shown"},
             Case{"Named.app", {{"CFBundleName", "Named"}}, "Named"},
             Case{"Empty.app", {{"CFBundleDisplayName", ""}, {"CFBundleName", "Named"}}, ""},
             Case{"Number.app", {{"CFBundleDisplayName", 7}, {"CFBundleName", "Named"}}, "Named"},
             Case{"Plain Tool.app", {}, "Plain Tool"},
             Case{"My.apps.app", {{"CFBundleName", 3}}, "My.apps"},
         }) {
        // The identifier is derived from the file name so that each case has its own; with a
        // shared one, the remembered name of the first case would answer for the rest.
        std::string id = "test.names." + std::to_string(std::hash<std::string>{}(c.file));
        PropertyDictionary info = c.info;
        info["CFBundleIdentifier"] = id;
        install(c.file, info);
        EXPECT_EQ(MosaqAppIcon::displayName(id), c.name) << c.file;
    }
    // An identifier that is not installed serves as its own name.
    EXPECT_EQ(MosaqAppIcon::displayName("test.names.missing"), "test.names.missing");
    // Only the final suffix is cut, so My.apps.app keeps its inner dot. A file called just .app
    // stays whole rather than becoming empty.
    for (auto [file, name] : {std::pair{"My.apps.app", "My.apps"}, std::pair{"Vesk.app", "Vesk"},
                              std::pair{".app", ".app"}, std::pair{"Notes", "Notes"}})
        EXPECT_EQ(MosaqAppIcon::bundleFileName(file), name);
}

TEST_F(MosaqAppIconTest, LookupsAreKeptButInstalledIsAskedEachTime) {
    const std::string id = "test.cache.late";
    EXPECT_FALSE(MosaqAppIcon::isInstalled(id));
    // These first lookups happen before the application exists, so the generic icon and the bare
    // identifier are what gets remembered.
    Image generic = MosaqAppIcon::icon(id);
    EXPECT_EQ(generic.kind, Image::Kind::named);
    EXPECT_EQ(MosaqAppIcon::displayName(id), id);

    install("Late.app", {{"CFBundleIdentifier", id}, {"CFBundleName", "Late"}});
    EXPECT_TRUE(MosaqAppIcon::isInstalled(id));
    // Icon and name still give the earlier answers after the install, while the installed check
    // above already sees the application.
    EXPECT_EQ(MosaqAppIcon::icon(id).kind, Image::Kind::named);
    EXPECT_EQ(MosaqAppIcon::displayName(id), id);

    // An identifier first looked up after its install gets the application's own icon, which shows
    // that the generic one above came from the earlier lookup.
    const std::string present = "test.cache.present";
    install("Present.app", {{"CFBundleIdentifier", present}});
    Image own = MosaqAppIcon::icon(present);
    EXPECT_EQ(own.kind, Image::Kind::appIcon);
    EXPECT_EQ(own.name, present);
}

TEST_F(MosaqAppIconTest, IconIsDrawnLargerThanItsSquare) {
    const std::string id = "test.draw.icon";
    install("Drawn.app", {{"CFBundleIdentifier", id}});
    ViewHost host(View(MosaqAppIcon{id, 30}), Size{30, 30});
    host.update();
    const Element* image = first(*host.root(), [](const Element& e) { return e.kind == detail::NodeKind::image; });
    ASSERT_TRUE(image);
    // The image is 1.15 times the square, 30 × 1.15 = 34.5, and stays centred, so it reaches 2.25
    // points past each side while the layout size remains 30.
    EXPECT_NEAR(image->frame.width(), 34.5, 1e-9);
    EXPECT_NEAR(image->frame.midX(), 15, 1e-9);
    EXPECT_EQ(host.root()->frame.size, (Size{30, 30}));
}

TEST_F(MosaqAppIconTest, MarkTileFallsBackToTheAccentTile) {
    struct Case {
        std::vector<std::string> resources;
        bool hasIcon;
    };
    // Either an icon file or an asset catalogue counts as an icon; a PNG of the same name does
    // not.
    for (const Case& c :
         {Case{{"AppIcon.icns"}, true}, Case{{"Assets.car"}, true}, Case{{"AppIcon.png"}, false}, Case{{}, false}}) {
        // The path includes the resource's name, so the four bundles do not overwrite one another.
        std::string path = folder / ("Mark" + std::to_string(c.resources.size()) +
                                     (c.resources.empty() ? "" : c.resources[0]) + ".app");
        ASSERT_TRUE(
            platform::writeApplicationBundle(path, {{"CFBundleIdentifier", "app.ostermere.mosaq"}}, c.resources));
        EXPECT_EQ(MosaqMarkTile::bundleHasAppIcon(path), c.hasIcon) << path;
    }
    // This test program runs outside a bundle.
    ViewHost host(View(MosaqMarkTile{32}), Size{32, 32});
    host.update();
    // Without a bundle icon the tile is the kit's colour tile, switched on and in the requested
    // size.
    const auto* tile = componentValue<ColourTile>(*host.root());
    ASSERT_TRUE(tile);
    EXPECT_EQ(tile->symbol, "rectangle.split.2x2");
    EXPECT_EQ(tile->size, 32);
    EXPECT_TRUE(tile->isOn);
}

}  // namespace
}  // namespace pellucor
