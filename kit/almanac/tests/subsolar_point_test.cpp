/*
 * Checks the point on Earth where the Sun stands overhead, and the shading derived from it. The
 * first test builds points from instants and from explicit coordinates; the second uses fixed
 * points, where altitudes are easy to work out by hand.
 */
#include "kit/almanac/subsolar_point.h"

#include <gtest/gtest.h>

#include <cmath>

#include "kit/almanac/tests/sky_test_support.h"

namespace pellucor {
namespace {

using almanac_test::at;

TEST(SubsolarPoint, LongitudeFollowsUniversalTime) {
    // Longitudes lie in [−180, 180), so 180 itself becomes −180, and 540 − 720 does too.
    EXPECT_EQ(SubsolarPoint::normalizedLongitude(180), -180);
    EXPECT_EQ(SubsolarPoint::normalizedLongitude(-190), 170);
    EXPECT_EQ(SubsolarPoint::normalizedLongitude(540), -180);
    EXPECT_EQ(SubsolarPoint(10, 180, 0).longitude, -180);
    // The equation of time shifts the point; take it back out.
    for (auto [instant, longitude] :
         {std::pair{"2025-04-15T12:00:00Z", 0.0}, {"2025-04-15T00:00:00Z", -180.0}, {"2025-04-15T18:00:00Z", -90.0}}) {
        SubsolarPoint point(at(instant));
        // Four minutes of time are one degree. What remains is −15° for each hour after 12:00 UTC,
        // so 18:00 gives −90; remainder() treats −180 and 180 as equal.
        EXPECT_NEAR(std::remainder(point.longitude + point.equationOfTime / 4 - longitude, 360), 0, 1e-9) << instant;
        EXPECT_GE(point.longitude, -180);
        EXPECT_LT(point.longitude, 180);
    }
    EXPECT_NEAR(SubsolarPoint(at("2025-06-21T02:42:00Z")).latitude, 23.44, 0.01);
    EXPECT_NEAR(SubsolarPoint(at("2025-03-20T09:01:00Z")).latitude, 0, 0.01);
    EXPECT_TRUE(std::isnan(SubsolarPoint(platform::Date(NAN)).latitude));
}

TEST(SubsolarPoint, AltitudeAndShading) {
    SubsolarPoint point(10, 20, 0);
    EXPECT_NEAR(point.sunAltitude(10, 20), 90, 1e-6);
    EXPECT_NEAR(point.sunAltitude(-10, -160), -90, 1e-6);
    SubsolarPoint equator(0, 0, 0);
    EXPECT_NEAR(equator.sunAltitude(0, 90), 0, 1e-9);
    EXPECT_TRUE(equator.isDaylight(0, 90));
    // Half darkness falls midway between sunset and the end of astronomical twilight: (0.833 + 18)
    // / 2 = 9.4165° below the horizon.
    EXPECT_EQ(equator.nightFactor(0, 90), 0);
    // Along the equator the altitude is 90 − the longitude's distance.
    EXPECT_NEAR(equator.nightFactor(0, 90 + 9.4165), 0.5, 1e-9);
    EXPECT_EQ(equator.nightFactor(0, 120), 1);
    // The glow peaks 3° below the horizon and fades to nothing 4.5° to either side; at 0.833° the
    // offset is 3 − 0.833 = 2.167.
    EXPECT_NEAR(equator.twilightGlow(0, 93), 1, 1e-12);
    EXPECT_NEAR(equator.twilightGlow(0, 90.833), std::pow(1 - std::pow(2.167 / 4.5, 2), 2), 1e-9);
    EXPECT_NEAR(equator.twilightGlow(0, 97.5), 0, 1e-12);
    EXPECT_EQ(equator.twilightGlow(0, 99), 0);
}

}  // namespace
}  // namespace pellucor
