/*
 * Checks how short application names map to bundle identifiers and how running and installed
 * family members are looked up. The lookups run against the simulated desktop, which the test
 * fills itself.
 */
#include <gtest/gtest.h>

#include "kit/lifecycle/brand.h"
#include "kit/lifecycle/family_app.h"
#include "kit/lifecycle/update_channel.h"
#include "platform/desktop/desktop.h"

namespace pellucor {
namespace {

// The prefix includes its final dot and must stand at the very start, so "app.ostermere" alone is
// no member.
TEST(FamilyAppTest, IdentifiersCarryTheMakersPrefix) {
    EXPECT_EQ(FamilyApp::bundleIdentifier("vesk"), "app.ostermere.vesk");
    EXPECT_EQ(Brand::name, "Pellucor");
    EXPECT_EQ(Brand::maker, Brand::name);
    EXPECT_EQ(UpdateChannel::name, "pellucor");

    EXPECT_TRUE(FamilyApp::isFamily(std::string("app.ostermere.vesk")));
    EXPECT_TRUE(FamilyApp::isFamily(std::string("app.ostermere.")));
    EXPECT_FALSE(FamilyApp::isFamily(std::nullopt));
    EXPECT_FALSE(FamilyApp::isFamily(std::string("com.example.app.ostermere.vesk")));
    EXPECT_FALSE(FamilyApp::isFamily(std::string("app.ostermere")));
}

TEST(FamilyAppTest, FindsTheFirstRunningInstanceAndTheInstalledCopy) {
    // Starts from a fresh desktop, so nothing launched by another test is found.
    auto& world = platform::Desktop::reset();
    EXPECT_EQ(FamilyApp::runningApplication("vesk"), nullptr);
    EXPECT_EQ(FamilyApp::appURL("vesk"), std::nullopt);

    world.launchApplication("com.example.vesk", "Not ours");
    auto first = world.launchApplication("app.ostermere.vesk", "Vesk");
    // A second instance under the same identifier shows that the first one launched is returned.
    world.launchApplication("app.ostermere.vesk", "Vesk");
    world.installApplication("app.ostermere.vesk", "file:///Applications/Vesk.app/");

    EXPECT_EQ(FamilyApp::runningApplication("vesk"), first);
    // The name's case counts.
    EXPECT_EQ(FamilyApp::runningApplication("Vesk"), nullptr);
    EXPECT_EQ(FamilyApp::appURL("vesk"), "file:///Applications/Vesk.app/");

    // With the first instance gone, the lookup moves on to the second.
    world.terminate(first->processIdentifier());
    auto second = FamilyApp::runningApplication("vesk");
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
}

}  // namespace
}  // namespace pellucor
