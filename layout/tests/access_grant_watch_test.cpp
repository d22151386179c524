/*
 * Feeds sequences of trust reports to the watch and checks what it decides after each. A decision
 * other than none comes only when trust goes from false to true; whether that is a relaunch or a
 * remade tap depends on how the copy was launched and on whether a relaunch has failed.
 */
#include "layout/access_grant_watch.h"

#include <gtest/gtest.h>

#include <vector>

namespace pellucor {
namespace {

using D = AccessGrantWatch::Decision;

// The two lists run in parallel: decisions[i] is the answer expected to reports[i], so they need
// equal lengths.
struct Script {
    const char* name;
    bool launchedTrusted;
    bool flagAtLaunch;
    std::vector<bool> reports;
    std::vector<D> decisions;
};

// The launch flag counts only for an untrusted launch: with it a grant remakes the tap, while a
// trusted launch with the same flag still relaunches.
TEST(AccessGrantWatch, DecisionsForSequencesOfTrustReports) {
    const Script scripts[] = {
        {"untrusted launch relaunches once",
         false,
         false,
         {true, true, false, true},
         {D::relaunch, D::none, D::none, D::none}},
        {"spent copy remakes the tap", false, true, {true, false, true}, {D::remakeTap, D::none, D::remakeTap}},
        {"trusted launch, later grant", true, false, {true, false, true}, {D::none, D::none, D::relaunch}},
        {"trusted restarted copy is not spent", true, true, {false, true}, {D::none, D::relaunch}},
        {"false never decides", false, false, {false, false, false}, {D::none, D::none, D::none}},
    };
    for (const Script& s : scripts) {
        SCOPED_TRACE(s.name);
        // A fresh watch for each script, since observe() carries state from one report to the
        // next.
        AccessGrantWatch watch(s.launchedTrusted, s.flagAtLaunch);
        for (std::size_t i = 0; i < s.reports.size(); ++i)
            EXPECT_EQ(watch.observe(s.reports[i]), s.decisions[i]) << i;
    }
}

TEST(AccessGrantWatch, AFailedRelaunchLeavesOnlyTheTapToRemake) {
    AccessGrantWatch watch(false, false);
    EXPECT_EQ(watch.observe(true), D(D::relaunch));
    watch.relaunchFailed();
    EXPECT_FALSE(watch.relaunching);
    EXPECT_TRUE(watch.spent);
    // Trust was already true before the failure, so only a loss and a new grant bring a decision.
    EXPECT_EQ(watch.observe(true), D(D::none));
    EXPECT_EQ(watch.observe(false), D(D::none));
    EXPECT_EQ(watch.observe(true), D(D::remakeTap));
}

TEST(AccessGrantWatch, ConstructionTakesTheCurrentTrustWhenGiven) {
    AccessGrantWatch watch(false, false, true);
    EXPECT_TRUE(watch.trusted);
    EXPECT_EQ(watch.observe(true), D(D::none));
    // Without a third argument the current trust is the launch trust.
    EXPECT_EQ(AccessGrantWatch(true, true), AccessGrantWatch(true, true, true));
    EXPECT_NE(AccessGrantWatch(false, true), AccessGrantWatch(false, false));
}

TEST(AccessGrantWatch, DecisionRawValues) {
    EXPECT_EQ(D::fromRawValue("remakeTap"), D(D::remakeTap));
    EXPECT_EQ(D(D::relaunch).rawValue(), "relaunch");
    EXPECT_FALSE(D::fromRawValue("Relaunch"));
}

}  // namespace
}  // namespace pellucor
