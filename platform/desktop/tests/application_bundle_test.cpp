/*
 * Writes application bundles into a temporary folder and checks how they are opened, installed
 * into the simulated desktop and found again by identifier. It also covers the conversion between
 * paths and file URLs that the workspace lookup depends on, and the display name taken from a
 * path.
 */
#include "platform/desktop/application_bundle.h"

#include <gtest/gtest.h>

#include "platform/desktop/desktop.h"
#include "platform/desktop/workspace.h"
#include "platform/foundation/files.h"
#include "platform/foundation/tests/temporary_folder.h"

namespace pellucor::platform {
namespace {

using testing::TemporaryFolder;

TEST(ApplicationBundle, OpensOnlyAFolderWithAMetadataDictionary) {
    TemporaryFolder folder;
    ASSERT_TRUE(
        writeApplicationBundle(folder / "Vesk.app", {{"CFBundleIdentifier", "app.ostermere.vesk"}}, {"AppIcon.icns"}));
    auto bundle = ApplicationBundle::open(folder / "Vesk.app");
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->bundleIdentifier(), "app.ostermere.vesk");
    EXPECT_TRUE(bundle->hasResource("AppIcon", "icns"));
    EXPECT_FALSE(bundle->hasResource("Assets", "car"));
    // Info.plist does exist one level above the resources, so this shows that a resource name
    // can't climb out of their folder.
    EXPECT_FALSE(bundle->hasResource("../Info", "plist"));

    // The paths below fail for different reasons: metadata that can't be parsed, a folder without
    // metadata, nothing there, a file in place of a folder, and an empty path.
    ASSERT_TRUE(createFolders(folder / "Broken.app/Contents"));
    ASSERT_TRUE(writeFileAtomically(folder / "Broken.app/Contents/Info.plist", "not a property list"));
    ASSERT_TRUE(createFolders(folder / "Empty.app"));
    for (const std::string& path : {folder / "Broken.app", folder / "Empty.app", folder / "Missing.app",
                                    folder / "Vesk.app/Contents/Info.plist", std::string()})
        EXPECT_FALSE(ApplicationBundle::open(path)) << path;
}

TEST(ApplicationBundle, InstallingMakesTheWorkspaceFindItByIdentifier) {
    TemporaryFolder folder;
    Desktop& desktop = Desktop::reset();
    std::string path = folder / "Two Words.app";
    ASSERT_TRUE(writeApplicationBundle(path, {{"CFBundleIdentifier", "app.ostermere.two"}}));
    EXPECT_EQ(installApplicationBundle(desktop, path), "app.ostermere.two");
    auto url = Workspace::shared().urlForApplication("app.ostermere.two");
    ASSERT_TRUE(url);
    // The workspace gives a bundle's URL as a folder, so the path comes back with a trailing
    // slash. The space in the name also has to survive the trip through the URL.
    EXPECT_EQ(pathFromFileURL(*url), path + "/");
    EXPECT_EQ(iconForFile(path), WorkspaceIcon{"app.ostermere.two"});
    EXPECT_TRUE(iconForFile(folder / "Nothing.app").isGeneric());

    ASSERT_TRUE(writeApplicationBundle(folder / "Anonymous.app", {{"CFBundleName", "Anonymous"}}));
    // A bundle without an identifier can be written but not installed, since the identifier is
    // what the workspace looks it up by.
    EXPECT_FALSE(installApplicationBundle(desktop, folder / "Anonymous.app"));
    // The desktop is shared by the process, so the installed application is dropped before other
    // tests run.
    Desktop::reset();
}

// Malformed URLs give no path: an escape cut short, one that isn't hexadecimal, an encoded zero
// byte, another scheme, and a file URL whose path doesn't begin with a slash.
TEST(ApplicationBundle, FileURLsAndDisplayNames) {
    struct Case {
        std::string url;
        std::optional<std::string> path;
    };
    for (const Case& c :
         {Case{"file:///Applications/Vesk.app/", "/Applications/Vesk.app/"},
          Case{"file:///Applications/Two%20Words.app", "/Applications/Two Words.app"},
          Case{"file:///a%2", std::nullopt}, Case{"file:///a%zz", std::nullopt}, Case{"file:///a%00b", std::nullopt},
          Case{"https://example.com/x.app", std::nullopt}, Case{"file://relative", std::nullopt}})
        EXPECT_EQ(pathFromFileURL(c.url), c.path) << c.url;
    // The percent sign must itself be escaped on the way out; left bare, the following space would
    // read as a broken escape and the path would be lost.
    EXPECT_EQ(pathFromFileURL(fileURLFromPath("/Applications/50% off.app")), "/Applications/50% off.app");
    // A trailing slash is ignored and the extension is kept, and only the root keeps its slash as
    // its name.
    for (auto [path, name] : {std::pair{"/Applications/My.apps.app/", "My.apps.app"}, std::pair{"Vesk.app", "Vesk.app"},
                              std::pair{"/", "/"}})
        EXPECT_EQ(fileDisplayName(path), name);
}

}  // namespace
}  // namespace pellucor::platform
