// The shared time documents through `pellucor`, two processes at once.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>

#include <nlohmann/json.hpp>

#include "kit/shared/day_stamp.h"
#include "kit/timers/pomodoro.h"
#include "kit/tool/tests/pellucor_run.h"
#include "kit/tool/tool_command.h"
#include "platform/foundation/file_lock.h"
#include "platform/foundation/files.h"
#include "platform/foundation/preferences_storage.h"
#include "platform/foundation/process.h"
#include "platform/foundation/user_defaults.h"

namespace pellucor::kit {
namespace {

using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::StartsWith;

// Runs the `pellucor` program as separate processes against documents in a temporary home, and
// checks exit status, printed text and the JSON left on disk. A test usually plants a document or
// an obstacle with store(), mkfifo or a directory, runs a command to its end with pellucor(), and
// compares the result with stored(). Tests of live updates start a process through watching(),
// follow its pipe with readUntil(), then interrupt it and wait for it. The runs share state
// through the documents under `folder`, so the order of commands within a test matters, while
// separate tests get separate folders. In the watch tests the first output has to be read before
// the next change or signal, because it shows that the watcher is up.
class TimeDocumentsToolTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp overwrites the six X's in place, so the pattern has to be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/pellucor-time-XXXXXX";
        folder = ::mkdtemp(pattern);
        std::filesystem::create_directories(folder + "/runtime");
        // The runtime folder gets mode 0700, replacing whatever the umask left: the XDG rules want
        // it open to its owner alone.
        std::filesystem::permissions(folder + "/runtime", std::filesystem::perms::owner_all);
    }
    // remove_all deletes a symbolic link itself and not its target, so links that tests plant to
    // things outside the folder do no harm here.
    void TearDown() override { std::filesystem::remove_all(folder); }

    // Home, data and runtime folders all lie inside `folder`. That is how two runs in one test
    // meet the same documents, and why the user's own are not touched.
    DevTool::Environment environment() const {
        return {{"HOME", folder},
                {"XDG_DATA_HOME", folder + "/data"},
                {"XDG_RUNTIME_DIR", folder + "/runtime"},
                {"PATH", "/usr/bin:/bin"}};
    }
    // `pellucor --watch ARGUMENTS`, its output on a pipe.
    platform::Result<platform::ChildProcess, platform::OSError> watching(
        const std::vector<std::string>& arguments) const {
        return platform::ChildProcess::spawn(pellucorWatching(arguments, environment()));
    }
    DevToolRun pellucor(const std::vector<std::string>& arguments) const {
        return runPellucor(arguments, environment(), 30);
    }

    // Reads what a watching process prints until `wanted` shows up.
    static std::string readUntil(int descriptor, const std::string& wanted) {
        // Everything read is returned, including what follows `wanted` in the same chunk. That
        // surplus is not kept for the next call, so a later wait must be for text not yet printed
        // when this one returned.
        std::string seen;
        // The search covers all the text so far and not just the newest chunk, because `wanted`
        // may be split across two reads.
        while (seen.find(wanted) == std::string::npos) {
            pollfd waiting{descriptor, POLLIN, 0};
            // Twenty seconds is the limit for each wait, not for the whole call. On a timeout, an
            // error or the end of the output the loop stops and the partial text is returned, so
            // callers must still check that `wanted` is in it.
            if (::poll(&waiting, 1, 20000) <= 0) break;
            char chunk[512];
            const ssize_t count = ::read(descriptor, chunk, sizeof chunk);
            if (count <= 0) break;
            seen.append(chunk, static_cast<size_t>(count));
        }
        return seen;
    }

    // A second process changes the document while the first watches it.
    void expectWatcherSees(const std::string& subcommand, const std::vector<std::string>& change,
                           const std::string& wanted) {
        // The change runs only after the watcher has printed its empty state. Were it made
        // earlier, the first snapshot could already hold it, and nothing would show that a running
        // watch notices another process.
        auto watcher = watching({subcommand});
        ASSERT_TRUE(watcher);
        EXPECT_THAT(readUntil(watcher->standardOutput(), "\n"), HasSubstr("no " + subcommand));
        const auto changed = pellucor(change);
        EXPECT_TRUE(changed.succeeded()) << changed.errors;
        EXPECT_THAT(readUntil(watcher->standardOutput(), wanted), HasSubstr(wanted));
        ::kill(watcher->pid(), SIGINT);
        auto status = watcher->waitFor(10);
        ASSERT_TRUE(status);
        // The expected status is 128 + 2 = 130 with the kind `exited`: the process must handle the
        // interrupt and leave by itself. Death by the signal would be another kind of status and
        // fail here.
        EXPECT_EQ(*status, (platform::ExitStatus{platform::ExitStatus::Kind::exited, 128 + SIGINT}));
    }

    // This is where the documents lie beneath the XDG_DATA_HOME that environment() passes, so it
    // has to change together with that entry.
    std::string shared() const { return folder + "/data/Pellucor/Shared"; }
    // Makes the folder first, since a test may store a document before any run has created it. A
    // failed ASSERT_TRUE returns from this helper alone; the calling test goes on, marked as
    // failed.
    void store(const std::string& name, const std::string& text) const {
        std::filesystem::create_directories(shared());
        ASSERT_TRUE(platform::writeFileAtomically(shared() + "/" + name, text, 0600));
    }
    // A document that cannot be read gives "<missing>", which equals no stored text and is not
    // JSON, so a comparison fails and a parse throws. The read is given a limit of 1 << 20 bytes,
    // one mebibyte.
    std::string stored(const std::string& name) const {
        return platform::readFile(shared() + "/" + name, 1 << 20).valueOr("<missing>");
    }

    std::string folder;
};

TEST_F(TimeDocumentsToolTest, TheStoresRefusalIsAFailureThatNamesTheDocument) {
    std::filesystem::create_directories(shared());
    // Opening a FIFO for reading normally blocks until a writer comes, so a store that opened
    // these without care would hang instead of refusing.
    for (const char* name : {"timers", "countdowns", "stopwatches", "keepawake"})
        ASSERT_EQ(::mkfifo((shared() + "/" + name + ".json").c_str(), 0600), 0);
    std::filesystem::create_directory(shared() + "/camera-use.json");
    // A directory in the place of the lock file makes the lock impossible to take. No to-do
    // document exists here, so the refusal can come from the lock alone.
    std::filesystem::create_directory(shared() + "/.todos.lock");
    // Each pair is a command and the start of its error. The subcommand and the document can
    // differ, as with `awake` and keepawake. The to-do text stops after the colon because the
    // cause behind it is left open.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"timers", "add", "60", "x"}, "timers not changed: its file is not a regular file"},
        {{"countdowns", "add", "2030-01-01"}, "countdowns not changed: its file is not a regular file"},
        {{"stopwatches", "start"}, "stopwatches not changed: its file is not a regular file"},
        {{"awake", "start", "30"}, "keepawake not changed: its file is not a regular file"},
        {{"camera", "claim", "orvik"}, "camera-use not changed: its file is not a regular file"},
        {{"todos", "add", "00000000-0000-4000-8000-000000000001", "milk"},
         "todos not changed: its lock cannot be taken: "},
    };
    for (const auto& [arguments, refusal] : cases) {
        const auto run = pellucor(arguments);
        EXPECT_EQ(run.status, exitFailure) << arguments[0];
        EXPECT_THAT(run.errors, StartsWith("pellucor: " + refusal)) << arguments[0];
        // Standard output must stay empty, so a script that reads it does not take a refused
        // change for a result.
        EXPECT_EQ(run.output, "") << arguments[0];
    }
    store("focus-days.json", R"({"revision":9223372036854775807,"value":{}})");
    // The FIFO made above still stands at this path and goes before a regular document is stored
    // there.
    std::filesystem::remove(shared() + "/timers.json");
    store("timers.json", R"({"revision":9223372036854775807,"value":{}})");
    // A write raises the revision by one, and 9223372036854775807 is the largest signed 64-bit
    // number. There is no next revision to write, so the change has to be refused rather than wrap
    // round to a negative one.
    EXPECT_EQ(pellucor({"timers", "add", "60"}).errors,
              "pellucor: timers not changed: its revision is the largest there is\n");
}

TEST_F(TimeDocumentsToolTest, ALookAtADocumentThatCannotBeReadSaysWhyAndFails) {
    // The link's target is a well-formed document. A refusal therefore has to come from the link
    // itself and not from bad contents behind it.
    store("linked.json", R"({"revision":1,"value":{}})");
    const std::string link = "its file is a symbolic link";
    const std::string notRegular = "its file is not a regular file";
    // `subcommand` is what is typed and `document` is the name in the file and in the error; they
    // differ for camera, awake and commands. `make` puts the obstacle at the path it is given.
    struct Case {
        std::string subcommand;
        std::string document;
        std::function<void(const std::string&)> make;
        std::string why;
    };
    const auto linkTo = [](const std::string& target) {
        // Capturing by value copies the target string into the returned function. A reference
        // would dangle, since the argument is a temporary that is gone by the time the case runs.
        // A relative target such as linked.json is resolved from the link's own folder.
        return [=](const std::string& path) { std::filesystem::create_symlink(target, path); };
    };
    const Case cases[] = {
        {"todos", "todos", linkTo("linked.json"), link},
        {"todos", "todos", linkTo("/dev/zero"), link},
        {"todos", "todos", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, notRegular},
        {"todos", "todos", [](const std::string& path) { std::filesystem::create_directory(path); }, notRegular},
        {"timers", "timers", linkTo("linked.json"), link},
        {"stopwatches", "stopwatches", linkTo("linked.json"), link},
        {"countdowns", "countdowns", linkTo("linked.json"), link},
        {"camera", "camera-use", linkTo("linked.json"), link},
        {"awake", "keepawake", linkTo("linked.json"), link},
        {"commands", "shell-commands", linkTo("linked.json"), link},
    };
    for (const auto& c : cases) {
        const std::string path = shared() + "/" + c.document + ".json";
        c.make(path);
        const auto run = pellucor({c.subcommand});
        EXPECT_EQ(run.status, exitFailure) << c.subcommand << ": " << c.why;
        EXPECT_EQ(run.errors, "pellucor: " + c.document + " cannot be read: " + c.why + "\n") << c.subcommand;
        EXPECT_EQ(run.output, "") << c.subcommand;
        // The first four cases use the same path, and making a link, FIFO or directory fails where
        // something already exists. Removing a link leaves linked.json in place for the next case.
        std::filesystem::remove(path);
    }
}

// Whether the process has blocked SIGINT, which pellucor does first of all
// to read it: from then on an interrupt reaches its handler.
bool readsInterrupts(pid_t pid) {
    // If the process is already gone the file does not open, no line is read and the answer is
    // false.
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    // "SigBlk:" is seven characters long, and a hexadecimal mask follows it in which signal n is
    // bit n - 1. SIGINT is 2, so a mask of 0000000000000002 shifted right by one leaves 1, meaning
    // blocked.
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("SigBlk:")) return (std::stoull(line.substr(7), nullptr, 16) >> (SIGINT - 1)) & 1;
    return false;
}

TEST_F(TimeDocumentsToolTest, AnInterruptEndsTheWaitForALockAndNothingIsWritten) {
    // This first change creates the shared folder, which the lock below needs, and leaves one
    // timer that the end of the test can compare with.
    ASSERT_TRUE(pellucor({"timers", "add", "60", "a"}).succeeded());
    // The test's own process takes the lock a change to the timers needs, so the writer started
    // below has to wait for as long as `held` lasts.
    auto held = platform::FileLock::acquire(shared() + "/.timers.lock");
    ASSERT_TRUE(held);
    auto options = pellucorWatching({"timers", "add", "60", "b"}, environment());
    options.arguments.erase(options.arguments.begin() + 1);  // a one-shot change, not a watch
    auto writer = platform::ChildProcess::spawn(options);
    ASSERT_TRUE(writer);
    // An interrupt sent before the process has blocked SIGINT would simply kill it and prove
    // nothing about the wait. The loop looks up to 20000 times with 500 microseconds between, at
    // least ten seconds in all, before it gives up.
    for (int look = 0; look < 20000 && !readsInterrupts(writer->pid()); ++look)
        ::usleep(500);
    ::kill(writer->pid(), SIGINT);
    // The wait for the exit comes before the release. The other way round, the writer could get
    // the lock and finish its change, and its exit would no longer show that the interrupt ended
    // the wait.
    const auto status = writer->waitFor(20);
    held->release();
    // A writer that did not stop is ended before the assertion below leaves the test, so that no
    // process outlives it.
    if (!status) writer->terminate(1);
    ASSERT_TRUE(status) << "still waiting for the lock";
    EXPECT_FALSE(status->succeeded());
    // The timer "b" must be absent: the interrupted change may not have reached the document.
    const auto timers = nlohmann::json::parse(pellucor({"--json", "timers"}).output)["timers"];
    ASSERT_EQ(timers.size(), 1u);
    EXPECT_EQ(timers[0]["label"], "a");
}

// A running standalone timer of a minute that ended `ago` seconds before now.
nlohmann::json endedTimer(int number, double ago) {
    // The documents count seconds from 2001-01-01 UTC, which is 978307200 in Unix time. A negative
    // `ago` puts the end in the future. `number` must be a single digit, since the identifier has
    // eleven zeros before it and needs twelve places.
    const double end = static_cast<double>(std::time(nullptr)) - 978307200 - ago;  // seconds since 2001
    return {{"id", "00000000-0000-4000-8000-00000000000" + std::to_string(number)},
            {"initialDuration", 60},
            {"duration", 60},
            {"createdAt", end - 60},
            {"endDate", end},
            {"label", "t" + std::to_string(number)},
            {"phase", "running"}};
}

TEST_F(TimeDocumentsToolTest, EndedTimersFinishAndGoAnHourAfterTheirEnd) {
    // 7200 seconds is past the hour, so timers 1 to 3 are to go; timer 4 ended ten seconds ago and
    // is to stay as finished. All four are stored as running, so both steps fall to the run below.
    nlohmann::json timers = {endedTimer(1, 7200), endedTimer(2, 7200), endedTimer(3, 7200), endedTimer(4, 10)};
    store("timers.json", nlohmann::json{{"revision", 1}, {"value", {{"timers", timers}}}}.dump());
    const auto listed = pellucor({"timers"});
    // The third column is the time since the end. It starts at +0:10, and the pattern allows up to
    // +0:19 for a slow run.
    EXPECT_THAT(listed.output, MatchesRegex("00000000-0000-4000-8000-000000000004\tfinished\t\\+0:1[0-9]\tt4\n"));
    // The local variable hides the fixture's method of the same name, hence `this->`.
    const auto stored = nlohmann::json::parse(this->stored("timers.json"));
    // Dropping three timers and finishing one makes a single write: the revision goes from 1 to 2,
    // not up once for each timer.
    EXPECT_EQ(stored["revision"], 2);
    ASSERT_EQ(stored["value"]["timers"].size(), 1u);
    EXPECT_EQ(stored["value"]["timers"][0]["phase"], "finished");
    EXPECT_THAT(pellucor({"timers"}).output, HasSubstr("\tfinished\t"));
    EXPECT_EQ(nlohmann::json::parse(this->stored("timers.json"))["revision"], 2);  // nothing more to tidy
    // Four timers that ended long ago leave room for new ones.
    timers = {endedTimer(1, 7200), endedTimer(2, 7200), endedTimer(3, 7200), endedTimer(5, 7200)};
    store("timers.json", nlohmann::json{{"revision", 3}, {"value", {{"timers", timers}}}}.dump());
    EXPECT_TRUE(pellucor({"timers", "add", "60", "x"}).succeeded());

    auto watcher = watching({"timers"});
    ASSERT_TRUE(watcher);
    EXPECT_THAT(readUntil(watcher->standardOutput(), "\n"), HasSubstr("\trunning\t"));
    ASSERT_TRUE(pellucor({"timers", "add", "1", "tea"}).succeeded());
    // The timer "x" still has most of its minute, so "finished" can only be the one-second timer
    // "tea". No further command is run: the watcher has to print again because time passed.
    EXPECT_THAT(readUntil(watcher->standardOutput(), "\tfinished\t"), HasSubstr("\tfinished\t"));
    ::kill(watcher->pid(), SIGINT);
    ASSERT_TRUE(watcher->waitFor(10));
}

TEST_F(TimeDocumentsToolTest, AToDoChangeThatDoesNotApplyWritesNothing) {
    const std::string list = "88888888-8888-4888-8888-888888888888";
    // The document is kept as exact text, so a rewrite that merely raised the revision or
    // reordered the keys would show as a difference below.
    const std::string text = R"({"revision":3,"value":{"imported":[],"version":1,"lists":[{"id":")" + list +
                             R"(","items":[],"ownerWidget":")" + list + R"("}]}})";
    store("todos.json", text);
    const std::string absent = "99999999-9999-4999-8999-999999999999";
    // The first three name an item the list does not hold; the last has a title of nothing but
    // spaces.
    const std::vector<std::string> changes[] = {
        {"done", list, absent}, {"open", list, absent}, {"remove", list, absent}, {"add", list, "   "}};
    for (auto arguments : changes) {
        arguments.insert(arguments.begin(), "todos");
        EXPECT_EQ(pellucor(arguments).status, exitFailure) << arguments[1];
        EXPECT_EQ(stored("todos.json"), text) << arguments[1];
    }
    // A list made for an item that cannot be added goes again.
    const std::string other = "77777777-7777-4777-8777-777777777777";
    EXPECT_EQ(pellucor({"todos", "add", other, " "}).status, exitFailure);
    EXPECT_EQ(stored("todos.json"), text);
}

TEST_F(TimeDocumentsToolTest, AnUndecodableDocumentIsSetAsideAndSaidSoOnce) {
    // The JSON breaks off inside the array, so it cannot be parsed at all.
    store("timers.json", R"({"revision":3,"value":{"timers":[)");
    const auto first = pellucor({"timers"});
    EXPECT_EQ(first.output, "no timers\n");
    EXPECT_THAT(first.errors, StartsWith("pellucor: timers could not be read and was set aside as " + shared() +
                                         "/timers (unreadable "));
    // The first look moved the bad file away. The second finds no document, which is an ordinary
    // empty state and no error.
    EXPECT_EQ(pellucor({"timers"}).errors, "");
    // The set-aside copy remains discoverable here after the looks have stopped mentioning it.
    const auto listed = pellucor({"documents", "list"});
    EXPECT_THAT(listed.output, StartsWith("timers\tset aside as timers (unreadable "));
    const auto json = nlohmann::json::parse(pellucor({"--json", "documents", "list"}).output)["documents"];
    ASSERT_EQ(json.size(), 1u);
    EXPECT_EQ(json[0]["name"], "timers");
    EXPECT_THAT(json[0]["setAside"].get<std::string>(), StartsWith("timers (unreadable "));
}

TEST_F(TimeDocumentsToolTest, UnknownIdentifiersAreNamedAndFail) {
    // The identifier is well formed, so the commands get past the check of their arguments and
    // fail on the lookup, with exitFailure and not exitUsage.
    const std::string unknown = "00000000-0000-4000-8000-000000000001";
    for (const char* verb : {"toggle", "lap", "reset"}) {
        const auto run = pellucor({"stopwatches", verb, unknown});
        EXPECT_EQ(run.status, exitFailure) << verb;
        EXPECT_EQ(run.errors, "pellucor: no stopwatch " + unknown + "\n") << verb;
    }
    // None of the refused verbs may have created a stopwatch under the unknown identifier.
    EXPECT_EQ(pellucor({"stopwatches"}).output, "no stopwatches\n");
    const auto release = pellucor({"camera", "release", "nobody"});
    EXPECT_EQ(release.status, exitFailure);
    EXPECT_EQ(release.errors, "pellucor: no claim by nobody\n");
}

// A lap of a paused stopwatch or a reset of a running one changes nothing,
// and says so rather than succeeding.
TEST_F(TimeDocumentsToolTest, AStopwatchChangeThatDoesNothingFails) {
    const auto started = pellucor({"stopwatches", "start"});
    ASSERT_TRUE(started.succeeded());
    // The output of a start begins with the identifier, a UUID of 36 characters.
    const std::string id = started.output.substr(0, 36);
    // The steps depend on each other. The stopwatch starts out running, so the reset is refused
    // and the lap works; the toggle pauses it, after which the lap is refused and the reset works.
    // An empty text stands for success.
    const std::pair<std::string, std::string> steps[] = {
        {"reset", "pellucor: cannot reset stopwatch " + id + ": it is running\n"}, {"lap", ""},   {"toggle", ""},
        {"lap", "pellucor: cannot lap stopwatch " + id + ": it is paused\n"},      {"reset", ""},
    };
    for (const auto& [verb, errors] : steps) {
        const auto run = pellucor({"stopwatches", verb, id});
        EXPECT_EQ(run.status, errors.empty() ? 0 : exitFailure) << verb;
        EXPECT_EQ(run.errors, errors) << verb;
    }
}

TEST_F(TimeDocumentsToolTest, AWatcherSeesATimerAnotherProcessAdds) {
    expectWatcherSees("timers", {"timers", "add", "300", "tea"}, "tea");
    const auto listed = pellucor({"--json", "timers"});
    const auto timers = nlohmann::json::parse(listed.output)["timers"];
    ASSERT_EQ(timers.size(), 1u);
    const std::string id = timers[0]["id"];
    // The timer is the one added inside expectWatcherSees, still in the document. Pausing it keeps
    // the remaining time from running down, so the 300 seconds and the 60 added below show as
    // 6:00.
    EXPECT_THAT(pellucor({"timers", "pause", id}).output, HasSubstr("\tpaused\t"));
    // Pausing a paused timer changes nothing, and that counts as a failure.
    const auto again = pellucor({"timers", "pause", id});
    EXPECT_EQ(again.status, exitFailure);
    EXPECT_THAT(pellucor({"timers", "extend", id, "60"}).output, HasSubstr("\t6:00\t"));
    // Number parsers commonly accept "nan", and 1e999 is beyond the range of a double, so both
    // need a refusal of their own. All four are faults in what was typed, hence exitUsage.
    for (const auto& bad : std::vector<std::vector<std::string>>{
             {"timers", "add", "nan"}, {"timers", "add", "1e999"}, {"timers", "pause", "nope"}, {"timers", "x"}})
        EXPECT_EQ(pellucor(bad).status, exitUsage) << bad[2];
}

TEST_F(TimeDocumentsToolTest, AWatcherSeesAStopwatchAnotherProcessStarts) {
    expectWatcherSees("stopwatches", {"stopwatches", "start"}, "running");
}

TEST_F(TimeDocumentsToolTest, CountdownsAndToDosPrintTheirTexts) {
    EXPECT_THAT(pellucor({"countdowns", "add", "2001-01-01", "Epoch"}).output, HasSubstr(" days ago\tEpoch"));
    // In turn: a thirteenth month, 30 February, 31 April, a two-digit year, a one-digit month and
    // a signed year. The last has the right length, so counting characters would not catch it.
    for (const char* day : {"2001-13-01", "2026-02-30", "2026-04-31", "26-12-31", "2026-1-01", "+026-12-31"})
        EXPECT_EQ(pellucor({"countdowns", "add", day}).status, exitUsage) << day;
    // 2028 is a leap year, so 29 February exists and must be accepted.
    EXPECT_TRUE(pellucor({"countdowns", "add", "2028-02-29"}).succeeded());
    // After "--" a word is a title, never the option it spells.
    EXPECT_THAT(pellucor({"countdowns", "add", "2029-12-31", "--", "--yearly"}).output, HasSubstr("\t--yearly\n"));
    const auto stored = nlohmann::json::parse(std::ifstream(folder + "/data/Pellucor/Shared/countdowns.json"));
    // Had "--yearly" been taken as the option as well as the title, that countdown would be stored
    // as repeating.
    for (const auto& countdown : stored["value"]["countdowns"])
        EXPECT_EQ(countdown["repeatsYearly"], false) << countdown;
    // A keep-awake session has no title to take the word, so here it is one argument too many. The
    // next line checks that no session was started all the same.
    EXPECT_EQ(pellucor({"awake", "start", "5", "--", "--system"}).status, exitUsage);
    EXPECT_EQ(pellucor({"awake"}).output, "not keeping awake\n");
    const std::string list = "00000000-0000-4000-8000-000000000001";
    EXPECT_THAT(pellucor({"todos", "add", list, "  milk "}).output, HasSubstr("[ ] "));
    EXPECT_EQ(pellucor({"todos", "add", list, " "}).status, exitFailure);
}

TEST_F(TimeDocumentsToolTest, AChangePastALimitSaysTheLimit) {
    const std::string list = "00000000-0000-4000-8000-000000000001";
    nlohmann::json items = nlohmann::json::array();
    // The document is filled directly, because 500 runs of the program would be slow. The number
    // is padded to twelve digits, so n = 7 ends in 000000000007 and the identifier is 36
    // characters, which fits in 40 with its terminator.
    for (int n = 0; n < 500; ++n) {
        char id[40];
        std::snprintf(id, sizeof id, "10000000-0000-4000-8000-%012d", n);
        items.push_back({{"id", id}, {"title", "item"}, {"done", false}});
    }
    store("todos.json",
          nlohmann::json{{"revision", 1}, {"value", {{"lists", {{{"id", list}, {"items", items}}}}}}}.dump());
    const auto full = pellucor({"todos", "add", list, "milk"});
    EXPECT_EQ(full.status, exitFailure);
    EXPECT_EQ(full.errors, "pellucor: list " + list + " is full: it holds 500 items, the most a list holds\n");

    // 86401 is one second over 24 × 3600 = 86400. The arguments alone show the mistake, so it is a
    // usage error; the extension below depends on the stored timer and is a plain failure.
    const auto tooLong = pellucor({"timers", "add", "86401"});
    EXPECT_EQ(tooLong.status, exitUsage);
    EXPECT_EQ(tooLong.errors, "pellucor: a timer runs at most 24 hours (86400 seconds)\n");
    // The limit itself is allowed.
    EXPECT_THAT(pellucor({"timers", "add", "86400"}).output, HasSubstr("\t24:00:00\n"));
    // An extension past the longest is refused too, not cut to it.
    const std::string id = nlohmann::json::parse(pellucor({"--json", "timers"}).output)["timers"][0]["id"];
    const auto extended = pellucor({"timers", "extend", id, "60"});
    EXPECT_EQ(extended.status, exitFailure);
    EXPECT_EQ(extended.errors,
              "pellucor: cannot extend timer " + id + ": a timer runs at most 24 hours (86400 seconds)\n");
    // Taking a minute off first makes room, so the same extension that was just refused now fits.
    ASSERT_EQ(pellucor({"timers", "shorten", id, "60"}).status, 0);
    // Back to the longest, less the seconds the runs so far took on the real clock.
    const auto back = pellucor({"timers", "extend", id, "60"});
    EXPECT_EQ(back.status, 0) << back.errors;
    EXPECT_THAT(back.output, MatchesRegex(id + "\trunning\t(24:00:00|23:59:[0-5][0-9])\n"));
}

// The document reads; only its tidying cannot be kept. The look shows the
// due timer finished all the same, and says why once.
TEST_F(TimeDocumentsToolTest, ALookWhoseTidyingIsRefusedStillShowsTheTimers) {
    // The timer ended ten seconds ago but is stored as running, so the look has something to tidy,
    // and the highest revision keeps it from being written.
    const auto timers = nlohmann::json::array({endedTimer(1, 10)});
    const std::string text = nlohmann::json{{"revision", 9223372036854775807}, {"value", {{"timers", timers}}}}.dump();
    store("timers.json", text);
    const auto look = pellucor({"timers"});
    // A change refused for this reason fails, but a look has still done its work, so the status is
    // 0 although the error is printed.
    EXPECT_EQ(look.status, 0);
    EXPECT_THAT(look.output, MatchesRegex("00000000-0000-4000-8000-000000000001\tfinished\t\\+0:1[0-9]\tt1\n"));
    EXPECT_EQ(look.errors, "pellucor: timers not changed: its revision is the largest there is\n");
    EXPECT_EQ(stored("timers.json"), text);
}

// Titles come from any of the maker's applications: a line break or a tab
// in one prints escaped, so it cannot pass for a row or a column.
TEST_F(TimeDocumentsToolTest, TitlesPrintWithinTheirRow) {
    // Printed raw, the title would add a second line that looks like a finished to-do item, with a
    // tab that starts a column.
    const std::string title = "line1\n  [x] 00000000-0000-4000-8000-000000000000\tFAKE";
    const std::string shown = "line1\\x0a  [x] 00000000-0000-4000-8000-000000000000\\x09FAKE\n";
    const std::vector<std::string> changes[] = {
        {"todos", "new", title}, {"timers", "add", "60", title}, {"countdowns", "add", "2030-01-01", title}};
    for (const auto& change : changes) {
        ASSERT_TRUE(pellucor(change).succeeded()) << change[0];
        const auto look = pellucor({change[0]});
        EXPECT_THAT(look.output, HasSubstr(shown)) << change[0];
        // A to-do list prints a line for the list and one for its item; the others print one row.
        // An extra line would mean that the break in the title got through.
        EXPECT_EQ(std::count(look.output.begin(), look.output.end(), '\n'), change[0] == "todos" ? 2 : 1)
            << look.output;
    }
}

// A watch retries a refused tidying every second; it says the refusal once.
TEST_F(TimeDocumentsToolTest, AWatchSaysARefusalOnce) {
    // An array of one: braces around one value copy it under clang.
    const auto timers = nlohmann::json::array({endedTimer(1, -1)});  // ends in a second
    store("timers.json", nlohmann::json{{"revision", 1}, {"value", {{"timers", timers}}}}.dump());
    // The document itself is readable, so the watch starts normally; the directory makes each
    // attempt to take the lock fail once the timer is due.
    std::filesystem::create_directory(shared() + "/.timers.lock");
    auto options = pellucorWatching({"timers"}, environment());
    // The refusal goes to standard error, which needs a pipe of its own here for the test to read
    // it.
    options.standardError = platform::ProcessStream::pipe();
    auto watcher = platform::ChildProcess::spawn(options);
    ASSERT_TRUE(watcher);
    const std::string refusal = "pellucor: timers not changed: its lock cannot be taken";
    std::string errors = readUntil(watcher->standardError(), refusal);
    EXPECT_THAT(errors, HasSubstr(refusal));
    // Three retries' time: none of them says it again.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(3500);
    while (std::chrono::steady_clock::now() < until) {
        pollfd waiting{watcher->standardError(), POLLIN, 0};
        // Waiting a tenth of a second at a time lets the loop look at its deadline even when
        // nothing is printed, which is the expected case.
        if (::poll(&waiting, 1, 100) <= 0) continue;
        char chunk[512];
        const ssize_t count = ::read(watcher->standardError(), chunk, sizeof chunk);
        if (count <= 0) break;
        errors.append(chunk, static_cast<size_t>(count));
    }
    ::kill(watcher->pid(), SIGINT);
    ASSERT_TRUE(watcher->waitFor(10));
    // The first and the last occurrence are at the same place only if there is a single one. Both
    // would also agree if there were none, which the check before the loop covers.
    EXPECT_EQ(errors.find(refusal), errors.rfind(refusal)) << errors;
}

TEST_F(TimeDocumentsToolTest, AToDoListIsStartedWithoutAnIdAndIdsAreAskedForByName) {
    const auto made = pellucor({"todos", "new", "milk"});
    ASSERT_TRUE(made.succeeded()) << made.errors;
    ASSERT_EQ(made.output.rfind("made list ", 0), 0u) << made.output;
    // "made list " is ten characters long, and the 36 characters of the identifier follow it.
    const auto id = made.output.substr(10, 36);
    EXPECT_THAT(made.output, HasSubstr(id + "\n  [ ] "));
    EXPECT_THAT(made.output, HasSubstr("\tmilk\n"));
    // One snapshot: the list made, with the lists.
    const auto json = pellucor({"--json", "todos", "new", "tea"});
    // The first line break is also the last character, so the output is one JSON value on one line
    // and not a second snapshot after the first.
    ASSERT_EQ(json.output.find('\n'), json.output.size() - 1) << json.output;
    const auto parsed = nlohmann::json::parse(json.output);
    // The two lists are the one made for "milk" above and the new one for "tea".
    EXPECT_EQ(parsed["lists"].size(), 2u);
    EXPECT_EQ(parsed["made"].get<std::string>().size(), 36u);

    struct Case {
        std::vector<std::string> arguments;
        const char* error;
    };
    // In the second case the item identifier is well formed, so the error has to be about the
    // list. In the fourth both are well formed and the list exists, but the item does not.
    const Case cases[] = {
        {{"todos", "add", "groceries", "milk"},
         "pellucor: 'groceries' is not a list id; `pellucor todos` shows them\n"},
        {{"todos", "done", "notauuid", "00000000-0000-4000-8000-000000000001"},
         "pellucor: 'notauuid' is not a list id; `pellucor todos` shows them\n"},
        {{"todos", "done", id, "milk"}, "pellucor: 'milk' is not an item id; `pellucor todos` shows them\n"},
        {{"todos", "done", id, "00000000-0000-4000-8000-000000000001"}, "pellucor: cannot mark that done in list "},
        {{"todos", "new", ""}, "pellucor: a to-do's title is not only white space\n"},
        {{"todos", "add", id, " \t"}, "pellucor: a to-do's title is not only white space\n"},
    };
    for (const auto& c : cases) {
        const auto run = pellucor(c.arguments);
        // The cases mix mistakes in the arguments with a failed lookup, so the check is for any
        // status but 0. The error is compared by its beginning.
        EXPECT_NE(run.status, 0) << c.arguments[1];
        EXPECT_EQ(run.errors.rfind(c.error, 0), 0u) << run.errors;
    }
}

TEST_F(TimeDocumentsToolTest, TwoProcessesShareTheCamera) {
    auto holder = watching({"camera", "claim", "orvik"});
    ASSERT_TRUE(holder);
    // Reading the holder's line first makes sure that its claim is there before another process
    // looks for it.
    EXPECT_THAT(readUntil(holder->standardOutput(), "\n"), HasSubstr("orvik\tclaimed"));
    EXPECT_THAT(pellucor({"camera"}).output, HasSubstr("orvik\tclaimed"));
    // Another process's claim reaches the holder, and so does its release.
    EXPECT_THAT(pellucor({"camera", "claim", "other"}).output, HasSubstr("other\tclaimed"));
    EXPECT_THAT(readUntil(holder->standardOutput(), "other\tclaimed"), HasSubstr("other\tclaimed"));
    EXPECT_THAT(pellucor({"camera", "release", "other"}).output, HasSubstr("other\treleased\t3 s"));
    EXPECT_THAT(readUntil(holder->standardOutput(), "other\treleased"), HasSubstr("other\treleased"));
    // Interrupted, the holder gives its claim up.
    ::kill(holder->pid(), SIGINT);
    // The exit has to be awaited before the next look, since the holder gives its claim up on the
    // way out.
    auto status = holder->waitFor(10);
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, (platform::ExitStatus{platform::ExitStatus::Kind::exited, 128 + SIGINT}));
    // The claim shows as released, not as still held until it lapses.
    EXPECT_THAT(pellucor({"camera"}).output, HasSubstr("orvik\treleased"));
    EXPECT_EQ(pellucor({"camera", "hold"}).status, exitUsage);
}

TEST_F(TimeDocumentsToolTest, ACameraWatchShowsAClaimLapsing) {
    // std::time gives whole seconds, so a claim until now + 2 has between one and two seconds left
    // when it is stored.
    const double now = static_cast<double>(std::time(nullptr)) - 978307200;  // seconds since 2001
    const nlohmann::json claims = {{"talmir", {{"until", now + 2}, {"released", false}}}};
    store("camera-use.json", nlohmann::json{{"revision", 1}, {"value", {{"claims", claims}}}}.dump());
    auto watcher = watching({"camera"});
    ASSERT_TRUE(watcher);
    EXPECT_THAT(readUntil(watcher->standardOutput(), "\n"), HasSubstr("talmir\tclaimed"));
    // No process writes the document in the meantime, so the new snapshot has to come from the
    // watcher noticing the time itself.
    EXPECT_THAT(readUntil(watcher->standardOutput(), "no claims\n"), HasSubstr("no claims\n"));
    ::kill(watcher->pid(), SIGINT);
    ASSERT_TRUE(watcher->waitFor(10));
}

// A watch prints what there is once before it waits: the first snapshot is
// printed whole before the interrupt is read, and nothing follows it.
TEST_F(TimeDocumentsToolTest, AWatchPrintsItsFirstSnapshotOnce) {
    for (const char* subcommand : {"camera", "pomodoro"}) {
        auto watcher = watching({"--json", subcommand});
        ASSERT_TRUE(watcher);
        std::string printed = readUntil(watcher->standardOutput(), "\n");
        ::kill(watcher->pid(), SIGINT);
        // The text asked for cannot occur, since JSON writes control characters escaped. The call
        // therefore reads until the process closes its output, and collects whatever came after
        // the first line.
        printed += readUntil(watcher->standardOutput(), "\x01 to the end");
        ASSERT_TRUE(watcher->waitFor(10));
        EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << printed;
    }
}

TEST_F(TimeDocumentsToolTest, AKeepAwakeSessionIsSharedUntilStopped) {
    EXPECT_EQ(pellucor({"awake"}).output, "not keeping awake\n");
    EXPECT_THAT(pellucor({"awake", "start", "30"}).output, HasSubstr("keeping the display awake until "));
    EXPECT_THAT(pellucor({"awake"}).output, HasSubstr("keeping the display awake until "));
    // Times 60 this is 9223372036854775860, just past the largest signed 64-bit number,
    // 9223372036854775807. The product must be refused and not overflow. The smaller number below
    // still fits when multiplied, and so reaches the calendar check.
    EXPECT_EQ(pellucor({"awake", "start", "153722867280912931"}).status, exitUsage);
    // An end past what a calendar writes is refused, and one stored reads as such.
    EXPECT_EQ(pellucor({"awake", "start", "99999999999999999"}).status, exitUsage);
    const auto path = folder + "/data/Pellucor/Shared/keepawake.json";
    auto stored = nlohmann::json::parse(std::ifstream(path));
    // 1e308 is a finite double and valid JSON, so the document still decodes; just the conversion
    // to a date is impossible.
    stored["value"]["session"]["until"] = 1e308;
    // The temporary stream is closed at the end of the statement, so the next run reads the whole
    // document.
    std::ofstream(path) << stored.dump();
    EXPECT_EQ(pellucor({"awake"}).output, "keeping the display awake until a time beyond any calendar\n");
    // JSON output gives null for an end that has no date, where the plain text uses words.
    EXPECT_EQ(nlohmann::json::parse(pellucor({"--json", "awake"}).output)["session"]["until"], nullptr);
    EXPECT_EQ(pellucor({"awake", "stop"}).output, "not keeping awake\n");
    EXPECT_THAT(pellucor({"awake", "start", "30", "--system"}).output, HasSubstr("keeping the system awake until "));
}

TEST_F(TimeDocumentsToolTest, AWatchSaysWhenTheSystemGrantsNoHold) {
    auto options = pellucorWatching({"--json", "awake", "start", "30"}, environment());
    // No login manager on this bus: the hold is not real, and the tool says so.
    options.environment->push_back("DBUS_SYSTEM_BUS_ADDRESS=unix:path=" + folder + "/no-bus");
    auto watcher = platform::ChildProcess::spawn(options);
    ASSERT_TRUE(watcher);
    const auto line = readUntil(watcher->standardOutput(), "\n");
    ::kill(watcher->pid(), SIGINT);
    ASSERT_TRUE(watcher->waitFor(10));
    // The read may have brought in more than the first line, so the parse stops at the first line
    // break.
    const auto json = nlohmann::json::parse(line.substr(0, line.find('\n')));
    // The session is still reported, but with `holding` false: a shared session and a real hold by
    // the system are two separate things.
    EXPECT_EQ(json["session"]["holding"], false);
    EXPECT_EQ(json["session"]["holdRefused"].get<std::string>().rfind("no login manager answered", 0), 0u) << line;
}

TEST_F(TimeDocumentsToolTest, APomodoroStartsPausesAndShowsTheWeek) {
    // Nothing is stored yet, so this is the state a first look shows.
    EXPECT_EQ(pellucor({"pomodoro"}).output, "Focus\tready\t25:00\tround 1 of 4\n");
    EXPECT_THAT(pellucor({"pomodoro", "start"}).output, HasSubstr("Focus\trunning\t"));
    // A second start pauses the run. Each command is its own process, so this works only if the
    // running state was kept in between.
    EXPECT_THAT(pellucor({"pomodoro", "start"}).output, HasSubstr("Focus\tpaused\t"));
    EXPECT_THAT(pellucor({"pomodoro", "skip"}).output, HasSubstr("Short break\tready\t5:00"));
    const auto week = nlohmann::json::parse(pellucor({"--json", "focus"}).output)["week"];
    EXPECT_EQ(week.size(), 7u);
}

// A round of focus the store will not take fails the run that found it; the
// run itself is kept.
TEST_F(TimeDocumentsToolTest, APomodoroSaysWhenTheStoreRefusesItsFocus) {
    {
        // The test writes the run straight into the preferences beneath the same HOME that the
        // program gets, so the next look finds a finished round without waiting 25 minutes.
        auto storage = std::make_shared<platform::PreferencesStorage>(folder + "/Library/Preferences");
        auto defaults = platform::UserDefaults::suite("app.ostermere.mosaq", storage);
        ASSERT_TRUE(defaults);
        auto engine = PomodoroEngine::make(*defaults, "pellucor.pomodoro.runs");
        PomodoroRun done;
        // The day is written for today in the current calendar, so the run counts as today's.
        done.day = DayStamp::string(platform::Date::now(), DayCalendar::current());
        done.count = 1;
        done.sessions = {{platform::Date::now(), 25}};
        engine->update(done, platform::UUID::random());
        // The run has to be on disk before a separate process looks for it.
        defaults->synchronize();
    }
    std::filesystem::create_directories(shared());
    // The FIFO stands where the focus document belongs, so recording the finished round there is
    // refused while the preferences remain usable.
    ASSERT_EQ(::mkfifo((shared() + "/focus-days.json").c_str(), 0600), 0);
    const auto run = pellucor({"pomodoro"});
    EXPECT_EQ(run.status, exitFailure);
    // The pomodoro itself is still printed; the failure shows in the status and the error.
    EXPECT_EQ(run.output, "Focus\tready\t25:00\tround 1 of 4\n");
    EXPECT_EQ(run.errors, "pellucor: focus-days not changed: its file is not a regular file\n");
}

// A home where nothing can be made: each change says so and fails, and none
// reports what it could not keep.
TEST_F(TimeDocumentsToolTest, ChangesTheHomeCannotKeepAreRefusedWithTheirCause) {
    // The home is a regular file, so any folder beneath it fails with "Not a directory", whatever
    // the permissions are and even for root.
    const std::string home = folder + "/home";
    ASSERT_TRUE(platform::writeFileAtomically(home, "a file where a folder should be", 0600));
    // No XDG folders are given, so the documents fall back to a place beneath HOME, which is why
    // the timers' refusal names .local.
    const DevTool::Environment unwritable = {{"HOME", home}, {"PATH", "/usr/bin:/bin"}};
    const std::string preferences = " was not changed: the preferences in " + home +
                                    "/Library/Preferences cannot be written: cannot create the folder " + home +
                                    "/Library: Not a directory";
    // The endpoint list and the pomodoro run are kept in the preferences and share one cause. The
    // timers are a shared document and fail on another path. Each error names the first folder
    // that could not be made.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"endpoints", "add", "localhost:2/z"}, "the endpoint list" + preferences},
        {{"pomodoro", "start"}, "the pomodoro run" + preferences},
        {{"timers", "add", "300"}, "timers not changed: cannot create the folder " + home + "/.local: Not a directory"},
    };
    for (const auto& [arguments, refusal] : cases) {
        const auto run = runPellucor(arguments, unwritable, 30);
        EXPECT_EQ(run.status, exitFailure) << arguments[0];
        EXPECT_EQ(run.errors, "pellucor: " + refusal + "\n");
        EXPECT_EQ(run.output, "") << arguments[0];
    }
}

}  // namespace
}  // namespace pellucor::kit
