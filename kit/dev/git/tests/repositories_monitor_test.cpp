/*
 * Drives the repositories monitor against real repositories, running the event loop by hand until
 * its reads are done. The fixture reaches git through a link of its own and counts both the
 * searches for git and the published states, so the tests can tell a shared or skipped read from a
 * repeated one. Each test changes what is wanted, what is on disk or which git is there, settles,
 * and then checks the states.
 */
#include "kit/dev/git/repositories_monitor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

#include "git_test_repositories.h"
#include "kit/dev/activity/tests/activity_test_world.h"

namespace pellucor::kit {
namespace {

class RepositoriesMonitorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A link inside the temporary folder can be removed or replaced without touching the
        // machine's git.
        gitLink = repos.root + "/git";
        std::filesystem::create_symlink("/usr/bin/git", gitLink);
        activity = PellucorActivity::make(platform::NotificationCenter::workspaceCenter(), *test.bus);
        monitor = RepositoriesMonitor::make(
            [this]() -> std::optional<std::string> {
                ++searches;
                return DevTool::firstExecutable({gitLink});
            },
            *activity);
        subscription = monitor->states.subscribe([this](const auto&) { ++publications; });
        // Starts the count afresh, so a call made while subscribing is not counted.
        publications = 0;
    }
    // Until no read is queued or running.
    void settle(const std::vector<std::string>& paths) {
        // `isReading` is asked again on each turn of the loop, until none of the paths is being
        // read.
        ASSERT_TRUE(test.loop.runUntil([&] {
            for (const auto& path : paths)
                if (monitor->isReading(path)) return false;
            return true;
        }));
    }

    // Members are released in reverse order, so the subscription and the monitor go before the
    // activity, repositories and loop declared above them.
    ActivityTestWorld test;
    GitRepositories repos;
    std::string gitLink;
    std::shared_ptr<PellucorActivity> activity;
    std::shared_ptr<RepositoriesMonitor> monitor;
    platform::Subscription subscription;
    // Atomic so that the search may count on another thread than the one that checks it.
    std::atomic<int> searches = 0;
    int publications = 0;
};

TEST_F(RepositoriesMonitorTest, ClientsShareReadsAndEqualResultsPublishNothing) {
    const auto a = repos.repository("a"), b = repos.repository("b"), c = repos.repository("c");
    monitor->setWanted(std::vector{a, b}, "one");
    EXPECT_TRUE(monitor->isReading(a));
    settle({a, b});
    EXPECT_EQ(monitor->states->size(), 2u);
    EXPECT_EQ(monitor->hasGit.value(), true);
    // One publication for each of the two new states.
    EXPECT_EQ(publications, 2);

    monitor->setWanted(std::vector{b, c}, "two");
    // b was already read for "one", so a second client wanting it starts no new read; only c is
    // new.
    EXPECT_FALSE(monitor->isReading(b));
    EXPECT_TRUE(monitor->isReading(c));
    settle({c});
    EXPECT_EQ(publications, 3);

    monitor->setWanted(std::nullopt, "one");
    EXPECT_FALSE(monitor->isReading(a));
    monitor->refresh();  // a is no longer wanted, b and c read the same
    EXPECT_FALSE(monitor->isReading(a));
    settle({b, c});
    EXPECT_EQ(publications, 3);
    // a's last state stays although no client wants it now.
    EXPECT_EQ(monitor->states->size(), 3u);

    // A path wanted again while it is read is not queued twice.
    monitor->refresh();
    monitor->setWanted(std::vector{b}, "three");
    monitor->refresh();
    settle({b, c});
}

TEST_F(RepositoriesMonitorTest, GitThatGoesAwayIsLookedForAgain) {
    const auto a = repos.repository("a");
    monitor->setWanted(std::vector{a}, "one");
    settle({a});
    EXPECT_EQ(monitor->git(), gitLink);
    const int searched = searches;

    std::filesystem::remove(gitLink);
    monitor->refresh();
    settle({a});
    // The read uses the remembered path, finds nothing there and makes the monitor forget it, so
    // the next refresh has to search.
    EXPECT_EQ(monitor->states->at(a).problem, RepositoryProblem::of(RepositoryProblem::Kind::noGit));
    EXPECT_EQ(monitor->git(), std::nullopt);
    EXPECT_EQ(monitor->hasGit.value(), false);
    EXPECT_EQ(searches, searched);  // the known git was tried, and failed

    monitor->refresh();
    settle({a});
    EXPECT_EQ(searches, searched + 1);
    std::filesystem::create_symlink("/usr/bin/git", gitLink);
    monitor->refresh();
    settle({a});
    EXPECT_TRUE(monitor->states->at(a).status);
    EXPECT_EQ(monitor->hasGit.value(), true);

    // So is one that is there but can no longer be run: it says why, and
    // the next read looks for git again.
    std::filesystem::remove(gitLink);
    // The link must be gone first, or this would write through it to the real git. The new file
    // has no execute permission, so starting it fails with an error other than a missing file.
    repos.write(gitLink, "#!/bin/sh\nexec /usr/bin/git \"$@\"\n");
    monitor->refresh();
    settle({a});
    EXPECT_EQ(monitor->states->at(a).problem->sentence(), "Git couldn\u2019t be started: Permission denied");
    EXPECT_EQ(monitor->git(), std::nullopt);
    EXPECT_EQ(monitor->hasGit.value(), false);
    std::filesystem::permissions(gitLink, std::filesystem::perms::owner_all);
    monitor->refresh();
    settle({a});
    EXPECT_TRUE(monitor->states->at(a).status);
    // The three searches are the one that found nothing, the one after the link came back and the
    // one after the script became executable.
    EXPECT_EQ(searches, searched + 3);
}

TEST_F(RepositoriesMonitorTest, PollsEveryIntervalUnlessPaused) {
    const auto a = repos.repository("a");
    monitor->setWanted(std::vector{a}, "one");
    settle({a});
    repos.write(a + "/new.txt", "x");
    activity->pause(PellucorActivity::Pause::asleep);
    // A whole interval passes while paused and starts no read; resuming then starts the overdue
    // one at once.
    test.loop.advance(RepositoriesMonitor::interval);
    EXPECT_FALSE(monitor->isReading(a));
    activity->resume(PellucorActivity::Pause::asleep);
    EXPECT_TRUE(monitor->isReading(a));
    settle({a});
    // The untracked new.txt is the single change.
    EXPECT_EQ(monitor->states->at(a).status->changeCount, 1);
}

TEST_F(RepositoriesMonitorTest, TheDemoShowsGivenStatesAndDropsReads) {
    const auto a = repos.repository("a");
    monitor->setWanted(std::vector{a}, "one");
    RepositoriesMonitor::States demo{{"/demo/x", RepositoryState::failure(RepositoryProblem::failed("shown"))}};
    // The read still under way must not add its result, so after settling the states equal the
    // demo's exactly.
    monitor->showDemo(demo);  // while a's read runs
    settle({a});
    EXPECT_EQ(*monitor->states, demo);
    EXPECT_EQ(monitor->hasGit.value(), true);
    monitor->refresh();
    EXPECT_FALSE(monitor->isReading(a));

    monitor->showDemo(std::nullopt);
    EXPECT_TRUE(monitor->states->empty());
    EXPECT_EQ(monitor->hasGit.value(), std::nullopt);
    // a is still wanted, so leaving the demo reads it again without another `setWanted`.
    settle({a});
    EXPECT_TRUE(monitor->states->contains(a));
}

TEST_F(RepositoriesMonitorTest, TopFolder) {
    const auto a = repos.repository("a");
    std::filesystem::create_directories(a + "/sub/deeper");
    // The outer optional tells whether the callback has run, the inner one whether a top folder
    // was found.
    std::optional<std::optional<std::string>> answer;
    monitor->topFolder(a + "/sub/deeper", [&](auto found) { answer = found; });
    ASSERT_TRUE(test.loop.runUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, a);
    answer.reset();
    // This folder holds repositories but is not inside one, so the answer is none.
    monitor->topFolder(repos.root, [&](auto found) { answer = found; });
    ASSERT_TRUE(test.loop.runUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, std::nullopt);
}

}  // namespace
}  // namespace pellucor::kit
