/*
 * Checks the text rules that decide who a process is charged to. Paths and names are plain
 * strings, so no process, bundle or folder has to exist. Tables pair an input with its expected
 * result, and a failing row prints its input. The set of known applications stays empty except
 * where a test shows how it changes the answer.
 */
#include "kit/system/apps/top_apps_owner.h"

#include <gtest/gtest.h>

namespace pellucor::kit {
namespace {

using Kind = TopAppsOwner::Kind;

// The path is cut at slashes and empty pieces are dropped, so "//Library//Services/Sync.xpc/Sync"
// gives an identity with single slashes and "/usr/bin/" gives "bin". A path without any piece,
// such as "///", comes back unchanged as a program's identity.
TEST(TopAppsGrouping, OwnerOfAnExecutablesPath) {
    const std::set<std::string> none;
    const struct {
        const char* path;
        Kind kind;
        const char* identity;
    } cases[] = {
        {"/Applications/Viewer.app/Contents/MacOS/Viewer", Kind::app, "/Applications/Viewer.app"},
        {"/Applications/Outer.app/Contents/Frameworks/Inner.app/Contents/MacOS/Inner", Kind::app,
         "/Applications/Outer.app"},
        // The ".app" test comes before the services'.
        {"/Applications/Viewer.app/Contents/XPCServices/Worker.xpc/Contents/MacOS/Worker", Kind::app,
         "/Applications/Viewer.app"},
        {"/System/Library/Frameworks/Kit.framework/Versions/A/XPCServices/Render.xpc/Contents/MacOS/Render",
         Kind::framework, "Kit"},
        {"/Library/Extensions/Tool.appex/Contents/MacOS/Tool", Kind::bundle, "/Library/Extensions/Tool.appex"},
        {"//Library//Services/Sync.xpc/Sync", Kind::bundle, "/Library/Services/Sync.xpc"},
        {"/usr/libexec/worker", Kind::program, "worker"},
        {"worker", Kind::program, "worker"},
        {"/usr/bin/", Kind::program, "bin"},
        {"", Kind::program, ""},
        {"/", Kind::program, "/"},
        {"///", Kind::program, "///"},
        // Exact, case-sensitive suffixes.
        {"/Applications/Viewer.APP/Viewer", Kind::program, "Viewer"},
    };
    for (const auto& test : cases) {
        const TopAppsOwner owner = TopAppsGrouping::owner(test.path, none);
        EXPECT_EQ(owner, (TopAppsOwner{test.kind, test.identity})) << test.path;
    }
    // With the inner bundle known, the search from the innermost ".app" outwards stops there. The
    // same path gave the outer bundle in the table above, where the set was empty.
    const std::set<std::string> inner = {"/Applications/Outer.app/Contents/Frameworks/Inner.app"};
    EXPECT_EQ(
        TopAppsGrouping::owner("/Applications/Outer.app/Contents/Frameworks/Inner.app/Contents/MacOS/Inner", inner)
            .identity,
        "/Applications/Outer.app/Contents/Frameworks/Inner.app");
}

TEST(TopAppsGrouping, OwnerKeysAndKinds) {
    EXPECT_EQ(TopAppsOwner::system().key(), "system:System");
    EXPECT_EQ((TopAppsOwner{Kind::app, "/Applications/Viewer.app"}).key(), "app:/Applications/Viewer.app");
    EXPECT_EQ(Kind::fromRawValue("framework"), Kind::framework);
    EXPECT_FALSE(Kind::fromRawValue("App"));
}

// The simulator folder counts anywhere in the path, the system folders only at its start.
// "/System/Applications/" is an exception to the "/System/" prefix, so Calendar is known and
// Finder is not.
TEST(TopAppsGrouping, WhichApplicationsAreTheUsers) {
    const std::set<std::string> none;
    const std::pair<const char*, bool> cases[] = {
        {"/System/Applications/Calendar.app", true},
        {"/System/Library/CoreServices/Finder.app", false},
        {"/Users/a/Library/Developer/CoreSimulator/Devices/x/Tool.app", false},
        {"/Applications/Viewer.app", true},
        {"/private/var/folders/x/Viewer.app", false},
        {"/usr/local/Viewer.app", false},
        {"/home/a/Viewer.app", true},
    };
    for (const auto& [path, known] : cases)
        EXPECT_EQ(TopAppsGrouping::isKnownApp(path, none), known) << path;
    // The set is consulted before the path rules, so it overrides the prefix that excluded Finder
    // above.
    EXPECT_TRUE(TopAppsGrouping::isKnownApp("/System/Library/CoreServices/Finder.app",
                                            {"/System/Library/CoreServices/Finder.app"}));
}

// Shortening needs a listed first piece, no space and at least three non-empty pieces:
// "org.vendor" has two, while "com..vendor.tool" still has three.
TEST(TopAppsGrouping, ReadableNames) {
    const std::pair<const char*, const char*> cases[] = {
        {"com.vendor.tool", "tool"},
        {"org.vendor", "org.vendor"},
        {"uk.vendor.tool", "uk.vendor.tool"},
        {"com.vendor Tool.x", "com.vendor Tool.x"},
        {"com..vendor.tool", "tool"},
        {"app.ostermere.mosaq", "mosaq"},
        {"Viewer", "Viewer"},
    };
    for (const auto& [name, shown] : cases)
        EXPECT_EQ(TopAppsGrouping::readableName(name), shown) << name;
}

TEST(TopAppsGrouping, WholeWordMatchOfARunningApplicationsName) {
    // "Viewer Pro" has ten characters and "Pro Agent" nine, so the first wins although both fit.
    // "View" and "Pro Agent2" are not whole words of the name.
    const std::vector<std::string> candidates = {"Viewer", "Viewer Pro", "Pro Agent", "View", "Pro Agent2", ""};
    EXPECT_EQ(TopAppsGrouping::app("Viewer Pro Agent", candidates), "Viewer Pro");
    EXPECT_EQ(TopAppsGrouping::app("Viewer Pro Agent", {"Agent", "View"}), "Agent");
    EXPECT_EQ(TopAppsGrouping::app("Viewer Pro Agent", {"View", "Pro Agent2", ""}), std::nullopt);
    EXPECT_EQ(TopAppsGrouping::app("Viewer", {"Viewer"}), "Viewer");
    // Equally long: the first met wins; length counts characters, not bytes.
    EXPECT_EQ(TopAppsGrouping::app("Pro Agent", {"Pro", "Age"}), "Pro");
    // Both candidates have two characters, though the second takes four bytes, so the first one
    // met stays.
    EXPECT_EQ(TopAppsGrouping::app("\xC3\x9C\xC3\x9C Ab", {"Ab", "\xC3\x9C\xC3\x9C"}), "Ab");
    // An empty name is padded to two spaces, which an empty candidate would match if it were not
    // skipped.
    EXPECT_EQ(TopAppsGrouping::app("", {""}), std::nullopt);
}

}  // namespace
}  // namespace pellucor::kit
