/*
 * Runs the built pellucor tool as a separate process and checks the exit status, output and error
 * text of its github and endpoints commands. A scripted gh stands in for GitHub, its answers filed
 * by key, and a loopback server stands in for the addresses being checked. Runs within one test
 * share a HOME folder, so what one run stores in the preferences there is what the next one reads,
 * and the order of the calls matters. Cases that must act on a running tool spawn it themselves,
 * wait for a sign that it has got far enough, and then signal it.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "kit/dev/activity/dev_tool.h"
#include "kit/dev/endpoints/tests/loopback_http_server.h"
#include "kit/dev/github/github_actions_reader.h"
#include "kit/dev/github/tests/fake_gh.h"
#include "kit/tool/tests/pellucor_run.h"
#include "kit/tool/tool_command.h"
#include "platform/foundation/files.h"
#include "platform/foundation/preferences_storage.h"
#include "platform/foundation/property_value.h"
#include "platform/foundation/tests/temporary_folder.h"
#include "platform/foundation/user_defaults.h"

namespace pellucor::kit {
namespace {

using Json = nlohmann::json;

// Blocks until the tool has ended, so a case that has to signal or feed a running tool spawns a
// child process instead.
DevToolRun pellucor(const std::vector<std::string>& arguments, const DevTool::Environment& environment) {
    return runPellucor(arguments, environment, 120);
}

// The three sections get three different fates in one run: an answer, a failed connection and a
// missing sign-in. Each must be told in its own section without spoiling the others.
TEST(GitHubToolTest, PrintsWhatTheMonitorsPublishThroughTheGivenGh) {
    FakeGh gh;
    // The count says 4 while one node comes with it, so the 4 in the printed heading has to come
    // from issueCount and not from the length of the list. The title carries a real escape
    // character once the JSON is parsed, which a terminal would obey if it were printed raw.
    gh.answer("pulls", R"({"data": {"viewer": {"login": "ada"}, "review": {"issueCount": 4, "nodes": [
        {"number": 42, "title": "Faster \u001b[31mreads", "url": "https://github.com/orbit/lantern/pull/42",
         "repository": {"nameWithOwner": "orbit/lantern"}, "author": {"login": "grace"}}]}, "mine": {"nodes": []}}})");
    gh.answer(FakeGh::keyOf(GitHubActionsReader::repositoriesPath), "", 1,
              "error connecting to api.github.com\ncheck your internet connection");
    // No text comes with this answer, just 4, the code gh exits with when it needs authentication.
    // The code alone has to lead to the signed-out message.
    gh.answer("calendar", "", 4);
    // PATH leaves out the fake's folder, so the fake is reached here through the path given to
    // --gh and not by a search.
    const DevTool::Environment environment = {{"PATH", "/usr/bin:/bin"}, {"HOME", gh.folder}, {"FAKE_GH", gh.folder}};
    auto run = pellucor({"github", "--gh", gh.path}, environment);
    // A section that could not be read is part of the report, so the run still succeeds with two
    // of its three sections failed.
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_NE(run.output.find("pull requests: Up to date\n  signed in as ada\n  review requests (4)\n"
                              "    lantern#42  Faster \\x1b[31mreads  by grace\n"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("workflow runs: GitHub can’t be reached\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("contributions: GitHub CLI isn’t signed in\n"), std::string::npos) << run.output;

    auto json = pellucor({"--json", "github", "--gh", gh.path, "prs"}, environment);
    ASSERT_EQ(json.status, 0) << json.errors;
    auto parsed = Json::parse(json.output);
    // JSON keeps the owner in the reference, where the text output above shortens orbit/lantern#42
    // to lantern#42.
    EXPECT_EQ(parsed["prs"]["reviews"][0]["reference"], "orbit/lantern#42");
    // Naming prs limits the run to that section: the others are absent from the JSON rather than
    // present and empty.
    EXPECT_FALSE(parsed.contains("runs"));

    // A name without a "/" is found on PATH, not in the working folder.
    auto named = pellucor({"github", "--gh", "gh", "prs"},
                          {{"PATH", gh.folder + ":/usr/bin:/bin"}, {"HOME", gh.folder}, {"FAKE_GH", gh.folder}});
    EXPECT_NE(named.output.find("pull requests: Up to date\n"), std::string::npos) << named.output;

    auto missing = pellucor({"github", "--gh", gh.folder + "/nothing", "runs"}, environment);
    EXPECT_NE(missing.output.find("workflow runs: GitHub CLI isn’t installed"), std::string::npos) << missing.output;
    // A section name the tool does not know is a usage error, unlike a gh that is missing, which
    // is reported within the section.
    EXPECT_EQ(pellucor({"github", "issues"}, environment).status, exitUsage);
}

// A title, a name, a branch or a login with a new line or a tab in it reads
// as part of its own line, never as a line or a column of the tool's.
TEST(GitHubToolTest, OutsideFieldsStayWithinTheirLines) {
    FakeGh gh;
    // In a raw string \n and \t stay JSON escapes, and the tool's parser turns them into real
    // breaks and tabs. The title's second half copies the indent and shape of a pull request row,
    // so printed raw it would pass for a second pull request.
    gh.answer("pulls", R"({"data": {"viewer": {"login": "ada\nsigned in as root"}, "review": {"issueCount": 1,
        "nodes": [{"number": 7, "title": "Fix\n    lantern#8  Merged\tnow", "url": "https://github.com/o/a/pull/7",
         "repository": {"nameWithOwner": "o/a"}, "author": {"login": "grace\tby"}}]}, "mine": {"nodes": []}}})");
    // The first 19 characters of an ISO 8601 time reach to the seconds, as in YYYY-MM-DDTHH:MM:SS.
    // Cutting there drops whatever follows, and the Z gives the form GitHub uses.
    const std::string today = platform::Date::now().iso8601().substr(0, 19) + "Z";
    gh.answer(FakeGh::keyOf(GitHubActionsReader::repositoriesPath),
              Json::array({{{"full_name", "o/a"}, {"pushed_at", today}}}).dump());
    // The key is built from the repository named in the answer above, so the two names must stay
    // the same for the runs to be found.
    gh.answer(FakeGh::keyOf(GitHubActionsReader::runsPath("o/a")),
              Json({{"workflow_runs", Json::array({{{"id", 1},
                                                    {"name", "CI\n    passed  o"},
                                                    {"display_title", "Ship\tit"},
                                                    {"head_branch", "main\n"},
                                                    {"status", "completed"},
                                                    {"conclusion", "success"},
                                                    {"html_url", "https://github.com/o/a/actions/runs/1"},
                                                    {"created_at", today},
                                                    {"repository", {{"full_name", "o/a"}}},
                                                    {"actor", {{"login", "bot\r"}}}}})}})
                  .dump());
    const DevTool::Environment environment = {{"PATH", "/usr/bin:/bin"}, {"HOME", gh.folder}, {"FAKE_GH", gh.folder}};
    auto run = pellucor({"github", "--gh", gh.path, "prs", "runs"}, environment);
    ASSERT_EQ(run.status, 0) << run.errors;
    // A doubled backslash here is one printed backslash: the line break in the login comes out as
    // the four characters \x0a. The one real break is the \n that ends the row.
    EXPECT_NE(run.output.find("  signed in as ada\\x0asigned in as root\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("    a#7  Fix\\x0a    lantern#8  Merged\\x09now  by grace\\x09by\n"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("  a  CI\\x0a    passed  o  Ship\\x09it  on main\\x0a  by bot\\x0d\n"), std::string::npos)
        << run.output;
}

// An interrupt while gh is still being asked ends the run at once: gh's
// group goes, nothing prints as a failure, and the status says a signal
// ended the run, watched or not.
TEST(GitHubToolTest, AnInterruptEndsTheFirstReadAndTheGhItWaitsFor) {
    // The status expected is 128 plus the signal's number, as a shell reports it: SIGINT is 2 and
    // gives 130, SIGTERM is 15 and gives 143.
    struct Case {
        int signal;
        bool watch;
        int status;
    };
    for (const Case& test : {Case{SIGINT, false, 130}, Case{SIGTERM, false, 143}, Case{SIGINT, true, 130}}) {
        SCOPED_TRACE(std::to_string(test.signal) + (test.watch ? " watching" : ""));
        FakeGh gh;
        const std::string started = gh.folder + "/started";
        // Replaces the fake's script with one that never answers in time. The pid is written to a
        // second name and moved into place, so the test cannot read a half-written file. The exec
        // keeps the shell's pid for the sleep, so the recorded pid is that of the process which
        // must be gone at the end.
        std::ofstream(gh.path) << "#!/bin/sh\necho $$ > \"" << started << ".new\"; mv \"" << started << ".new\" \""
                               << started << "\"\nexec sleep 120\n";
        platform::ProcessOptions options;
        options.executable = PELLUCOR_TOOL;
        options.arguments = {PELLUCOR_TOOL, "github", "--gh", gh.path, "prs"};
        // Position 1 is just after the program's own name, which puts --watch ahead of the github
        // command.
        if (test.watch) options.arguments.insert(options.arguments.begin() + 1, "--watch");
        options.environment = {"PATH=/usr/bin:/bin", "HOME=" + gh.folder};
        options.standardOutput = platform::ProcessStream::pipe();
        options.standardError = platform::ProcessStream::pipe();
        auto run = platform::ChildProcess::spawn(options);
        ASSERT_TRUE(run);
        // Up to 600 waits of 50 ms, so 30 seconds, for gh to show that it runs. A signal sent
        // sooner could arrive before the tool had asked anything.
        for (int waited = 0; waited < 600 && !std::filesystem::exists(started); ++waited)
            ::poll(nullptr, 0, 50);
        // The leading 0 turns an empty text into 0, where stoi alone would throw. It does not
        // change a real pid: stoi reads base 10, so 0123 is 123.
        const pid_t asked = std::stoi("0" + fileText(started));
        ASSERT_GT(asked, 0) << "gh was never asked";
        ::kill(run->pid(), test.signal);
        // Ten seconds is far less than the script's sleep of 120, so a tool that waited for gh to
        // finish would fail here. It is then terminated before the assertion leaves the test, so
        // that it does not linger.
        auto status = run->waitFor(10);
        if (!status) run->terminate(1);
        ASSERT_TRUE(status);
        // The kind matters as much as the number: the tool has to exit by itself with the status,
        // not die of the signal.
        EXPECT_EQ(*status, (platform::ExitStatus{platform::ExitStatus::Kind::exited, test.status}));
        char errors[256] = {};
        // Zero means the pipe ended with nothing written. One byte of the zeroed buffer is held
        // back, so whatever did arrive prints as a terminated string.
        EXPECT_LE(::read(run->standardError(), errors, sizeof errors - 1), 0) << errors;
        EXPECT_FALSE(processRuns(asked));
    }
}

// One list is followed through add, check, remove and add again, each step a process of its own.
// What a step expects depends on the steps before it.
TEST(EndpointsToolTest, KeepsAddressesAndChecksThemOnLoopback) {
    LoopbackHttpServer server([](const LoopbackHttpServer::Request& request) {
        return LoopbackHttpServer::Response{request.target == "/health" ? 200 : 503};
    });
    const DevTool::Environment environment = {{"PATH", "/usr/bin:/bin"}, {"HOME", server.folder}};
    const std::string port = std::to_string(server.port);
    EXPECT_NE(pellucor({"endpoints"}, environment).output.find("no endpoints"), std::string::npos);
    auto added = pellucor({"endpoints", "add", "127.0.0.1:" + port + "/health#top"}, environment);
    ASSERT_EQ(added.status, 0) << added.errors;
    // Nothing checks it yet: no "Checking".
    EXPECT_EQ(added.output, "127.0.0.1:" + port + "/health  Not checked yet\n");
    EXPECT_EQ(pellucor({"endpoints", "add", "http://127.0.0.1:" + port + "/down"}, environment).status, 0);
    // Spelled differently from the first address but equal once both are normalized, so it counts
    // as a duplicate.
    auto again = pellucor({"endpoints", "add", "http://127.0.0.1:" + port + "/health"}, environment);
    EXPECT_EQ(again.status, exitFailure);
    EXPECT_NE(again.errors.find("That address is on the list already"), std::string::npos);
    auto secret = pellucor({"endpoints", "add", "https://shop.invalid/?token=1"}, environment);
    EXPECT_NE(secret.errors.find("Leave out keys and tokens"), std::string::npos);

    auto checked = pellucor({"endpoints", "check"}, environment);
    // An address that is down is a finding and not a failure of the check, so the status stays 0
    // with one of the two answering 503.
    ASSERT_EQ(checked.status, 0) << checked.errors;
    EXPECT_NE(checked.output.find("127.0.0.1:" + port + "/health  Up  200  "), std::string::npos) << checked.output;
    EXPECT_NE(checked.output.find("127.0.0.1:" + port + "/down  Down  503  "), std::string::npos) << checked.output;

    auto removed = pellucor({"--json", "endpoints", "remove", "127.0.0.1:" + port + "/down"}, environment);
    EXPECT_EQ(removed.status, 0);
    // The check above found /health up, yet this run says notChecked: a verdict does not carry
    // over into the next run's listing.
    EXPECT_EQ(Json::parse(removed.output)["endpoints"][0]["verdict"], "notChecked");
    auto json = Json::parse(pellucor({"--json", "endpoints"}, environment).output);
    ASSERT_EQ(json["endpoints"].size(), 1u);
    EXPECT_EQ(json["endpoints"][0]["url"], "http://127.0.0.1:" + port + "/health");
    EXPECT_EQ(pellucor({"endpoints", "ping"}, environment).status, exitUsage);
    // An address the list could never hold is simply not on it.
    EXPECT_EQ(pellucor({"endpoints", "remove", "http://nothere.test/"}, environment).errors,
              "pellucor: That address is not on the list\n");
    // Two addresses a label would show alike show whole.
    auto secure = pellucor({"endpoints", "add", "https://127.0.0.1:" + port + "/health"}, environment);
    ASSERT_EQ(secure.status, 0) << secure.errors;
    // The added line break lets both searches demand that an address begins its line, even the one
    // on the first line of the output.
    const auto both = "\n" + secure.output;
    EXPECT_NE(both.find("\nhttp://127.0.0.1:" + port + "/health  "), std::string::npos) << both;
    EXPECT_NE(both.find("\nhttps://127.0.0.1:" + port + "/health  "), std::string::npos) << both;
}

// A list another program stored past what one widget checks: the check
// takes as many as that, says how many it left out, and ends.
TEST(EndpointsToolTest, ALongStoredListIsCheckedToItsBound) {
    // Atomic because pellucor() blocks this thread until the tool ends, so the handler has to
    // count on another one.
    std::atomic<int> requests = 0;
    LoopbackHttpServer server([&](const LoopbackHttpServer::Request&) {
        ++requests;
        return LoopbackHttpServer::Response{200};
    });
    const DevTool::Environment environment = {{"PATH", "/usr/bin:/bin"}, {"HOME", server.folder}};
    std::vector<std::string> stored;
    for (int i = 0; i < 2000; ++i)
        stored.push_back("http://127.0.0.1:" + std::to_string(server.port) + "/" + std::to_string(i));
    {
        // Stores the list directly as a JSON array in a string, without going through the tool's
        // add. The block ends the storage's life here, and synchronize() has put the list on disk
        // before the tool looks for it.
        auto storage = std::make_shared<platform::PreferencesStorage>(server.folder + "/Library/Preferences");
        auto defaults = platform::UserDefaults::suite("app.ostermere.mosaq", storage);
        ASSERT_TRUE(defaults);
        ASSERT_TRUE(defaults->set("pellucor.endpoints.urls", Json(stored).dump()));
        ASSERT_TRUE(defaults->synchronize());
    }
    auto checked = pellucor({"endpoints", "check"}, environment);
    EXPECT_EQ(checked.status, 0) << checked.errors;
    EXPECT_EQ(std::count(checked.output.begin(), checked.output.end(), '\n'), 12) << checked.output;
    // Paths count from 0, so the twelve checked are /0 to /11 and /12 is the first left out. The
    // two spaces after it end the label.
    EXPECT_EQ(checked.output.find("127.0.0.1:" + std::to_string(server.port) + "/12  "), std::string::npos);
    EXPECT_EQ(checked.errors, "pellucor: the list holds 1988 more addresses than the 12 checked; they are left out\n");
    // One request for each address checked: those left out are not asked in silence.
    EXPECT_EQ(requests, 12);
    // A removal keeps the rest and shows as many.
    auto removed = pellucor({"endpoints", "remove", stored[5]}, environment);
    EXPECT_EQ(removed.status, 0) << removed.errors;
    EXPECT_EQ(std::count(removed.output.begin(), removed.output.end(), '\n'), 12) << removed.output.substr(0, 2000);
    // Removing one of 2000 leaves 1999, and 1999 less the 12 shown is 1987. Had the removal stored
    // just the visible part, there would be no remainder to report.
    EXPECT_EQ(removed.errors, "pellucor: the list holds 1987 more addresses than the 12 shown; they are left out\n");
}

// A preferences file only too large to read is no damage: it stays where it
// is, nothing is written over it, and a look says so rather than showing an
// empty list.
TEST(EndpointsToolTest, APreferencesFileTooLargeToReadIsLeftInPlaceAndNamed) {
    const platform::testing::TemporaryFolder home;
    const DevTool::Environment environment = {{"PATH", "/usr/bin:/bin"}, {"HOME", home.path()}};
    // Lets the tool write the preferences file itself, so the test enlarges a file of the real
    // form. Adding does not contact the address, so nothing needs to listen on port 1.
    ASSERT_EQ(pellucor({"endpoints", "add", "http://127.0.0.1:1/x"}, environment).status, 0);
    const std::string file = home.path() + "/Library/Preferences/app.ostermere.mosaq.plist";
    auto stored = platform::decodePropertyList(platform::readFile(file, 1 << 20).valueOr(""));
    ASSERT_TRUE(stored);
    (*stored)["large"] = platform::PropertyValue(std::string(platform::PreferencesStorage::maxFileSize, 'x'));
    (*stored)["small"] = platform::PropertyValue(std::int64_t{1});
    // The one long string already has the size of the limit, so the encoded file with its other
    // entries is certain to exceed it.
    const auto bytes = platform::encodePropertyList(*stored);
    ASSERT_TRUE(bytes);
    ASSERT_TRUE(platform::writeFileAtomically(file, *bytes, 0600));
    // A command that reads the list, one that would write it, and one of another tool that keeps
    // its state in the same file. All three must stop in the same way.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"endpoints", "check"}, {"endpoints", "add", "http://127.0.0.1:2/y"}, {"pomodoro"}}) {
        auto run = pellucor(arguments, environment);
        EXPECT_EQ(run.status, exitFailure) << arguments.back();
        EXPECT_EQ(run.output, "");
        EXPECT_NE(run.errors.find(file + " is larger than 16 MiB"), std::string::npos) << run.errors;
    }
    // The limit is doubled here so that the test can read what the tool refuses to, and compare it
    // byte for byte.
    EXPECT_EQ(platform::readFile(file, 2 * platform::PreferencesStorage::maxFileSize).valueOr(""), *bytes);
    // Equal bytes at the old path would not rule out a copy set aside, so the folder is searched
    // for one as well.
    for (const auto& entry : std::filesystem::directory_iterator(home.path() + "/Library/Preferences"))
        EXPECT_EQ(entry.path().filename().string().find("(unreadable"), std::string::npos) << entry.path();
}

// A watch of an empty list waits for an address another process adds.
TEST(EndpointsToolTest, AWatchFollowsTheListFromEmpty) {
    LoopbackHttpServer server([](const LoopbackHttpServer::Request&) { return LoopbackHttpServer::Response{200}; });
    const DevTool::Environment environment = {{"PATH", "/usr/bin:/bin"}, {"HOME", server.folder}};
    const std::string address = "127.0.0.1:" + std::to_string(server.port) + "/up";
    auto watcher = platform::ChildProcess::spawn(pellucorWatching({"endpoints"}, environment));
    ASSERT_TRUE(watcher);
    std::string seen;
    // Collects output in seen until the wanted text is there, and gives up when the pipe ends or
    // stays quiet for 20 seconds. Nothing is removed from seen, so a text that has already been
    // printed matches at once; wait for something new each time.
    auto readUntil = [&](const std::string& wanted) {
        while (seen.find(wanted) == std::string::npos) {
            pollfd ready{watcher->standardOutput(), POLLIN, 0};
            if (::poll(&ready, 1, 20'000) <= 0) return false;
            char chunk[512];
            const auto count = ::read(watcher->standardOutput(), chunk, sizeof chunk);
            if (count <= 0) return false;
            seen.append(chunk, static_cast<std::size_t>(count));
        }
        return true;
    };
    // The address is added after the watcher has shown the empty list. Added sooner, it could be
    // part of the first look, and following the change would go untested.
    EXPECT_TRUE(readUntil("no endpoints")) << seen;
    ASSERT_EQ(pellucor({"endpoints", "add", address}, environment).status, 0);
    EXPECT_TRUE(readUntil(address + "  ")) << seen;
    watcher->signal(SIGINT);
    const auto ended = watcher->waitFor(10);
    // Expects rather than asserts, so that a watcher which did not end still reaches the kill
    // below.
    EXPECT_TRUE(ended);
    // A watch that hangs must not hold the suite's output open.
    if (!ended) {
        watcher->signal(SIGKILL);
        watcher->waitFor(10);
    }
    // 128 plus SIGINT is 130. The -1 stands for a watcher that had to be killed and matches no
    // exit status.
    EXPECT_EQ(ended ? ended->value : -1, 128 + SIGINT);
}

}  // namespace
}  // namespace pellucor::kit
