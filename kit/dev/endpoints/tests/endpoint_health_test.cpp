#include "kit/dev/endpoints/endpoint_health.h"

#include <gtest/gtest.h>

namespace pellucor::kit {
namespace {

EndpointCheckResult answered(double at, int status, double latency = 0.12) {
    return {platform::Date(at), status, latency, std::nullopt};
}
EndpointCheckResult failed(double at, EndpointCheckFailure failure) {
    return {platform::Date(at), std::nullopt, std::nullopt, failure};
}

TEST(EndpointHealthTest, SinceMarksTheRunOfEqualAnswers) {
    EndpointHealth health;
    EXPECT_EQ(verdictOf(std::nullopt), EndpointVerdict::checking);
    EXPECT_EQ(verdictOf(health), EndpointVerdict::checking);
    health.record(answered(0, 200), 180);
    EXPECT_EQ(health.since, platform::Date(0));
    EXPECT_EQ(health.latencies, (std::vector<std::optional<double>>{0.12}));
    EXPECT_EQ(verdictOf(health), EndpointVerdict::up);
    health.record(answered(60, 204), 180);
    EXPECT_EQ(health.since, platform::Date(0));
    health.record(answered(120, 404), 180);
    EXPECT_EQ(health.since, platform::Date(120));
    EXPECT_EQ(health.latencies.back(), std::nullopt);
    EXPECT_EQ(verdictOf(health), EndpointVerdict::down);
    health.record(answered(300, 404), 180);  // exactly the gap: the run goes on
    EXPECT_EQ(health.since, platform::Date(120));
    health.record(answered(481, 404), 180);  // longer than the gap: a new run
    EXPECT_EQ(health.since, platform::Date(481));

    // Offline keeps the verdict, and the next answer is compared with it.
    health.record(failed(500, EndpointCheckFailure::offline), 180);
    EXPECT_TRUE(health.offline);
    EXPECT_EQ(health.verdict->date, platform::Date(481));
    EXPECT_EQ(verdictOf(health), EndpointVerdict::unknown);
    health.record(answered(560, 500), 180);
    EXPECT_FALSE(health.offline);
    EXPECT_EQ(health.since, platform::Date(481));
}

TEST(EndpointHealthTest, VerdictsAndHistory) {
    struct Case {
        EndpointCheckResult result;
        EndpointVerdict verdict;
        bool latency;
    };
    const Case cases[] = {
        {answered(0, 401), EndpointVerdict::up, true},
        {answered(0, 403), EndpointVerdict::up, true},
        {answered(0, 399), EndpointVerdict::up, true},
        {answered(0, 500), EndpointVerdict::down, false},
        {answered(0, 199), EndpointVerdict::down, false},
        {failed(0, EndpointCheckFailure::refused), EndpointVerdict::down, false},
    };
    for (const auto& c : cases) {
        EndpointHealth health;
        health.record(c.result, 180);
        EXPECT_EQ(verdictOf(health), c.verdict) << c.result.status.value_or(-1);
        EXPECT_EQ(health.latencies.back().has_value(), c.latency);
    }
    EndpointHealth onlyOffline;
    onlyOffline.record(failed(0, EndpointCheckFailure::offline), 180);
    EXPECT_EQ(verdictOf(onlyOffline), EndpointVerdict::unknown);
    EXPECT_FALSE(onlyOffline.verdict);

    EndpointHealth many;
    for (int i = 0; i < 25; ++i)
        many.record(answered(i, 200, i), 180);
    ASSERT_EQ(many.latencies.size(), 20u);
    EXPECT_EQ(many.latencies.front(), 5.0);
    EXPECT_EQ(label(EndpointCheckFailure::refused), "Can’t connect");
    EXPECT_EQ(label(EndpointVerdict::unknown), "Not known");
}

}  // namespace
}  // namespace pellucor::kit
