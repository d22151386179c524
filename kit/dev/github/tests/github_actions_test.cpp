/*
 * Checks how workflow runs get from gh's output to the monitor's published state. The reader tests
 * feed JSON straight to the pure decoding and merging steps, then run whole reads against the
 * scripted gh, whose answer files must be written before each read and whose call log shows what
 * was asked. The monitor tests replace the reader with canned readings and move a simulated clock,
 * so that polling intervals, reuse of the discovered repositories and pending looks can be checked
 * without waiting.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "fake_gh.h"
#include "github_monitor_world.h"
#include "kit/dev/github/github_actions_monitor.h"
#include "kit/dev/github/github_actions_reader.h"

namespace pellucor::kit {
namespace {

using Json = nlohmann::json;
using Kind = GitHubAccountState::Kind;
using Status = GitHubWorkflowRun::Status;

// A fixed time, so that ages such as exactly thirty days can be built to the second.
const platform::Date now = *platform::Date::fromISO8601("2026-06-01T12:00:00Z");

// Keeps the first 19 characters, "2026-06-01T12:00:00", and adds the zone, so whatever follows the
// seconds is dropped.
std::string iso(platform::Date date) { return date.iso8601().substr(0, 19) + "Z"; }

// Builds one complete run as the service would send it. An empty conclusion becomes JSON null, as
// for a run still under way, and all three dates are the same; tests then erase or replace single
// fields.
Json run(std::int64_t id, const std::string& status, const std::string& conclusion, platform::Date when,
         const std::string& repository = "orbit/lantern") {
    return {{"id", id},
            {"name", "CI"},
            {"status", status},
            {"conclusion", conclusion.empty() ? Json(nullptr) : Json(conclusion)},
            {"html_url", "https://github.com/" + repository + "/actions/runs/" + std::to_string(id)},
            {"created_at", iso(when)},
            {"run_started_at", iso(when)},
            {"updated_at", iso(when)},
            {"repository", {{"full_name", repository}}}};
}

// A name goes into a request path unescaped, so it must be exactly two non-empty parts around one
// slash. The cases fix the limit at 100 characters a part, 101 being refused, and refuse "..",
// spaces, non-ASCII letters and the characters that would begin a query or a fragment.
TEST(GitHubActionsReaderTest, RepositoryNamesThatMayReachAPath) {
    const std::string hundred(100, 'a');
    for (const std::string& name : std::vector<std::string>{"o/r", "a.b-c_d/x.y", hundred + "/" + hundred})
        EXPECT_TRUE(GitHubActionsReader::isValidRepository(name)) << name;
    for (const std::string& name : std::vector<std::string>{"o/r/x", "o/r/", "/r", "o/", "o r/x", "caf\u00e9/x", "../r",
                                                            "o/..", "o", hundred + "a/r", "o/r?per_page=100", "o/r#x"})
        EXPECT_FALSE(GitHubActionsReader::isValidRepository(name)) << name;
    EXPECT_EQ(GitHubActionsReader::runsPath("o/r"), "repos/o/r/actions/runs?per_page=10");
}

TEST(GitHubActionsReaderTest, StatusTable) {
    using Text = std::optional<std::string>;
    struct Case {
        Text status, conclusion;
        Status expected;
    };
    // The rows pin the order of the tests in Status::from. "in_progress" with "failure" is running
    // because the status is tried first; "timed_out" with no status is failed because the
    // conclusion decides alone; "Success" differs in case, matches nothing, and leaves "completed"
    // to give skipped.
    const Case cases[] = {
        {"in_progress", "failure", Status::running},
        {"requested", {}, Status::queued},
        {"pending", "success", Status::queued},
        {"waiting", {}, Status::waiting},
        {"completed", "success", Status::passed},
        {"completed", "startup_failure", Status::failed},
        {{}, "timed_out", Status::failed},
        {"completed", "cancelled", Status::cancelled},
        {"completed", "action_required", Status::actionRequired},
        {"completed", "stale", Status::skipped},
        {"completed", {}, Status::skipped},
        {"completed", "Success", Status::skipped},
        {{}, {}, Status::queued},
        {"odd", "odd", Status::queued},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Status::from(c.status, c.conclusion), c.expected)
            << c.status.value_or("-") << " " << c.conclusion.value_or("-");
    EXPECT_EQ(Status(Status::actionRequired).label(), "Needs approval");
    EXPECT_EQ(Status::fromRawValue("actionRequired"), Status(Status::actionRequired));
    // "Passed" is the label; the raw value is "passed", and only that is accepted.
    EXPECT_EQ(Status::fromRawValue("Passed"), std::nullopt);
}

// Checks which repositories a discovery keeps: those with a usable name, neither archived nor
// disabled, and pushed to within the window, up to the limit.
TEST(GitHubActionsReaderTest, RecentRepositoriesWithinThirtyDays) {
    auto repository = [](const std::string& name, Json pushed) {
        return Json::object({{"full_name", name}, {"pushed_at", std::move(pushed)}});
    };
    Json archived = repository("o/archived", iso(now - 3600));
    archived["archived"] = true;
    Json disabled = repository("o/disabled", iso(now));
    disabled["disabled"] = true;
    // Thirty days are 30 * 86400 = 2592000 seconds. A push exactly that old still counts and one a
    // second older does not; a null push date leaves the repository out.
    Json list =
        Json::array({repository("o/bad name", iso(now)), repository("o/edge", iso(now - 2592000)),
                     repository("o/old", iso(now - 2592001)), repository("o/never", nullptr), disabled, archived});
    // Eight more usable entries, an hour apart, so that the limit of six has something to cut.
    for (int i = 0; i < 8; ++i)
        list.push_back(repository("o/r" + std::to_string(i), iso(now - 3600.0 * i)));
    auto recent = GitHubActionsReader::recentRepositories(list.dump(), now, 6);
    // "o/edge" has the oldest push of those kept yet comes first, so the order of the answer is
    // preserved and not sorted again by date. It and r0 to r4 make six.
    EXPECT_EQ(recent, (std::vector<std::string>{"o/edge", "o/r0", "o/r1", "o/r2", "o/r3", "o/r4"}));
    EXPECT_EQ(GitHubActionsReader::recentRepositories("[]", now, 6), std::vector<std::string>{});
    // An error object or a null entry gives no list at all, which callers can tell apart from the
    // empty list that "[]" gives.
    EXPECT_FALSE(GitHubActionsReader::recentRepositories(R"({"message": "Bad credentials"})", now, 6));
    EXPECT_FALSE(GitHubActionsReader::recentRepositories(R"([null])", now, 6));
}

// Each run below differs from a complete one in a single respect or a few. Of the eight, 1, 4, 6
// and 8 survive in their original order; the others lack an id, an https page with a host, or any
// way to name the repository.
TEST(GitHubActionsReaderTest, DecodesRunsAndDropsTheUnusableOnes) {
    Json runs = Json::array({run(1, "completed", "success", now)});
    Json http = run(2, "completed", "success", now);
    http["html_url"] = "http://github.com/o/r/actions/runs/2";
    Json noId = run(3, "completed", "success", now);
    noId.erase("id");
    // Without a repository object the name comes from the page's path, "o/r". Without
    // run_started_at the start falls back to created_at, and without updated_at the update falls
    // back to the start.
    Json fromPage = run(4, "queued", "", now);
    fromPage.erase("repository");
    fromPage.erase("run_started_at");
    fromPage.erase("updated_at");
    fromPage["created_at"] = "2026-05-30T10:00:00Z";
    fromPage["html_url"] = "https://github.com/o/r/actions/runs/4";
    // One slash after the scheme leaves the address without a host, so the run is dropped although
    // it begins with "https:".
    Json noHost = run(7, "completed", "success", now);
    noHost["html_url"] = "https:/o/r/actions/runs/7";
    // The page's path has one piece, which cannot give both an owner and a name.
    Json shortPage = run(5, "queued", "", now);
    shortPage.erase("repository");
    shortPage["html_url"] = "https://github.com/only";
    // An id and a usable page are enough: the dates become the distant past and the workflow gets
    // a stock name.
    Json bare = {{"id", 6}, {"html_url", "https://github.com/o/r/actions/runs/6"}};
    // An empty name is no name: the page's path names the repository.
    Json emptyName = run(8, "completed", "success", now);
    emptyName["repository"] = {{"full_name", ""}};
    emptyName["html_url"] = "https://github.com/o/e/actions/runs/8";
    runs.insert(runs.end(), {http, noId, fromPage, shortPage, bare, noHost, emptyName});
    auto decoded = GitHubActionsReader::decodeRuns(Json({{"workflow_runs", runs}}).dump());
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->size(), 4u);
    EXPECT_EQ((*decoded)[3].repository, "o/e");
    EXPECT_EQ((*decoded)[0].status, Status::passed);
    EXPECT_EQ((*decoded)[1].repository, "o/r");
    EXPECT_EQ((*decoded)[1].started, *platform::Date::fromISO8601("2026-05-30T10:00:00Z"));
    EXPECT_EQ((*decoded)[1].updated, (*decoded)[1].started);
    EXPECT_EQ((*decoded)[2].started, platform::Date::distantPast());
    EXPECT_EQ((*decoded)[2].workflow, "Workflow");
    EXPECT_EQ((*decoded)[2].repositoryName(), "r");

    // A missing id above cost only that run, but an id of the wrong type, or an entry that is not
    // an object, rejects the whole answer. So do a missing run list and text that is not JSON.
    for (const char* text : {R"({})", R"({"workflow_runs": [null]})", R"({"workflow_runs": [{"id": 1.5}]})",
                             R"({"workflow_runs": [{"id": "1"}]})", R"([])", "garbage"})
        EXPECT_FALSE(GitHubActionsReader::decodeRuns(text)) << text;
    EXPECT_EQ(GitHubActionsReader::decodeRuns(R"({"workflow_runs": []})")->size(), 0u);

    // An answer with more runs than were asked for: the first ten.
    Json many = Json::array();
    for (int id = 1; id <= 25; ++id)
        many.push_back(run(id, "completed", "success", now));
    auto first = GitHubActionsReader::decodeRuns(Json({{"workflow_runs", many}}).dump());
    ASSERT_EQ(first->size(), static_cast<std::size_t>(GitHubActionsReader::runsPerRepository));
    // The ids count up from 1, so a last id of 10 shows that the cut keeps the front of the
    // answer.
    EXPECT_EQ(first->back().id, 10);
}

// Checks the order, the removal of repeats and the limit together: active runs first, the latest
// first within each group, and one run for each id.
TEST(GitHubActionsReaderTest, MergePutsRunsUnderWayFirst) {
    std::vector<GitHubWorkflowRun> runs;
    auto add = [&](std::int64_t id, Status status, double minutesAgo) {
        GitHubWorkflowRun one;
        one.id = id;
        one.status = status;
        one.started = one.updated = now - minutesAgo * 60;
        runs.push_back(one);
    };
    for (int i = 0; i < 20; ++i)
        add(100 + i, Status::passed, i);
    // Run 0 started 100 minutes ago and run 4 started 96 minutes ago, so the newest-first order is
    // 4, 3, 2, 1, 0. All five are older than the passed runs and still go ahead of them.
    for (int i = 0; i < 5; ++i)
        add(i, Status::running, 100 - i);  // the latest started last
    add(100, Status::failed, 0);           // a repeated id: the first one stays
    auto merged = GitHubActionsReader::merge(runs, 12);
    ASSERT_EQ(merged.size(), 12u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(merged[static_cast<size_t>(i)].id, 4 - i);
    // Five running ones leave 12 - 5 = 7 places, which go to 100 through 106, the most recent of
    // the passed runs.
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(merged[static_cast<size_t>(5 + i)].id, 100 + i);
    // Place 5 holds id 100. Had the repeat added last replaced the first one, it would be failed
    // here.
    EXPECT_EQ(merged[5].status, Status::passed);
}

// Runs whole reads against the scripted gh. Answers are files named after the request path, so a
// test can replace one between two reads and the next call picks it up.
class GitHubActionsReadTest : public ::testing::Test {
  protected:
    // Sets the answer for one repository's runs. The JSON goes to standard output even when the
    // exit status reports a failure.
    void answerRuns(const std::string& repository, Json runs, int status = 0, const std::string& errors = "") {
        gh.answer(FakeGh::keyOf(GitHubActionsReader::runsPath(repository)), Json({{"workflow_runs", runs}}).dump(),
                  status, errors);
    }
    FakeGh gh;
    const std::string discovery = FakeGh::keyOf(GitHubActionsReader::repositoriesPath);
};

TEST_F(GitHubActionsReadTest, DiscoversThenAsksEachRepositoryInParallel) {
    // read() is given no time, so the push dates must be recent by the real clock or discovery
    // would leave the repositories out.
    const auto today = platform::Date::now();
    gh.answer(discovery, Json::array({{{"full_name", "o/a"}, {"pushed_at", iso(today)}},
                                      {{"full_name", "o/b"}, {"pushed_at", iso(today)}}})
                             .dump());
    answerRuns("o/a", Json::array({run(1, "completed", "success", today, "o/a")}));
    answerRuns("o/b", Json::array(), 1, "gh: HTTP 404: Not Found");
    // The only pick has no slash and is discarded, which leaves no picks and no found list, so a
    // discovery runs. One repository answers and the other fails: the reading is ready but
    // partial.
    auto reading = GitHubActionsReader::read({"not valid"}, std::nullopt, gh.setup());
    EXPECT_TRUE(reading.state.is(Kind::ready));
    EXPECT_EQ(reading.repositories, (std::vector<std::string>{"o/a", "o/b"}));
    EXPECT_EQ(reading.runs.size(), 1u);
    EXPECT_TRUE(reading.partial);
    auto calls = gh.calls();
    // One discovery and two run lists. Only the discovery has a fixed place in the log, since the
    // other two run side by side.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0], (std::vector<std::string>{"api", "-H", "Accept: application/vnd.github+json",
                                                  GitHubActionsReader::repositoriesPath}));

    // Every repository failing gives the first failure's state; a found list
    // is used without a discovery, its entries checked like picks.
    answerRuns("o/a", Json::array(), 1, "gh: HTTP 403: API rate limit exceeded for user");
    // "o/../b" has three parts and is dropped, leaving two repositories. Both fail, with 403 and
    // 404, and the state follows the order asked and not the order in which the calls end.
    reading = GitHubActionsReader::read({}, std::vector<std::string>{"o/a", "o/../b", "o/b"}, gh.setup());
    EXPECT_EQ(reading.state, GitHubAccountState::failed("HTTP 403: API rate limit exceeded for user"));
    EXPECT_EQ(reading.repositories, (std::vector<std::string>{"o/a", "o/b"}));
    EXPECT_TRUE(reading.runs.empty());
    // Three calls before and two now; a discovery would have made it six.
    EXPECT_EQ(gh.calls().size(), 5u);

    // The same pick twice: two calls, each run once.
    answerRuns("o/a", Json::array({run(1, "completed", "success", today, "o/a")}));
    reading = GitHubActionsReader::read({"o/a", "o/a"}, std::nullopt, gh.setup());
    EXPECT_EQ(reading.runs.size(), 1u);
    // The repeated pick stays in the list of repositories, while its run, returned twice with the
    // same id, is merged into one.
    EXPECT_EQ(reading.repositories.size(), 2u);
    EXPECT_EQ(gh.calls().size(), 7u);
}

// Covers the readings that carry no runs: nothing to ask, an unusable discovery, a signed-out
// account and a timeout. A found list that is present but empty differs from an absent one, which
// would start a discovery.
TEST_F(GitHubActionsReadTest, OutcomesWithoutRuns) {
    // Nothing to ask: gh is found, nothing is run.
    EXPECT_EQ(GitHubActionsReader::read({}, std::vector<std::string>{}, gh.setup()),
              (GitHubActionsReading{GitHubAccountState::ready(), {}, {}, false}));
    EXPECT_TRUE(gh.calls().empty());
    // An error object where the list belongs, with nothing on standard error.
    gh.answer(discovery, R"({"message": "Not Found"})");
    // gh exits with 0 here, so the failure comes from decoding. The message inside the JSON is not
    // passed on; the stock text for a silent gh is used.
    EXPECT_EQ(GitHubActionsReader::read({}, std::nullopt, gh.setup()).state,
              GitHubAccountState::failed(GitHubCLI::saidNothing));
    // Exit status 4 alone means signed out, even with no output to explain it.
    gh.answer(discovery, "", 4);
    EXPECT_TRUE(GitHubActionsReader::read({}, std::nullopt, gh.setup()).state.is(Kind::signedOut));
    // Every repository timing out.
    gh.hang(FakeGh::keyOf(GitHubActionsReader::runsPath("o/a")), 5);
    // The script sleeps for 5 seconds and the limit is 0.3, so the call is cut off and counts as
    // offline. The repository asked is still reported.
    auto reading = GitHubActionsReader::read({"o/a"}, std::nullopt, gh.setup(0.3));
    EXPECT_TRUE(reading.state.is(Kind::offline));
    EXPECT_EQ(reading.repositories, std::vector<std::string>{"o/a"});
}

// With no process started there are no results to merge, and that must not pass for a ready
// reading without runs.
TEST_F(GitHubActionsReadTest, NoProcessStartingIsAFailureNotAnEmptySuccess) {
    const std::string broken = gh.folder + "/broken-gh";
    // The file exists and is executable, so it is located as gh, but its interpreter is missing
    // and the start fails.
    std::ofstream(broken) << "#!/nonexistent/interpreter\n";
    ::chmod(broken.c_str(), 0755);
    GitHubCLISetup setup = gh.setup();
    setup.candidates = {broken};
    auto reading = GitHubActionsReader::read({"o/a", "o/b"}, std::nullopt, setup);
    EXPECT_EQ(reading.state, GitHubAccountState::failed("GitHub CLI couldn’t start"));
    EXPECT_EQ(reading.repositories, (std::vector<std::string>{"o/a", "o/b"}));
    // With no picks it is the discovery that fails to start, and the state is the same.
    EXPECT_EQ(GitHubActionsReader::read({}, std::nullopt, setup).state,
              GitHubAccountState::failed("GitHub CLI couldn’t start"));
}

// Drives the monitor with readings handed out by the shared world in place of gh, and records the
// arguments of each read so that tests can tell a discovery from a reused list.
class GitHubActionsMonitorTest : public ::testing::Test {
  protected:
    struct Asked {
        std::vector<std::string> picked;
        std::optional<std::vector<std::string>> found;
    };
    std::shared_ptr<GitHubActionsMonitor> make() {
        // The inner block ends the lock before world.take() is called, so that call is free to use
        // the same lock.
        return GitHubActionsMonitor::make(
            [this](const auto& picked, const auto& found) {
                {
                    std::lock_guard guard(world.lock);
                    asked.push_back({picked, found});
                }
                return world.take();
            },
            *world.activity);
    }
    // Waits until no read is under way. A failed ASSERT in a helper leaves only the helper, so the
    // test itself goes on after it.
    void settle(GitHubActionsMonitor& monitor) {
        ASSERT_TRUE(world.settle([&] { return !*monitor.refreshing; }));
    }
    // Makes a ready reading with one run for each status, numbered from 1. The default repository
    // list is what a discovery would have reported.
    static GitHubActionsReading ready(std::vector<Status> statuses, std::vector<std::string> repositories = {"o/a"}) {
        GitHubActionsReading reading{GitHubAccountState::ready(), {}, std::move(repositories), false};
        std::int64_t id = 1;
        for (auto status : statuses) {
            GitHubWorkflowRun one;
            one.id = id++;
            one.status = status;
            one.url = "https://github.com/o/a/actions/runs/" + std::to_string(one.id);
            reading.runs.push_back(one);
        }
        return reading;
    }
    GitHubMonitorWorld<GitHubActionsReading> world;
    std::vector<Asked> asked;
};

// Follows one timeline. Reads fall at 0, 30, 210, 270, 450 and 630 seconds, the gaps set by
// whether the last reading had active runs, had none or was offline. The repositories discovered
// at 0 serve until 600 seconds have passed, so only the first and last reads discover.
TEST_F(GitHubActionsMonitorTest, IntervalsFollowTheRunsAndDiscoveryIsReusedForTenMinutes) {
    auto monitor = make();
    world.give(ready({Status::running}));
    monitor->setWanted("a", true);
    settle(*monitor);
    EXPECT_EQ(*monitor->recent, std::vector<std::string>{"o/a"});
    ASSERT_TRUE(monitor->found());
    EXPECT_TRUE(monitor->hasActiveRuns());
    EXPECT_EQ(monitor->poller().interval(), GitHubActionsMonitor::activeInterval);

    world.give(ready({Status::passed}));
    world.test.loop.advance(GitHubActionsMonitor::activeInterval);
    settle(*monitor);
    EXPECT_EQ(monitor->poller().interval(), GitHubActionsMonitor::idleInterval);
    EXPECT_FALSE(monitor->hasActiveRuns());

    // An offline reading brings no runs of its own. It changes the interval but leaves the earlier
    // runs and the time of the last check in place.
    world.give({GitHubAccountState::offline(), {}, {}, false});
    world.test.loop.advance(GitHubActionsMonitor::idleInterval);
    settle(*monitor);
    EXPECT_EQ(monitor->poller().interval(), GitHubActionsMonitor::offlineInterval);
    EXPECT_EQ(monitor->runs->size(), 1u);  // the last good runs stay
    EXPECT_TRUE(*monitor->checked);

    world.give(ready({Status::passed}));
    world.test.loop.advance(GitHubActionsMonitor::offlineInterval);  // 30 + 180 + 60 s: under 600 s
    settle(*monitor);
    world.test.loop.advance(GitHubActionsMonitor::idleInterval);  // 450 s: still reused
    settle(*monitor);
    world.test.loop.advance(GitHubActionsMonitor::idleInterval);  // 630 s: a new discovery
    settle(*monitor);
    ASSERT_EQ(asked.size(), 6u);
    // No found list asks the reader to discover; the four reads after it pass on the list it
    // returned.
    EXPECT_EQ(asked[0].found, std::nullopt);
    for (size_t index : {1u, 2u, 3u, 4u})
        EXPECT_EQ(asked[index].found, std::vector<std::string>{"o/a"}) << index;
    EXPECT_EQ(asked[5].found, std::nullopt);
}

// Changing the picks while a read is running must not be lost: the running read finishes with the
// old picks and another follows with the new ones.
TEST_F(GitHubActionsMonitorTest, APickChangedDuringAReadIsReadWhenItComesBack) {
    auto monitor = make();
    world.give(ready({Status::passed}, {"o/a"}));
    monitor->setPicked({"o/x"});  // no key yet: no read
    EXPECT_FALSE(*monitor->refreshing);
    monitor->setWanted("a", true);
    monitor->setPicked({"o/y"});
    // refreshing stays true across both reads, so a single wait covers them.
    settle(*monitor);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].picked, std::vector<std::string>{"o/x"});
    EXPECT_EQ(asked[1].picked, std::vector<std::string>{"o/y"});
    // Setting the same picks again is no change and starts nothing.
    monitor->setPicked({"o/y"});
    EXPECT_FALSE(*monitor->refreshing);
    // A read of picks changes neither the found list nor `recent`.
    EXPECT_FALSE(monitor->found());
    EXPECT_TRUE(monitor->recent->empty());
}

// Unlike an offline reading, a signed-out one discards the runs, the repositories and the time of
// the last check. The second half checks that demonstration data stops polling and that leaving it
// starts afresh.
TEST_F(GitHubActionsMonitorTest, SignedOutClearsEverythingAndTheDemonstrationStandsAlone) {
    auto monitor = make();
    world.give(ready({Status::passed}));
    monitor->setWanted("a", true);
    settle(*monitor);
    world.give({GitHubAccountState::signedOut(), {}, {}, false});
    monitor->lookNow();
    settle(*monitor);
    EXPECT_TRUE(monitor->runs->empty());
    EXPECT_TRUE(monitor->recent->empty());
    EXPECT_FALSE(monitor->found());
    EXPECT_EQ(*monitor->checked, std::nullopt);

    // The recent list comes from the second argument, hence three entries although the reading
    // names one repository.
    monitor->setDemo(ready({Status::queued}, {"d/1"}), {"d/1", "d/2", "d/3"});
    EXPECT_TRUE(monitor->isDemo());
    EXPECT_EQ(monitor->recent->size(), 3u);
    EXPECT_EQ(monitor->runs->size(), 1u);
    const int reads = world.reads;
    // Two idle intervals would bring further reads from a live monitor; the demonstration makes
    // none.
    world.test.loop.advance(GitHubActionsMonitor::idleInterval * 2);
    EXPECT_EQ(world.reads, reads);

    // Both pages open, yet together they ask for a single later look, which the last count below
    // confirms.
    monitor->open(monitor->runs->front());
    monitor->open(monitor->runs->front());
    EXPECT_EQ(world.test.world->openedURLs().size(), 2u);
    // Leaving the demonstration resets the state and reads at once, because the key "a" set before
    // it is still wanted.
    monitor->setDemo(std::nullopt, {});
    EXPECT_TRUE(monitor->state->is(GitHubAccountState::Kind::unknown));
    EXPECT_TRUE(*monitor->refreshing);
    settle(*monitor);
    EXPECT_EQ(world.reads, reads + 1);
    world.test.loop.advance(GitHubActionsMonitor::lookSoonDelay);  // the look after the pages opened
    settle(*monitor);
    EXPECT_EQ(world.reads, reads + 2);
}

}  // namespace
}  // namespace pellucor::kit
