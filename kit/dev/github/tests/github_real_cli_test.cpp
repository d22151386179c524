// The readers through the real gh, talking to a GitHub of ours on 127.0.0.1
// over TLS as to an enterprise host; skipped where gh is not installed.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>

#include <nlohmann/json.hpp>

#include "kit/dev/endpoints/tests/loopback_http_server.h"
#include "kit/dev/github/github_actions_reader.h"
#include "kit/dev/github/github_contributions_reader.h"
#include "kit/dev/github/github_pulls_reader.h"

namespace pellucor::kit {
namespace {

using Json = nlohmann::json;
using Kind = GitHubAccountState::Kind;
using Response = LoopbackHttpServer::Response;

// Each test sets a handler with respond, runs a reader with setup and then examines the reading or
// the requests the server recorded. The reader blocks the test thread until gh is done, so the
// handler runs on another thread and is guarded by the lock.
class RealGhTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Skipping here returns before a server exists, and the test body is not run.
        if (::access("/usr/bin/gh", X_OK) != 0) GTEST_SKIP() << "gh is not installed";
        server = std::make_unique<LoopbackHttpServer>(
            [this](const LoopbackHttpServer::Request& request) {
                // The lock is held while the answer is made, so respond can't replace a handler in
                // the middle of a call. A test must call respond before its first read, since
                // calling an empty std::function throws.
                std::lock_guard guard(lock);
                return answer(request);
            },
            true);
        config = server->folder + "/gh-config";
        std::filesystem::create_directories(config);
    }
    // Port 0 means the running server; another port is passed only to reach one where nobody
    // listens. gh uses the enterprise token for hosts other than github.com, and the certificate
    // file lets it accept the server's own certificate. The home and configuration folders keep
    // the user's own gh login out of the test.
    GitHubCLISetup setup(int port = 0) const {
        return {std::vector<std::string>{"/usr/bin/gh"},
                DevTool::Environment{{"PATH", "/usr/bin:/bin"},
                                     {"HOME", server->folder},
                                     {"GH_CONFIG_DIR", config},
                                     {"GH_HOST", "localhost:" + std::to_string(port ? port : server->port)},
                                     {"GH_ENTERPRISE_TOKEN", "test-token"},
                                     {"SSL_CERT_FILE", server->certificate}},
                20};
    }
    void respond(std::function<Response(const LoopbackHttpServer::Request&)> next) {
        std::lock_guard guard(lock);
        answer = std::move(next);
    }
    // The content type matters, because gh looks for error messages in a body only when it is
    // marked as JSON.
    static Response json(int status, const Json& body) {
        return {status, {{"Content-Type", "application/json; charset=utf-8"}}, body.dump()};
    }

    std::mutex lock;
    std::function<Response(const LoopbackHttpServer::Request&)> answer;
    // Declared after the lock and the handler, so it is destroyed before them and can't call into
    // members that are already gone.
    std::unique_ptr<LoopbackHttpServer> server;
    std::string config;
};

TEST_F(RealGhTest, PullRequestsWithTheTokenAndTheQueryAsSent) {
    const Json data = {{"viewer", {{"login", "ada"}}},
                       {"review",
                        {{"issueCount", 3},
                         {"nodes", Json::array({{{"number", 7},
                                                 {"title", "Fix"},
                                                 {"url", "https://github.com/o/r/pull/7"},
                                                 {"repository", {{"nameWithOwner", "o/r"}}}}})}}},
                       {"mine", {{"issueCount", 0}, {"nodes", Json::array()}}}};
    // The data is copied into the handler, which the fixture keeps beyond the end of this test
    // body.
    respond([data](const auto&) { return json(200, {{"data", data}}); });
    auto reading = GitHubPullsReader::read(setup());
    ASSERT_TRUE(reading.state.is(Kind::ready)) << reading.state;
    EXPECT_EQ(reading.login, "ada");
    EXPECT_EQ(reading.reviewTotal, 3);
    auto requests = server->requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().method, "POST");
    // An enterprise host serves GraphQL under /api, and REST under /api/v3 as in the workflow test
    // below.
    EXPECT_EQ(requests.back().target, "/api/graphql");
    EXPECT_EQ(requests.back().headers["authorization"], "token test-token");
    EXPECT_EQ(Json::parse(requests.back().body)["query"], GitHubPullsReader::queryArgument().substr(6));

    // GraphQL errors beside the data: gh fails, the answer still counts.
    respond([data](const auto&) {
        return json(200, {{"data", data}, {"errors", Json::array({{{"message", "Something partial"}}})}});
    });
    reading = GitHubPullsReader::read(setup());
    EXPECT_TRUE(reading.state.is(Kind::ready)) << reading.state;
    EXPECT_TRUE(reading.partial);
}

TEST_F(RealGhTest, AccountStatesAsTheServerPlaysThem) {
    respond([](const auto&) {
        return json(401, {{"message", "Bad credentials"}, {"documentation_url", "https://docs.github.com"}});
    });
    EXPECT_TRUE(GitHubContributionsReader::read(setup()).state.is(Kind::signedOut));

    // A refusal over the rate limit must not look like a missing login, so it ends as failed and
    // keeps the server's own words.
    respond([](const auto&) { return json(403, {{"message", "API rate limit exceeded for user ID 1."}}); });
    auto limited = GitHubPullsReader::read(setup()).state;
    EXPECT_TRUE(limited.is(Kind::failed)) << limited;
    EXPECT_NE(limited.message().find("API rate limit exceeded"), std::string::npos) << limited;

    // The request succeeds, but null data holds no calendar, so the reading still fails.
    respond([](const auto&) { return json(200, {{"data", nullptr}}); });
    EXPECT_TRUE(GitHubContributionsReader::read(setup()).state.is(Kind::failed));

    // Nobody listening on the port: GitHub can't be reached.
    int closed = 0;
    {
        // The server is created only to obtain a port and is gone at the end of the block, so a
        // connection to that port is refused.
        LoopbackHttpServer gone([](const auto&) { return Response{}; });
        closed = gone.port;
    }
    EXPECT_TRUE(GitHubPullsReader::read(setup(closed)).state.is(Kind::offline));
}

TEST_F(RealGhTest, WorkflowRunsDiscoveredAndAskedPerRepository) {
    respond([](const LoopbackHttpServer::Request& request) {
        // A push date in 2999 is ahead of the clock, so the result does not depend on the day the
        // test runs.
        if (request.target.starts_with("/api/v3/user/repos"))
            return json(200, Json::array({{{"full_name", "o/a"}, {"pushed_at", "2999-01-01T00:00:00Z"}}}));
        if (request.target == "/api/v3/repos/o/a/actions/runs?per_page=10")
            return json(200,
                        {{"workflow_runs", Json::array({{{"id", 1},
                                                         {"status", "in_progress"},
                                                         {"html_url", "https://github.com/o/a/actions/runs/1"}}})}});
        // Any other path gets a 404, so a wrongly built address shows up as a failure.
        return json(404, {{"message", "Not Found"}});
    });
    // With no repository named, the reader first asks which ones there are and then asks each for
    // its runs, which makes two requests for the single repository here.
    auto reading = GitHubActionsReader::read({}, std::nullopt, setup());
    ASSERT_TRUE(reading.state.is(Kind::ready)) << reading.state;
    ASSERT_EQ(reading.runs.size(), 1u);
    EXPECT_EQ(reading.runs[0].status, GitHubWorkflowRun::Status::running);
    auto requests = server->requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].target, "/api/v3/" + std::string(GitHubActionsReader::repositoriesPath));
    EXPECT_EQ(requests[0].headers["accept"], "application/vnd.github+json");

    // A named repository is asked for directly. It is the only one and answers 404, so no runs are
    // left to show and the whole reading fails.
    reading = GitHubActionsReader::read({"o/missing"}, std::nullopt, setup());
    EXPECT_TRUE(reading.state.is(Kind::failed)) << reading.state;
}

}  // namespace
}  // namespace pellucor::kit
