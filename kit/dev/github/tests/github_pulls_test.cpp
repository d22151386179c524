/*
 * Checks how lists of pull requests are decoded from a GraphQL answer and how a monitor publishes
 * them. node and answer build JSON that is decoded directly as text or returned by FakeGh with an
 * exit status and error text. The monitor tests put a reading into the shared world, let a key,
 * the clock or a call start a read, and settle until refreshing is false. The reader copies
 * whatever reading is waiting when it runs, so the order of give and start decides what a test
 * sees.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "fake_gh.h"
#include "github_monitor_world.h"
#include "kit/dev/github/github_pulls_monitor.h"
#include "kit/dev/github/github_pulls_reader.h"

namespace pellucor::kit {
namespace {

using Json = nlohmann::json;
using Kind = GitHubAccountState::Kind;

// Holds the fields the tests need for a usable pull request. Author, commits, review decision and
// draft flag are left out, so a test adds just those it examines.
Json node(int number, const std::string& updated, const std::string& url = "") {
    return {{"number", number},
            {"title", "Pull " + std::to_string(number)},
            {"url", url.empty() ? "https://github.com/orbit/lantern/pull/" + std::to_string(number) : url},
            {"updatedAt", updated},
            {"repository", {{"nameWithOwner", "orbit/lantern"}}}};
}

// The counts are null unless given, and the totals then come from the usable nodes.
Json answer(Json reviewNodes, Json mineNodes, Json reviewCount = nullptr, Json mineCount = nullptr) {
    return {{"data",
             {{"viewer", {{"login", "ada"}}},
              {"review", {{"issueCount", reviewCount}, {"nodes", std::move(reviewNodes)}}},
              {"mine", {{"issueCount", mineCount}, {"nodes", std::move(mineNodes)}}}}}};
}

TEST(GitHubPullsReaderTest, QueryIsTheDocumentGitHubIsAsked) {
    EXPECT_EQ(GitHubPullsReader::queryArgument().size(), 612u);
    // The leading "query=" is the six characters that the test with the real gh cuts off before
    // comparing the query with what was sent.
    EXPECT_TRUE(GitHubPullsReader::queryArgument().starts_with("query=query {\n  viewer { login }\n"));
    EXPECT_EQ(GitHubPullsReader::arguments().size(), 4u);
}

TEST(GitHubPullsReaderTest, DecodesListsTotalsAndDropsWhatIsNoPullRequest) {
    // Four of the seven entries survive. Null, the empty object and the plain http address are
    // dropped, but an unreadable date only moves its pull request to the end. Number 2 is at 08:00
    // UTC once its offset is applied and is still the newest.
    Json reviews =
        Json::array({node(1, "2026-05-01T10:00:00Z"), nullptr, Json::object(), node(2, "2026-05-03T10:00:00+02:00"),
                     node(3, "not a date"), node(4, "2026-05-02T10:00:00Z", "http://github.com/orbit/lantern/pull/4"),
                     node(5, "2026-05-01T10:00:00Z")});
    reviews[0]["author"] = {{"login", "grace"}};
    Json mine = Json::array({node(7, "2026-05-04T10:00:00Z"), node(8, "2026-05-04T09:00:00Z")});
    // The null after the commit must not hide the state that the commit carries.
    mine[0]["commits"] = {
        {"nodes", Json::array({{{"commit", {{"statusCheckRollup", {{"state", "SUCCESS"}}}}}}, nullptr})}};
    mine[0]["reviewDecision"] = "APPROVED";
    mine[0]["isDraft"] = true;
    mine[1]["reviewDecision"] = "approved";
    mine[1]["commits"] = {{"nodes", Json::array({{{"commit", {{"statusCheckRollup", nullptr}}}}})}};
    // Without its repository a pull request is unusable, so only number 7 is left in this list.
    mine[1].erase("repository");

    auto reading = GitHubPullsReader::decode(answer(reviews, mine, 57, 1).dump());
    ASSERT_TRUE(reading);
    EXPECT_TRUE(reading->state.is(Kind::ready));
    EXPECT_EQ(reading->login, "ada");
    ASSERT_EQ(reading->reviews.size(), 4u);
    // Newest first, equal dates in answer order, unreadable dates last.
    EXPECT_EQ(reading->reviews[0].number, 2);
    EXPECT_EQ(reading->reviews[1].number, 1);
    EXPECT_EQ(reading->reviews[2].number, 5);
    EXPECT_EQ(reading->reviews[3].number, 3);
    EXPECT_EQ(reading->reviews[3].updated, platform::Date::distantPast());
    EXPECT_EQ(reading->reviews[1].author, "grace");
    // The reported count may exceed the list, because the answer carries only part of what was
    // found; here 57 stands beside four usable nodes.
    EXPECT_EQ(reading->reviewTotal, 57);
    ASSERT_EQ(reading->mine.size(), 1u);
    EXPECT_EQ(reading->mine[0].checks, GitHubPullRequest::Checks::passing);
    EXPECT_EQ(reading->mine[0].decision, GitHubPullRequest::Decision::approved);
    EXPECT_TRUE(reading->mine[0].isDraft);
    EXPECT_EQ(reading->mineTotal, 1);  // issueCount 1 is not below the list
    EXPECT_EQ(reading->mine[0].reference(), "orbit/lantern#7");
    EXPECT_EQ(reading->mine[0].shortReference(), "lantern#7");
    EXPECT_FALSE(reading->partial);

    // A count below the usable nodes gives way to them.
    auto small = GitHubPullsReader::decode(answer(Json::array({node(1, ""), node(2, "")}), Json::array(), 1).dump());
    EXPECT_EQ(small->reviewTotal, 2);
}

// An answer with more nodes than were asked for: each list keeps the newest
// twenty (a date equal to the last one kept loses to it), and the totals
// count every usable node.
TEST(GitHubPullsReaderTest, ListsHoldTwentyWhateverTheAnswerHolds) {
    // Turns a running hour into a timestamp, so a larger number is always a later date: 25 becomes
    // 2026-05-02T01:00:00Z. The day has a single digit, which holds for hours below 216.
    const auto hour = [](int hour) {
        return "2026-05-0" + std::to_string(1 + hour / 24) + "T" + (hour % 24 < 10 ? "0" : "") +
               std::to_string(hour % 24) + ":00:00Z";
    };
    Json reviews = Json::array(), mine = Json::array();
    for (int i = 0; i < 45; ++i)
        reviews.push_back(node(i, hour(i)));
    // This has the same date as number 25, which came earlier in the answer. The newest twenty run
    // from 44 down to 25, so the last place is contested and number 100 loses it, though it still
    // counts towards the total of 46.
    reviews.push_back(node(100, hour(25)));
    // Here the answer is already newest first, the reverse of the reviews: number 200 is at hour
    // 29 and number 229 at hour 0. Both input orders must keep the newest twenty, here 200 to 219.
    for (int i = 0; i < 30; ++i)
        mine.push_back(node(200 + i, hour(29 - i)));
    auto reading = GitHubPullsReader::decode(answer(reviews, mine, nullptr, 30).dump());
    ASSERT_TRUE(reading);
    ASSERT_EQ(reading->reviews.size(), GitHubPullsReader::listLimit);
    for (std::size_t i = 0; i < reading->reviews.size(); ++i)
        EXPECT_EQ(reading->reviews[i].number, 44 - static_cast<std::int64_t>(i));
    EXPECT_EQ(reading->reviewTotal, 46);
    ASSERT_EQ(reading->mine.size(), GitHubPullsReader::listLimit);
    EXPECT_EQ(reading->mine.front().number, 200);
    EXPECT_EQ(reading->mine.back().number, 219);
    EXPECT_EQ(reading->mineTotal, 30);
}

TEST(GitHubPullsReaderTest, ChecksAndDecisionsByExactText) {
    struct Case {
        Json rollup;
        std::optional<std::string> decision;
        GitHubPullRequest::Checks checks;
        std::optional<GitHubPullRequest::Decision> expected;
    };
    // Matching is by case, so "success" gives no checks at all. A required review is not a
    // decision, so it maps to nothing, just like a missing field.
    const Case cases[] = {
        {"FAILURE", "CHANGES_REQUESTED", GitHubPullRequest::Checks::failing,
         GitHubPullRequest::Decision::changesRequested},
        {"ERROR", "REVIEW_REQUIRED", GitHubPullRequest::Checks::failing, std::nullopt},
        {"EXPECTED", std::nullopt, GitHubPullRequest::Checks::pending, std::nullopt},
        {"success", std::nullopt, GitHubPullRequest::Checks::none, std::nullopt},
    };
    for (const auto& c : cases) {
        Json pull = node(1, "");
        pull["commits"] = {{"nodes", Json::array({{{"commit", {{"statusCheckRollup", {{"state", c.rollup}}}}}}})}};
        // Without a decision the key is absent, not null.
        if (c.decision) pull["reviewDecision"] = *c.decision;
        auto mapped = GitHubPullsReader::pullRequest(&pull);
        ASSERT_TRUE(mapped);
        EXPECT_EQ(mapped->checks, c.checks) << c.rollup;
        EXPECT_EQ(mapped->decision, c.expected);
    }
    // A null pointer stands for a missing node and gives no pull request.
    EXPECT_FALSE(GitHubPullsReader::pullRequest(nullptr));
}

TEST(GitHubPullsReaderTest, UnusableAnswers) {
    // Both lists must be present as objects, and a count given as text or nodes given as an object
    // spoil the whole answer. So does the number 7 as a node, although null or an empty object in
    // its place would only be skipped. The deeply nested text must come back as no answer instead
    // of exhausting the stack.
    const std::string unusable[] = {
        "",
        "not json",
        R"({"data": null})",
        R"({"data": {"review": {"nodes": []}}})",
        R"({"data": {"review": {}, "mine": {"issueCount": "3"}}})",
        R"({"data": {"review": {"nodes": {}}, "mine": {}}})",
        R"({"data": {"review": {"nodes": [7]}, "mine": {}}})",
        std::string(5000, '[') + std::string(5000, ']'),
    };
    for (const auto& text : unusable)
        EXPECT_FALSE(GitHubPullsReader::decode(text)) << text.substr(0, 60);
    // Two empty objects are enough for an answer: missing nodes read as empty lists and a null
    // viewer as no login. Errors beside them set partial, but an empty list of errors does not.
    auto partial = GitHubPullsReader::decode(
        R"({"data": {"viewer": null, "review": {}, "mine": {}}, "errors": [{"message": "x"}]})");
    ASSERT_TRUE(partial);
    EXPECT_TRUE(partial->partial);
    EXPECT_EQ(partial->login, std::nullopt);
    EXPECT_FALSE(GitHubPullsReader::decode(R"({"data": {"review": {}, "mine": {}}, "errors": []})")->partial);
}

TEST(GitHubPullsReaderTest, ReadsThroughGhAndClassifiesWhatIsNoAnswer) {
    FakeGh gh;
    const std::string complete = answer(Json::array({node(1, "2026-05-01T10:00:00Z")}), Json::array()).dump();
    // A complete answer counts even beside an error status.
    gh.answer("pulls", complete, 1, "gh: some GraphQL errors");
    auto reading = GitHubPullsReader::read(gh.setup());
    EXPECT_TRUE(reading.state.is(Kind::ready));
    EXPECT_EQ(reading.reviews.size(), 1u);
    ASSERT_EQ(gh.calls().size(), 1u);
    EXPECT_EQ(gh.calls()[0], GitHubPullsReader::arguments());

    // gh exits with 4 when it needs a login, and that status is enough without any text.
    gh.answer("pulls", "", 4, "");
    EXPECT_EQ(GitHubPullsReader::read(gh.setup()), GitHubPullsReading::empty(GitHubAccountState::signedOut()));
    // Null data is no answer, so the error text becomes the message, without its "gh: " prefix and
    // line end.
    gh.answer("pulls", "{\"data\": null}", 1, "gh: Something went wrong\n");
    EXPECT_EQ(GitHubPullsReader::read(gh.setup()).state, GitHubAccountState::failed("Something went wrong"));
    // The output can't be read and there is no error text to pass on, so a fixed message takes its
    // place.
    gh.answer("pulls", "\x01garbage\xff", 0, "");
    EXPECT_EQ(GitHubPullsReader::read(gh.setup()).state, GitHubAccountState::failed(GitHubCLI::saidNothing));
    gh.answer("pulls", "", 0, "");
    // The program hangs for 5 against a limit of 0.3, and running out of time counts as offline.
    gh.hang("pulls", 5);
    EXPECT_TRUE(GitHubPullsReader::read(gh.setup(0.3)).state.is(Kind::offline));
    GitHubCLISetup none = gh.setup();
    // An empty list of candidates leaves no program to run, which is told apart from one that
    // fails.
    none.candidates = std::vector<std::string>{};
    EXPECT_TRUE(GitHubPullsReader::read(none).state.is(Kind::noCLI));
}

class GitHubPullsMonitorTest : public ::testing::Test {
  protected:
    std::shared_ptr<GitHubPullsMonitor> make() {
        return GitHubPullsMonitor::make([this] { return world.take(); }, *world.activity);
    }
    void settle(GitHubPullsMonitor& monitor) {
        ASSERT_TRUE(world.settle([&] { return !*monitor.refreshing; }));
    }
    // The totals are left open, so they follow from the lists: two reviews give a total of 2.
    // Partial is true so that the tests can see it arrive and stay.
    static GitHubPullsReading ready(std::vector<int> numbers) {
        std::vector<GitHubPullRequest> list;
        for (int number : numbers)
            list.push_back({"https://github.com/o/r/pull/" + std::to_string(number), number, "t", "o/r"});
        return GitHubPullsReading(GitHubAccountState::ready(), "ada", list, {}, std::nullopt, std::nullopt, true);
    }
    GitHubMonitorWorld<GitHubPullsReading> world;
};

TEST_F(GitHubPullsMonitorTest, KeepsTheLastGoodListsWhileOfflineAndPollsFaster) {
    auto monitor = make();
    world.give(ready({1, 2}));
    monitor->setWanted("a", true);
    EXPECT_TRUE(*monitor->refreshing);
    monitor->refresh();  // one read at a time
    // A second key joins the read already running and does not start another.
    monitor->setWanted("b", true);
    settle(*monitor);
    EXPECT_EQ(world.reads, 1);
    EXPECT_EQ(monitor->reviews->size(), 2u);
    EXPECT_EQ(*monitor->reviewTotal, 2);
    EXPECT_TRUE(*monitor->partial);
    const auto firstChecked = *monitor->checked;
    ASSERT_TRUE(firstChecked);

    // This reading has empty lists, yet the monitor keeps the two reviews and their time, because
    // offline says nothing about what is on GitHub.
    world.give(GitHubPullsReading::empty(GitHubAccountState::offline()));
    world.test.loop.advance(GitHubPullsMonitor::interval);
    settle(*monitor);
    EXPECT_EQ(world.reads, 2);
    EXPECT_TRUE(monitor->state->is(GitHubAccountState::Kind::offline));
    EXPECT_EQ(monitor->reviews->size(), 2u);
    EXPECT_EQ(*monitor->checked, firstChecked);
    EXPECT_EQ(monitor->poller().interval(), GitHubPullsMonitor::offlineInterval);

    world.give(ready({3}));
    // Advancing by the offline interval alone is enough to bring the next read. After a ready
    // reading the poller returns to its normal pace.
    world.test.loop.advance(GitHubPullsMonitor::offlineInterval);
    settle(*monitor);
    EXPECT_EQ(world.reads, 3);
    EXPECT_EQ(monitor->reviews->front().number, 3);
    EXPECT_GT(**monitor->checked, *firstChecked);
    EXPECT_EQ(monitor->poller().interval(), GitHubPullsMonitor::interval);

    // Signed out clears all but `partial`.
    world.give(GitHubPullsReading::empty(GitHubAccountState::signedOut()));
    monitor->lookNow();
    settle(*monitor);
    EXPECT_TRUE(monitor->reviews->empty());
    EXPECT_EQ(*monitor->login, std::nullopt);
    EXPECT_EQ(*monitor->checked, std::nullopt);
    EXPECT_TRUE(*monitor->partial);

    // Polling goes on while at least one key wants it, so both are withdrawn. The count then stays
    // at four: the first read, the offline one, the recovery and the signed-out one.
    monitor->setWanted("a", false);
    monitor->setWanted("b", false);
    world.test.loop.advance(3 * GitHubPullsMonitor::interval);
    EXPECT_EQ(world.reads, 4);
}

TEST_F(GitHubPullsMonitorTest, PublishesOnlyWhatChanged) {
    auto monitor = make();
    // Subscribing delivers the current value at once, which is the leading 1 in each expected
    // count below.
    int states = 0, lists = 0, checks = 0;
    auto a = monitor->state.subscribe([&](const auto&) { ++states; });
    auto b = monitor->reviews.subscribe([&](const auto&) { ++lists; });
    auto c = monitor->checked.subscribe([&](const auto&) { ++checks; });
    for (const auto& reading : {GitHubPullsReading::empty(GitHubAccountState::failed("x")),
                                GitHubPullsReading::empty(GitHubAccountState::failed("x")),
                                GitHubPullsReading::empty(GitHubAccountState::failed("y")), ready({1}), ready({1})}) {
        world.give(reading);
        monitor->lookNow();
        settle(*monitor);
    }
    EXPECT_EQ(states, 1 + 3);  // x, y, ready
    // The failed readings leave the lists empty as they were, and the second ready one brings an
    // equal list, so only the first ready one is published.
    EXPECT_EQ(lists, 1 + 1);
    EXPECT_EQ(checks, 1 + 2);  // each ready reading stamps the time
}

TEST_F(GitHubPullsMonitorTest, OpensOnlyWebLinksAndLooksAgainAMinuteAfterTheLast) {
    auto monitor = make();
    world.give(ready({1}));
    monitor->setWanted("a", true);
    settle(*monitor);
    monitor->open(monitor->reviews->front());
    world.test.loop.advance(30);
    monitor->openLink("file:///etc/passwd");
    monitor->openLink("javascript:alert(1)");
    // An http link is opened as https, while the file, script and malformed links around it open
    // nothing.
    monitor->openLink("http://github.com/o/r/pull/2");
    monitor->openLink("not a link at all");
    EXPECT_EQ(world.test.world->openedURLs(),
              (std::vector<std::string>{"https://github.com/o/r/pull/1", "https://github.com/o/r/pull/2"}));
    // This is 89 seconds after the first link but only 59 after the last one opened. A minute
    // counted from the first would already have caused a read, so each opened link starts the wait
    // anew.
    world.test.loop.advance(59);
    EXPECT_EQ(world.reads, 1);
    world.test.loop.advance(1);
    settle(*monitor);
    EXPECT_EQ(world.reads, 2);

    monitor->openLink("https://example.invalid/x");
    // Withdrawing the only key also cancels the look that the link above would have caused.
    monitor->setWanted("a", false);
    world.test.loop.advance(120);
    EXPECT_EQ(world.reads, 2);
}

TEST_F(GitHubPullsMonitorTest, DemonstrationShowsGivenDataAndDropsRealReads) {
    auto monitor = make();
    world.give(ready({1}));
    monitor->setWanted("a", true);  // a read is running
    const platform::Date shown = platform::Date(1000);
    monitor->setDemo(ready({9}), shown);
    settle(*monitor);
    EXPECT_TRUE(monitor->isDemo());
    EXPECT_EQ(monitor->reviews->front().number, 9);
    EXPECT_EQ(*monitor->checked, shown);
    // An offline demonstration follows the same rule as a real offline reading: list and time stay
    // as they were.
    monitor->setDemo(GitHubPullsReading::empty(GitHubAccountState::offline()));
    EXPECT_TRUE(monitor->state->is(GitHubAccountState::Kind::offline));
    EXPECT_EQ(monitor->reviews->size(), 1u);
    EXPECT_EQ(*monitor->checked, shown);
    monitor->lookNow();
    EXPECT_FALSE(*monitor->refreshing);

    std::vector<GitHubAccountState> seen;
    auto subscription = monitor->state.subscribe([&](const auto& state) { seen.push_back(state); });
    monitor->setDemo(std::nullopt);
    // The first entry is the value delivered on subscribing. The monitor then goes through signed
    // out, the state that clears the lists, and ends at unknown until a real reading arrives.
    EXPECT_EQ(seen, (std::vector<GitHubAccountState>{GitHubAccountState::offline(), GitHubAccountState::signedOut(),
                                                     GitHubAccountState::unknown()}));
    EXPECT_TRUE(monitor->reviews->empty());
    // The key was never withdrawn, so leaving the demonstration starts a real read at once, and
    // take hands out the first reading again.
    EXPECT_TRUE(*monitor->refreshing);
    settle(*monitor);
    EXPECT_EQ(monitor->reviews->front().number, 1);
}

}  // namespace
}  // namespace pellucor::kit
