/*
 * Pins the colour tokens and motion presets to exact values. Tokens are resolved against named
 * appearances to show which of their two members is picked, including for names that are not
 * known. Two tests compare addresses instead of values, since callers may rely on a token or
 * preset being one shared object.
 */
#include "kit/ui/house.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace pellucor {
namespace {

TEST(House, TokensPickTheirMemberByTheAppearancesBestMatch) {
    const RGBA darkInk{0xF5 / 255.0, 0xF5 / 255.0, 0xF7 / 255.0, 1};
    const RGBA lightInk{0x1D / 255.0, 0x1D / 255.0, 0x1F / 255.0, 1};
    struct Case {
        const char* appearance;
        RGBA expected;
    };
    // Vibrant and high-contrast names fall to the plain appearance they are closest to. A name
    // that matches nothing gets the light member.
    for (const Case& c : {Case{"aqua", lightInk}, Case{"darkAqua", darkInk}, Case{"vibrantDark", darkInk},
                          Case{"accessibilityHighContrastDarkAqua", darkInk},
                          Case{"accessibilityHighContrastAqua", lightInk}, Case{"somethingElse", lightInk}}) {
        EXPECT_EQ(House::ink().resolve(Appearance{c.appearance}), c.expected) << c.appearance;
    }
}

TEST(House, TokenValuesInBothAppearances) {
    const auto light = Appearance::aqua(), dark = Appearance::darkAqua();
    EXPECT_EQ(House::glassTint().resolve(light).alpha, 0);
    EXPECT_EQ(House::accent().resolve(light), House::accent().resolve(dark));
    // The accent is a single colour without a choice by appearance, which is why both resolutions
    // above agree.
    EXPECT_FALSE(House::accent().isDynamic());
    EXPECT_EQ(House::accentShadow().resolve(light), (RGBA{0x0A / 255.0, 0x6F / 255.0, 0xE8 / 255.0, 0.30}));
    EXPECT_EQ(House::accentShadow().resolve(dark), (RGBA{0, 0, 0, 0.40}));
    EXPECT_EQ(House::glassFill().resolve(dark), (RGBA{0x1E / 255.0, 0x20 / 255.0, 0x2A / 255.0, 0.66}));
    EXPECT_EQ(HouseWelcomePalette::selectedFill().resolve(light).alpha, 0.07);
    // The dark colour is the first argument and the light one the second. Black comes back for
    // darkAqua and white for an unknown name; swapping the arguments would turn both round.
    EXPECT_EQ(House::resolveColor(dark, Color::black(), Color::white()), (RGBA{0, 0, 0, 1}));
    EXPECT_EQ(House::resolveColor(Appearance{"unknown"}, Color::black(), Color::white()), (RGBA{1, 1, 1, 1}));
}

TEST(House, ConcurrentFirstReadsShareOneToken) {
    // The vector has its full size before a thread starts, and each thread writes its own slot, so
    // the writes need no lock and nothing is reallocated.
    std::vector<const Color*> seen(8);
    std::vector<std::thread> threads;
    // No other test in this file reads hairline, so these threads can meet at its first
    // construction.
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = &House::hairline(); });
    // Joining makes the threads' writes visible here; reading the slots earlier would be a data
    // race.
    for (auto& t : threads)
        t.join();
    for (const Color* c : seen)
        EXPECT_EQ(c, &House::hairline());
}

TEST(PellucorMotion, PresetsAreTheirSprings) {
    EXPECT_EQ(PellucorMotion::quick(), Animation::spring(0.2, 1.0, 0));
    EXPECT_EQ(PellucorMotion::standard(), Animation::spring(0.24, 1.0, 0));
    EXPECT_EQ(PellucorMotion::lively(), Animation::spring(0.34, 0.92, 0));
    // Compares addresses: repeated calls hand out the same object and not equal copies.
    EXPECT_EQ(&PellucorMotion::slow(), &PellucorMotion::slow());
}

}  // namespace
}  // namespace pellucor
