/*
 * Checks how applications share claims on the camera, first as plain data in FamilyCameraUse, then
 * through FamilyCamera and its file. A claim lasts 12 s and is renewed every 4 s while held; a
 * release leaves it at most 3 s more. The FamilyCamera tests step the loop's clock by hand, so the
 * ends are exact numbers of seconds, and stored() reads the file itself to show what another
 * process would find.
 */
#include "kit/timers/family_camera_use.h"

#include "kit/shared/tests/shared_test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace pellucor::kit {
namespace {

using platform::Date;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Claimants = std::set<std::string>;

const Date t(1000);

TEST(FamilyCameraUseTest, ClaimReleasePruneAndWhatCounts) {
    FamilyCameraUse use;
    use.claim("orvik", t);
    EXPECT_EQ(use.claims.at("orvik"), (FamilyCameraUse::Claim{t + 12, false}));
    use.release("orvik", t + 10);  // less than 3 s before the end keeps it
    EXPECT_EQ(use.claims.at("orvik"), (FamilyCameraUse::Claim{t + 12, true}));
    use.claim("orvik", t);
    // 1 + 3 s comes before the end at 12, so this release shortens the claim to 4.
    use.release("orvik", t + 1);
    EXPECT_EQ(use.claims.at("orvik").until, t + 4);
    use.release("nobody", t);
    EXPECT_FALSE(use.claims.contains("nobody"));

    const Claimants orvik{"orvik"};
    EXPECT_EQ(use.activeClaimants(orvik, t + 2, {}), orvik);
    // The last argument marks ends as settled. It hides the claim when it matches the end exactly:
    // t + 4 does, t + 5 does not, so a claim given a new end would count again.
    EXPECT_THAT(use.activeClaimants(orvik, t + 2, {{"orvik", t + 4}}), IsEmpty());
    EXPECT_EQ(use.activeClaimants(orvik, t + 2, {{"orvik", t + 5}}), orvik);
    EXPECT_THAT(use.activeClaimants({}, t + 2, {}), IsEmpty());
    EXPECT_THAT(use.activeClaimants(orvik, t + 4, {}), IsEmpty());  // until equal to now: gone
    EXPECT_EQ(use.nextExpiry(orvik, t), t + 4);
    EXPECT_FALSE(use.nextExpiry({"other"}, t));
    // Claiming also prunes: orvik's claim ends at t + 4, exactly now, so it goes when another
    // application claims.
    use.claim("other", t + 4);
    EXPECT_FALSE(use.claims.contains("orvik"));
}

TEST(FamilyCameraUseTest, ReadingIsStrict) {
    EXPECT_TRUE(FamilyCameraUse::fromJson(Json::parse(R"({"claims":{}})")));
    // One wrong part refuses the whole document: no claims, claims as an array, no released, a
    // number for released, a string for until.
    for (const char* bad :
         {R"({})", R"({"claims":[]})", R"({"claims":{"orvik":{"until":5}}})",
          R"({"claims":{"orvik":{"until":5,"released":0}}})", R"({"claims":{"orvik":{"until":"5","released":false}}})"})
        EXPECT_FALSE(FamilyCameraUse::fromJson(Json::parse(bad))) << bad;
    FamilyCameraUse use;
    use.claim("orvik", t);
    EXPECT_EQ(*encodeSharedJson(use.toJson()), R"({"claims":{"orvik":{"released":false,"until":1012.0}}})");
}

class FamilyCameraTest : public testing::SharedFolderFixture, public ::testing::Test {
  protected:
    std::shared_ptr<FamilyCamera> camera = FamilyCamera::make();
    FamilyCameraUse stored() { return *FamilyCameraUse::fromJson(parseEnvelope(fileText("camera-use.json"))->value); }
};

TEST_F(FamilyCameraTest, HoldsAreCountedAndRenewedEveryFourSeconds) {
    camera->claim("orvik");
    camera->claim("orvik");
    EXPECT_TRUE(camera->isRenewing());
    loop.advance(4);
    EXPECT_EQ(stored().claims.at("orvik").until, Date(4 + 12));
    loop.advance(4);
    EXPECT_EQ(stored().claims.at("orvik").until, Date(8 + 12));
    // Two claims need two releases: the first lowers the count without marking the claim released,
    // so the renewals go on.
    camera->release("orvik");
    EXPECT_FALSE(stored().claims.at("orvik").released);
    EXPECT_TRUE(camera->isRenewing());
    camera->release("orvik");
    EXPECT_TRUE(stored().claims.at("orvik").released);
    EXPECT_FALSE(camera->isRenewing());
    const auto revision = camera->document().revision();
    camera->release("orvik");
    camera->release("never");
    EXPECT_EQ(camera->document().revision(), revision);
    EXPECT_EQ(camera->holds("never"), 0);
}

TEST_F(FamilyCameraTest, ReleaseAllWritesEachAndStopsRenewing) {
    camera->claim("orvik");
    camera->claim("other");
    camera->claim("other");
    const auto revision = camera->document().revision();
    camera->releaseAll();
    // One write per application, not per hold: three holds of two names give two.
    EXPECT_EQ(camera->document().revision(), revision + 2);
    EXPECT_FALSE(camera->isRenewing());
    EXPECT_TRUE(stored().claims.at("other").released);
}

TEST_F(FamilyCameraTest, ReleasedClaimsCountUntilTheirGraceUnlessSettled) {
    camera->claim("orvik");
    EXPECT_EQ(camera->claimants().value(), Claimants{"orvik"});
    EXPECT_EQ(camera->expiryTimer().tolerance(), 0.2);
    camera->release("orvik");  // at 0: until 3
    // The claim ends at 3, but the value changes when the expiry timer fires shortly after, here
    // between 3.04 and 3.06.
    loop.advance(3.04);
    EXPECT_EQ(camera->claimants().value(), Claimants{"orvik"});
    loop.advance(0.02);
    EXPECT_THAT(camera->claimants().value(), IsEmpty());

    camera->claim("orvik");
    camera->release("orvik");
    // Settling takes the released claim out of the value before its 3 s are over; the fresh claim
    // below counts again.
    camera->settleReleased();
    EXPECT_THAT(camera->claimants().value(), IsEmpty());
    camera->claim("orvik");
    EXPECT_EQ(camera->claimants().value(), Claimants{"orvik"});

    camera->setRespected({});
    EXPECT_THAT(camera->claimants().value(), IsEmpty());
    EXPECT_FALSE(camera->expiryTimer().isValid());
}

TEST_F(FamilyCameraTest, AClaimFromAClockThatRanAheadLapsesWithinTheLease) {
    const Date now = Date::now();
    FamilyCameraUse ahead;
    // An unreleased claim may last 12 s from now and a released one 3 s, so both ends an hour
    // ahead are cut; 5 s is within the bound and stays.
    ahead.claims = {{"orvik", {now + 3600, false}}, {"gone", {now + 3600, true}}, {"fair", {now + 5, false}}};
    writeText("camera-use.json", *encodeEnvelope(1, ahead.toJson()));
    EXPECT_TRUE(camera->isClaimed());
    // The reader wrote the bound down, so every other reader agrees.
    EXPECT_EQ(stored().claims.at("orvik").until, now + 12);
    EXPECT_EQ(stored().claims.at("gone").until, now + 3);
    EXPECT_EQ(stored().claims.at("fair").until, now + 5);
    loop.advance(12.04);
    EXPECT_EQ(camera->claimants().value(), Claimants{"orvik"});
    loop.advance(0.02);
    EXPECT_THAT(camera->claimants().value(), IsEmpty());
}

TEST_F(FamilyCameraTest, AnotherProcessesClaimIsSeenAndLapsesWhenItDies) {
    auto other = FamilyCamera::make();
    other->claim("orvik");
    other->claim("someone");
    loop.drain();
    EXPECT_EQ(camera->claimants().value(), Claimants{});  // not opened yet
    EXPECT_TRUE(camera->isClaimed());
    // The claim of someone is stored too, but that name is not among those this camera respects.
    EXPECT_EQ(camera->claimants().value(), Claimants{"orvik"});
    loop.advance(8);
    other.reset();  // ends without releasing: its last renewal at 8 lasts until 20
    loop.advance(12.04);
    EXPECT_EQ(camera->claimants().value(), Claimants{"orvik"});
    loop.advance(0.02);
    EXPECT_THAT(camera->claimants().value(), IsEmpty());
}

}  // namespace
}  // namespace pellucor::kit
