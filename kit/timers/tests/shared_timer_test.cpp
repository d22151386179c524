/*
 * Checks a single shared timer through its phases: running towards an end date, paused with a
 * rest, or finished and counting how far it has overrun. Operations take the present time and
 * report with a Boolean whether they changed anything, so the tests check refusals as well as
 * results. Texts and whole seconds allow for about a hundredth of a second, so a wake-up slightly
 * early still shows the expected number. Extreme and non-finite times must end in bounded values,
 * since stored data can hold very large ones.
 */
#include "kit/timers/shared_timer.h"

#include "kit/timers/shared_timers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace pellucor::kit {
namespace {

using platform::Date;
using Phase = SharedTimer::Phase;

// At this size neighbouring doubles are about 1.2e-7 apart, which is why fractions below are
// compared within 1e-6.
const Date now(800'000'000);
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// Sets the start so that exactly the wanted rest is left: with 50 of 300 it lies 250 seconds back
// and the end is now + 50. A negative rest makes the timer overdue.
SharedTimer running(double left, double duration = 300) {
    SharedTimer timer(std::nullopt, duration, now - (duration - left));
    return timer;
}

SharedTimer decodedTimer(const std::string& text) {
    auto timer = SharedTimer::fromJson(Json::parse(text));
    EXPECT_TRUE(timer) << text;
    return timer.value_or(SharedTimer{});
}

TEST(SharedTimerTest, DecodingFillsLengthsPhaseAndCreationAndWritesOnlyWhatIsThere) {
    // The missing fields are derived: an end date means running, the first length equals the
    // duration, and creation is 1000 - 300 = 700. The unknown x is not written back, and the id is
    // written in capitals.
    auto timer = decodedTimer(R"({"id":"a0a0a0a0-0000-4000-8000-000000000001","duration":300,"endDate":1000,"x":1})");
    EXPECT_EQ(timer.phase, Phase::running);
    EXPECT_EQ(timer.initialDuration, 300);
    EXPECT_EQ(timer.createdAt, Date(700));
    EXPECT_TRUE(timer.isValid());
    EXPECT_EQ(timer.toJson().dump(),
              R"({"createdAt":700.0,"duration":300.0,"endDate":1000.0,"id":"A0A0A0A0-0000-4000-8000-000000000001",)"
              R"("initialDuration":300.0,"phase":"running"})");

    // An id is required, and so is an object.
    EXPECT_FALSE(SharedTimer::fromJson(Json::parse(R"({"duration":300})")));
    EXPECT_FALSE(SharedTimer::fromJson(Json::parse(R"([])")));
}

TEST(SharedTimerTest, ValidityAndDerivedPhases) {
    // The phase is derived when it is missing or unknown, and a finish date outweighs a paused
    // rest. A timer can decode and still be invalid: paused with an end date, with a length of
    // zero or below, or without a usable rest. A missing duration is taken from the first length.
    struct Case {
        const char* json;
        bool valid;
        Phase phase;
    } cases[] = {
        {R"({"phase":"paused","endDate":5,"pausedRemaining":3,"duration":9})", false, Phase::paused},
        {R"({"phase":"stopped","pausedRemaining":20,"duration":60})", true, Phase::paused},
        {R"({"endDate":5,"finishedAt":6,"duration":60,"pausedRemaining":4})", true, Phase::finished},
        {R"({"duration":0,"endDate":5})", false, Phase::running},
        {R"({"duration":60,"initialDuration":-1,"endDate":5})", false, Phase::running},
        {R"({"initialDuration":60,"endDate":5})", true, Phase::running},
        {R"({"duration":1e300,"endDate":5})", true, Phase::running},
        {R"({"duration":60,"pausedRemaining":-1e300})", false, Phase::paused},
        {R"({"duration":60,"pausedRemaining":true})", false, Phase::paused},
    };
    for (const auto& c : cases) {
        auto json = Json::parse(c.json);
        json["id"] = "A0A0A0A0-0000-4000-8000-000000000001";
        auto timer = SharedTimer::fromJson(json);
        ASSERT_TRUE(timer) << c.json;
        EXPECT_EQ(timer->isValid(), c.valid) << c.json;
        EXPECT_EQ(timer->phase, c.phase) << c.json;
    }
}

TEST(SharedTimerTest, DueAndStaleEdges) {
    // An end less than about a hundredth of a second away already counts as due; 0.02 does not.
    EXPECT_TRUE(running(0.005).isDue(now));
    EXPECT_TRUE(running(-5).isDue(now));
    EXPECT_FALSE(running(0.02).isDue(now));
    auto finished = running(0);
    ASSERT_TRUE(finished.finishIfDue(now, "me"));
    // A finished timer becomes stale only after more than 3600 seconds, so the exact hour is not
    // yet stale.
    EXPECT_FALSE(finished.isStale(now + 3600));
    EXPECT_TRUE(finished.isStale(now + 3600.5));
}

TEST(SharedTimerTest, PauseResumeRestart) {
    auto timer = running(90.4);
    ASSERT_TRUE(timer.pause(now));
    EXPECT_NEAR(*timer.pausedRemaining, 90.4, 1e-6);
    EXPECT_FALSE(timer.endDate);
    EXPECT_FALSE(timer.pause(now));
    // The 1000 seconds spent paused cost nothing: the end is again 90.4 seconds after the moment
    // of resuming.
    ASSERT_TRUE(timer.resume(now + 1000));
    EXPECT_NEAR(*timer.endDate - (now + 1000), 90.4, 1e-6);
    EXPECT_FALSE(timer.resume(now));
    // Extending lengthens the duration, so the restart shows that it goes back to the first length
    // of 300.
    timer.extend(60, now, 3600);
    ASSERT_TRUE(timer.restart(now));
    EXPECT_EQ(timer.duration, 300);
    EXPECT_EQ(*timer.endDate, now + 300);
}

TEST(SharedTimerTest, ExtendHonoursTheCap) {
    auto timer = running(50);
    // The last argument limits the time left, not the length. 50 + 60 = 110 fits, and the length
    // grows by the same 60 to 360.
    ASSERT_TRUE(timer.extend(60, now, 3600));
    EXPECT_EQ(*timer.endDate, now + 110);
    EXPECT_EQ(timer.duration, 360);
    timer = running(50);
    // With a cap of 100 only 50 of the 60 seconds are added. A timer already at the cap is
    // refused, since nothing could be added.
    ASSERT_TRUE(timer.extend(60, now, 100));
    EXPECT_EQ(*timer.endDate, now + 100);
    EXPECT_FALSE(running(100).extend(60, now, 100));
    for (double bad : {0.0, -1.0, nan, inf})
        EXPECT_FALSE(running(50).extend(bad, now, 3600));

    // A finished timer starts a new run as long as the extension. Its finish date and ringer are
    // cleared, but the first length stays for a later restart.
    auto finished = running(0);
    finished.finishIfDue(now, "me");
    ASSERT_TRUE(finished.extend(60, now, 3600));
    EXPECT_EQ(finished.phase, Phase::running);
    EXPECT_EQ(finished.duration, 60);
    EXPECT_EQ(*finished.endDate, now + 60);
    EXPECT_FALSE(finished.finishedAt);
    EXPECT_FALSE(finished.ringer);
    EXPECT_EQ(finished.initialDuration, 300);
}

TEST(SharedTimerTest, ExtendingAnOverdueTimerGivesTheWholeAmountFromNow) {
    // The 30 seconds overdue are not taken off, so the end is now + 60 and not now + 30.
    auto timer = running(-30);
    ASSERT_TRUE(timer.extend(60, now, 3600));
    EXPECT_EQ(*timer.endDate, now + 60);
    EXPECT_EQ(timer.remaining(now), 60);
}

TEST(SharedTimerTest, ShortenHonoursTheMinimumAndTheLength) {
    // Taking 60 from 50 would go below the minimum of 0, so it is refused and not cut short.
    EXPECT_FALSE(running(50).shorten(60, now, 0));
    auto timer = running(100);
    ASSERT_TRUE(timer.shorten(60, now, 0));
    EXPECT_EQ(*timer.endDate, now + 40);
    // 40 seconds would be left, but the length would drop to 60 - 60 = 0, so this is refused too.
    EXPECT_FALSE(running(100, 60).shorten(60, now, 0));
    auto finished = running(0);
    finished.finishIfDue(now, std::nullopt);
    EXPECT_FALSE(finished.shorten(1, now, 0));
}

TEST(SharedTimerTest, FormatAndTexts) {
    // Hours are not padded and have no upper limit. Negative input reads as zero, and the largest
    // 64-bit value must format without overflowing.
    struct Case {
        std::int64_t seconds;
        const char* text;
    } cases[] = {
        {0, "0:00"},           {59, "0:59"},      {61, "1:01"},
        {3599, "59:59"},       {3600, "1:00:00"}, {86399, "23:59:59"},
        {360000, "100:00:00"}, {-5, "0:00"},      {std::numeric_limits<std::int64_t>::max(), "2562047788015215:30:07"}};
    for (const auto& c : cases)
        EXPECT_EQ(SharedTimer::format(c.seconds), c.text) << c.seconds;

    // Time left is rounded up after a hundredth's allowance: 59.005 shows 59 seconds and 59.02
    // shows 60.
    EXPECT_EQ(running(59.005).text(now), "0:59");
    EXPECT_EQ(running(59.02).text(now), "1:00");
    EXPECT_EQ(running(0.005).text(now), "0:00");
    EXPECT_EQ(running(-9).remaining(now), 0);

    SharedTimer paused = running(90.4);
    paused.pause(now);
    // A paused timer does not depend on the time passed in; 90.4 rounds up to 91 seconds, or 1:31.
    EXPECT_EQ(paused.text(now + 1e6), "1:31");
    // A paused timer without a stored rest reads as 0.
    paused.pausedRemaining.reset();
    EXPECT_EQ(paused.remaining(now), 0);

    auto finished = running(0);
    finished.finishIfDue(now, std::nullopt);
    // Overrun counts upwards and is rounded down, with the same allowance: 12.995 gives 13 and
    // 12.98 gives 12. A clock before the end gives zero.
    EXPECT_EQ(finished.text(now + 12.995), "+0:13");
    EXPECT_EQ(finished.text(now + 12.98), "+0:12");
    EXPECT_EQ(finished.text(now - 5), "+0:00");
}

TEST(SharedTimerTest, HugeAndNonFiniteTimesSaturate) {
    // Converting such a value straight to a 64-bit integer is undefined, so it has to be bounded
    // first. NaN matters as well, because it would fail both comparisons on the progress.
    for (double left : {1e300, -1e300, inf, -inf, nan}) {
        SharedTimer timer(std::nullopt, 300, now);
        timer.endDate = now + left;
        EXPECT_GE(timer.remainingSeconds(now), 0) << left;
        timer.finishIfDue(now, std::nullopt);
        // Set by hand, since some of these end dates are not due and would leave the timer
        // running.
        timer.phase = Phase::finished;
        timer.endDate = now - left;
        EXPECT_GE(timer.overrunSeconds(now), 0) << left;
        EXPECT_FALSE(timer.text(now).empty());
        SharedTimer paused(std::nullopt, 1e300, now);
        paused.pause(now);
        paused.pausedRemaining = left;
        EXPECT_GE(paused.remainingSeconds(now), 0);
        EXPECT_GE(paused.progress(now), 0);
        EXPECT_LE(paused.progress(now), 1);
    }
    EXPECT_EQ(running(1e300, 1e300).remainingSeconds(now), std::numeric_limits<std::int64_t>::max());
}

TEST(SharedTimerTest, ProgressIsOfTheCurrentLength) {
    // Progress is the share already gone: 1 - 75 / 300.
    EXPECT_DOUBLE_EQ(running(75).progress(now), 0.75);
    // More time left than the length would give a negative share, so it is held at 0.
    EXPECT_EQ(running(400).progress(now), 0);
    // A length of zero reads as complete and is not divided by.
    SharedTimer zero(std::nullopt, 0, now);
    EXPECT_EQ(zero.progress(now), 1);
    // Extending changes both parts, to 160 left of 360, so the progress drops from about 0.67 to
    // 0.56.
    auto timer = running(100);
    timer.extend(60, now, 3600);
    EXPECT_DOUBLE_EQ(timer.progress(now), 1 - 160.0 / 360.0);
}

}  // namespace
}  // namespace pellucor::kit
