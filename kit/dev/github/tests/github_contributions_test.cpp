/*
 * Checks how a contribution calendar is parsed from GraphQL JSON, summarised, and kept current by
 * a monitor. The parsing tests build an answer with day and calendar and pass its text to the
 * reader, or go through FakeGh. The summary tests skip JSON and build GitHubContributions values
 * directly. The monitor tests put a reading into the shared world, start a look by key, clock or
 * call, and settle until it has been applied. A reading must be given before the look that is
 * meant to take it.
 */
#include <gtest/gtest.h>

#include <limits>

#include <nlohmann/json.hpp>

#include "fake_gh.h"
#include "github_monitor_world.h"
#include "kit/dev/github/github_contributions_monitor.h"
#include "kit/dev/github/github_contributions_reader.h"

namespace pellucor::kit {
namespace {

using Json = nlohmann::json;
using Kind = GitHubAccountState::Kind;

// Weekday and count are Json rather than integers so that a test can pass null, a fraction or a
// value out of range.
Json day(const std::string& date, Json weekday, Json count, Json level = nullptr) {
    return {{"date", date}, {"weekday", weekday}, {"contributionCount", count}, {"contributionLevel", level}};
}

// The weeks are not checked here, so a test can put null or an object where the reader expects an
// array.
Json calendar(Json weeks, Json total = 12, Json url = "https://github.com/ada") {
    return {{"data",
             {{"viewer",
               {{"login", "ada"},
                {"url", url},
                {"contributionsCollection",
                 {{"contributionCalendar", {{"totalContributions", total}, {"weeks", weeks}}}}}}}}}};
}

TEST(GitHubContributionsReaderTest, QueryIsTheOneGitHubIsAsked) {
    // Only the length is pinned, so an edit that keeps 236 characters passes.
    EXPECT_EQ(GitHubContributionsReader::queryArgument().size(), 236u);
}

TEST(GitHubContributionsReaderTest, ParsesDaysWithTheirChecksAndLevels) {
    // Of the eight days in the first week three survive: the null entry, the two-part date and the
    // weekdays 7, -1 and null each cost one day. The null week goes too, as does the week whose
    // only day has the date "bad", which leaves two weeks.
    Json weeks = Json::array({
        {{"contributionDays",
          Json::array({day("2026-05-04", 1, 3, "THIRD_QUARTILE"), day("2026-05-03", 0, -3),
                       day("2026--05-05", 2, 2, "third_quartile"), nullptr, day("2026-05", 3, 1),
                       day("2026-05-06", 7, 1), day("2026-05-07", -1, 1), day("2026-05-08", nullptr, 1)})}},
        nullptr,
        {{"contributionDays", Json::array({day("bad", 0, 1)})}},
        {{"contributionDays", Json::array({day("2026-05-10", 0, 9, "FOURTH_QUARTILE")})}},
    });
    auto parsed = GitHubContributionsReader::parse(calendar(weeks, -5).dump());
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->login, "ada");
    EXPECT_EQ(parsed->profile, "https://github.com/ada");
    EXPECT_EQ(parsed->total, 0);
    ASSERT_EQ(parsed->weeks.size(), 2u);
    // A dash sorts before a digit, so the date with the doubled dash comes first. Its lower-case
    // level is not recognised and its count of 2 gives level 1 instead, while the count of -3
    // becomes 0 with level 0.
    const std::vector<GitHubContributionDay> first = {
        {"2026--05-05", 2, 2, 1}, {"2026-05-03", 0, 0, 0}, {"2026-05-04", 1, 3, 3}};
    EXPECT_EQ(parsed->weeks[0], first);  // sorted by the date text
    EXPECT_EQ(parsed->weeks[1][0].level, 4);

    // Null weeks read as an empty calendar and the total still counts; an object in the same place
    // makes the whole answer unreadable, as UnreadableAnswers shows.
    auto noWeeks = GitHubContributionsReader::parse(calendar(nullptr).dump());
    ASSERT_TRUE(noWeeks);
    EXPECT_TRUE(noWeeks->weeks.empty());
    EXPECT_EQ(noWeeks->total, 12);
}

TEST(GitHubContributionsReaderTest, ProfilesOnlyOnTheServiceHost) {
    // A refused address does not fail the parse: the profile falls back to the https address for
    // the login. The second one shows that ending in github.com is not enough without a dot before
    // it, whereas the gist subdomain below is accepted.
    for (const char* url :
         {"http://github.com/ada", "https://evilgithub.com/ada", "github.com/ada", "javascript:alert(1)"})
        EXPECT_EQ(GitHubContributionsReader::parse(calendar(Json::array(), 1, url).dump())->profile,
                  "https://github.com/ada")
            << url;
    EXPECT_EQ(GitHubContributionsReader::acceptedProfile("https://gist.github.com/ada"), "https://gist.github.com/ada");
}

TEST(GitHubContributionsReaderTest, UnreadableAnswers) {
    // A fractional count rejects the whole answer, unlike a bad weekday, which costs only its day.
    Json fraction = calendar(Json::array({{{"contributionDays", Json::array({day("2026-05-01", 1, 1.5)})}}}));
    Json noCalendar = calendar(Json::array());
    noCalendar["data"]["viewer"]["contributionsCollection"]["contributionCalendar"] = nullptr;
    Json wrongType = calendar(Json::object());
    for (const std::string& text : {fraction.dump(), noCalendar.dump(), wrongType.dump(), std::string("{}"),
                                    std::string("[1,2]"), std::string("\xff\xfe")})
        EXPECT_FALSE(GitHubContributionsReader::parse(text)) << text;
}

TEST(GitHubContributionsReaderTest, ReadsThroughGh) {
    FakeGh gh;
    // Exit status 1 and error text do not matter while the output holds a complete calendar.
    gh.answer("calendar", calendar(Json::array()).dump(), 1, "gh: something partial");
    auto reading = GitHubContributionsReader::read(gh.setup());
    EXPECT_TRUE(reading.state.is(Kind::ready));
    EXPECT_EQ(gh.calls().at(0), GitHubContributionsReader::arguments());
    // With no output to parse, the error text decides, and a failed host lookup counts as offline.
    gh.answer("calendar", "", 1, "Post \"https://api.github.com/graphql\": dial tcp: lookup api.github.com");
    EXPECT_EQ(GitHubContributionsReader::read(gh.setup()),
              (GitHubContributionsReading{GitHubAccountState::offline(), std::nullopt}));
}

// Builds a calendar past the parser, so odd dates and extreme counts get through. The weekday is
// the position in the week, and the level is 1 for a positive count and 0 otherwise.
GitHubContributions calendarOf(std::vector<std::vector<std::pair<std::string, std::int64_t>>> weeks) {
    GitHubContributions made{"ada", std::nullopt, 0, {}};
    for (const auto& week : weeks) {
        std::vector<GitHubContributionDay> days;
        std::int64_t weekday = 0;
        for (const auto& [date, count] : week)
            days.push_back({date, weekday++, count, count > 0 ? 1 : 0});
        made.weeks.push_back(days);
    }
    return made;
}

TEST(GitHubContributionsSummaryTest, Streaks) {
    struct Case {
        std::vector<std::int64_t> counts;
        std::int64_t current, longest;
    };
    // One zero at the end does not break the current streak: 3, 0, 2, 5, 0 still gives 2, from the
    // 5 and the 2. Two zeros do, so 1, 1, 0, 0 gives a current streak of 0 and a longest of 2.
    const Case cases[] = {
        {{3, 0, 2, 5, 0}, 2, 2}, {{1, 1, 0, 0}, 0, 2}, {{4, 4, 4}, 3, 3}, {{}, 0, 0}, {{0}, 0, 0},
    };
    for (const auto& c : cases) {
        std::vector<std::pair<std::string, std::int64_t>> week;
        // Every day carries the same date, so the streaks must follow the order of the days and
        // not gaps between dates.
        for (auto count : c.counts)
            week.emplace_back("2026-05-01", count);
        auto made = calendarOf({week});
        EXPECT_EQ(made.currentStreak(), c.current);
        EXPECT_EQ(made.longestStreak(), c.longest);
    }
    // Only the last week is summed, 2 + 5, and the 1 from the week before stays out.
    EXPECT_EQ(calendarOf({{{"a-b-c", 1}}, {{"a-b-c", 2}, {"a-b-c", 5}}}).latestWeekTotal(), 7);
    EXPECT_EQ(calendarOf({}).latestWeekTotal(), 0);
    // The sum must stop at the limits of the type, since plain signed addition would overflow
    // here, which is undefined in C++.
    constexpr auto most = std::numeric_limits<std::int64_t>::max(), least = std::numeric_limits<std::int64_t>::min();
    EXPECT_EQ(calendarOf({{{"a-b-c", most}, {"a-b-c", most}}}).latestWeekTotal(), most);
    EXPECT_EQ(calendarOf({{{"a-b-c", least}, {"a-b-c", -5}}}).latestWeekTotal(), least);
}

TEST(GitHubContributionsSummaryTest, MonthLabelsAndColumns) {
    // A label holds a column and a month. The first column gets one for May 1, the second adds
    // nothing new, and the third brings June.
    auto starting = calendarOf({{{"2026-05-01", 0}}, {{"2026-05-08", 0}}, {{"2026-06-05", 0}}});
    EXPECT_EQ(starting.monthStarts(), (std::vector<GitHubContributions::MonthLabel>{{0, 5}, {2, 6}}));
    // The first column starts late in April and gets no label, and the unreadable date is passed
    // over, so May is labelled at column 2.
    auto midMonth = calendarOf({{{"2026-04-26", 0}}, {{"odd", 0}}, {{"2026-05-03", 0}}, {{"2026-05-10", 0}}});
    EXPECT_EQ(midMonth.monthStarts(), (std::vector<GitHubContributions::MonthLabel>{{2, 5}}));

    GitHubContributionDay plain{"2026-07-01", 0, 0, 0};
    EXPECT_EQ(plain.month(), 7);
    for (const char* date : {"2026-07", "2026-x7-01", "2026-07-01-02"})
        EXPECT_EQ((GitHubContributionDay{date, 0, 0, 0}.month()), std::nullopt) << date;

    // Levels are clamped to 0 through 4, so 9 becomes 4 and -2 becomes 0. Weekday 8 has no slot in
    // a column and is left out.
    GitHubContributions made{"ada", std::nullopt, 0, {{{"d-1-1", 0, 0, 9}, {"d-1-1", 6, 0, -2}, {"d-1-1", 8, 0, 1}}}};
    auto columns = made.columns(53);
    // The 53 is an upper bound, so one week gives one column without padding.
    ASSERT_EQ(columns.size(), 1u);
    EXPECT_EQ(columns[0][0], 4);
    EXPECT_EQ(columns[0][6], 0);
    // An empty slot means no day was given, which differs from a day at level 0.
    EXPECT_EQ(columns[0][3], std::nullopt);
    EXPECT_TRUE(made.columns(0).empty());
    EXPECT_TRUE(made.columns(-1).empty());
}

class GitHubContributionsMonitorTest : public ::testing::Test {
  protected:
    // take copies the waiting reading without using it up, so later looks get the same one until
    // give replaces it.
    std::shared_ptr<GitHubContributionsMonitor> make() {
        auto monitor = GitHubContributionsMonitor::make([this] { return world.take(); }, *world.activity);
        monitor->onLook = [this] { ++looks; };
        return monitor;
    }
    void settle(GitHubContributionsMonitor& monitor) {
        ASSERT_TRUE(world.settle([&] { return !monitor.isLooking(); }));
    }
    static GitHubContributionsReading ready(std::int64_t total) {
        return {GitHubAccountState::ready(), GitHubContributions{"ada", "https://github.com/ada", total, {}}};
    }
    GitHubMonitorWorld<GitHubContributionsReading> world;
    int looks = 0;
};

TEST_F(GitHubContributionsMonitorTest, OfflineKeepsTheCalendarAndPollsEveryFiveMinutes) {
    auto monitor = make();
    int calendars = 0;
    auto subscription = monitor->contributions.subscribe([&](const auto&) { ++calendars; });
    world.give(ready(5));
    monitor->setWanted("a", true);
    monitor->look();  // one reading at a time
    settle(*monitor);
    EXPECT_EQ(world.reads, 1);
    EXPECT_EQ(looks, 1);
    const auto first = *monitor->checked;

    world.give({GitHubAccountState::offline(), std::nullopt});
    world.test.loop.advance(GitHubContributionsMonitor::interval);
    settle(*monitor);
    EXPECT_TRUE(monitor->state->is(Kind::offline));
    EXPECT_EQ((*monitor->contributions)->total, 5);
    EXPECT_EQ(*monitor->checked, first);
    EXPECT_EQ(monitor->poller().interval(), GitHubContributionsMonitor::offlineInterval);
    // No new reading was given, so this look gets the offline one again. It comes after the
    // shorter interval alone, which shows that the poller really changed pace.
    world.test.loop.advance(GitHubContributionsMonitor::offlineInterval);
    settle(*monitor);
    EXPECT_EQ(world.reads, 3);

    world.give(ready(5));
    world.test.loop.advance(GitHubContributionsMonitor::offlineInterval);
    settle(*monitor);
    EXPECT_EQ(monitor->poller().interval(), GitHubContributionsMonitor::interval);
    EXPECT_EQ(calendars, 1 + 1);  // the same calendar is not published again
    EXPECT_GT(**monitor->checked, *first);

    // Unlike offline, signed out drops both the calendar and the time of the last check.
    world.give({GitHubAccountState::signedOut(), std::nullopt});
    monitor->lookNow();
    settle(*monitor);
    EXPECT_EQ(*monitor->contributions, std::nullopt);
    EXPECT_EQ(*monitor->checked, std::nullopt);
}

TEST_F(GitHubContributionsMonitorTest, ProfileAndDemonstration) {
    auto monitor = make();
    // Without a calendar there is no profile to open, so the service's front page is used.
    monitor->openProfile();
    EXPECT_EQ(world.test.world->openedURLs(), std::vector<std::string>{"https://github.com"});

    const platform::Date shown(500);
    monitor->setDemo(ready(40), shown);
    EXPECT_TRUE(monitor->isDemo());
    EXPECT_EQ(*monitor->checked, shown);
    // A demonstration opens nothing, so the count stays at the one address from before.
    monitor->openProfile();
    EXPECT_EQ(world.test.world->openedURLs().size(), 1u);
    // A demonstration reading without a calendar keeps the one already shown, and without a date
    // it keeps the time too.
    monitor->setDemo(GitHubContributionsReading{GitHubAccountState::failed("x"), std::nullopt});
    EXPECT_EQ((*monitor->contributions)->total, 40);
    EXPECT_EQ(*monitor->checked, shown);
    monitor->look();
    EXPECT_FALSE(monitor->isLooking());
    EXPECT_EQ(looks, 3);

    monitor->setDemo(std::nullopt);  // no key: nothing is read
    EXPECT_TRUE(monitor->state->is(Kind::unknown));
    EXPECT_EQ(*monitor->contributions, std::nullopt);
    EXPECT_FALSE(monitor->isLooking());
    world.give(ready(1));
    // The order matters: the real reading has to be under way when the demonstration begins, or
    // there would be nothing to drop.
    monitor->setWanted("a", true);
    monitor->setDemo(ready(40));
    settle(*monitor);  // the real reading that was running is dropped
    EXPECT_EQ((*monitor->contributions)->total, 40);
}

}  // namespace
}  // namespace pellucor::kit
