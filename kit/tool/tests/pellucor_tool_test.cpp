/*
 * Runs the built command-line tool as a child process and checks what its user would see: exit
 * status, output, errors and the files it leaves. Each test has a temporary folder that holds the
 * tool's data, so what one run stores a later run in the same test reads back. One-shot runs go
 * through `pellucor()`, which waits for the end. Watchers go through `watching()`: the test reads
 * the pipe first, which shows that the child is at work, then signals it and checks its status.
 * Tests that need another environment, or must signal a one-shot run, launch the tool themselves.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>

#include <nlohmann/json.hpp>

#include "kit/dev/activity/dev_tool.h"
#include "kit/dev/git/tests/git_test_repositories.h"
#include "kit/tool/tests/pellucor_run.h"
#include "kit/tool/tool_command.h"
#include "kit/tool/tool_session.h"
#include "platform/desktop/tests/power_supply_fixture.h"
#include "platform/foundation/process.h"

namespace pellucor::kit {
namespace {

// Gives each test a folder of its own, made before it and removed with all its contents after it,
// so no stored command or timer passes from one test to the next.
class PellucorToolTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/pellucor-tool-XXXXXX";
        // `mkdtemp` writes the chosen name over the six X's, so the pattern must be a writable
        // array and not a literal. `folder` copies it before the array goes out of scope.
        folder = ::mkdtemp(pattern);
        std::filesystem::create_directories(folder + "/runtime");
        // The XDG rules want a runtime folder that only its owner can enter. This replaces the
        // mode that the umask left.
        std::filesystem::permissions(folder + "/runtime", std::filesystem::perms::owner_all);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    // Calls within one test share their stores through the data folder. ZDOTDIR points zsh at a
    // folder without startup files, so no personal `.zshrc` changes what a command prints.
    DevTool::Environment environment() const {
        return DevTool::environment({{"HOME", gitTestHome},
                                     {"XDG_DATA_HOME", folder + "/data"},
                                     {"XDG_RUNTIME_DIR", folder + "/runtime"},
                                     {"ZDOTDIR", folder}});
    }
    // Each call is a process of its own: whatever a later call knows of an earlier one has come
    // through the files on disk.
    DevToolRun pellucor(const std::vector<std::string>& arguments) const {
        return runPellucor(arguments, environment());
    }
    // `pellucor --watch ARGUMENTS`, its output on a pipe.
    platform::Result<platform::ChildProcess, platform::OSError> watching(
        const std::vector<std::string>& arguments) const {
        // Spawned but not waited for: the caller checks the result, reads the pipe, sends the
        // signal and collects the status.
        return platform::ChildProcess::spawn(pellucorWatching(arguments, environment()));
    }
    // An absolute path without a closing slash, so the tests append "/name" to it.
    std::string folder;
};

TEST_F(PellucorToolTest, HelpListsEveryRowOfTheTable) {
    // The names come from the tool's own table, so a new subcommand that help leaves out fails
    // here without an edit to the test. Each is looked for behind two spaces, which a mention in a
    // sentence would not have.
    auto help = pellucor({"help"});
    EXPECT_EQ(help.status, 0);
    for (const auto& command : toolCommands())
        EXPECT_NE(help.output.find("  " + std::string(command.name)), std::string::npos) << command.name;
    auto unknown = pellucor({"frobnicate"});
    EXPECT_EQ(unknown.status, exitUsage);
    EXPECT_NE(unknown.errors.find("unknown subcommand"), std::string::npos);
}

TEST_F(PellucorToolTest, GitPrintsEachStandingOrProblem) {
    GitRepositories repos;
    const std::string repo = repos.repository("repo");
    // One readable repository is enough for status 0: the absent folder prints its problem under
    // its own path, in the order asked for, and does not fail the run.
    auto run = pellucor({"git", repo, folder + "/absent"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, repo +
                              "\n  standing: All committed\n  branch: main\n"
                              "  changes: 0 (0 new, 0 conflicts)\n" +
                              folder + "/absent\n  problem: Not found\n");
    auto json = nlohmann::json::parse(pellucor({"--json", "git", repo}).output);
    EXPECT_EQ(json["repositories"][0]["standing"]["kind"], "committed");
    EXPECT_EQ(pellucor({"git"}).status, exitUsage);
}

// As git fails on a folder it cannot read: when nothing asked for could be
// read, the text still says why and the status is a failure.
TEST_F(PellucorToolTest, NothingReadIsAFailureThatKeepsItsText) {
    // Each case pairs the arguments with text the output must hold. The temporary folder itself
    // serves as one that exists but is no repository.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"git", folder + "/absent"}, "  problem: Not found\n"},
        {{"git", folder}, "  problem: Not a repository\n"},
        {{"github", "--gh", folder + "/absent", "prs"}, "pull requests: GitHub CLI isn’t installed\n"},
        {{"about", "--root", folder + "/absent"}, "Computer\nLinux\n"},
    };
    for (const auto& [arguments, printed] : cases) {
        auto run = pellucor(arguments);
        EXPECT_EQ(run.status, exitFailure) << arguments[0] << " " << arguments[1];
        EXPECT_NE(run.output.find(printed), std::string::npos) << run.output;
    }
    // Where the text cannot say why by itself, the failure does.
    EXPECT_EQ(pellucor({"about", "--root", folder + "/absent"}).errors,
              "pellucor: the model and the system could not be read under " + folder + "/absent\n");
}

// A verb acts once: under --watch it is refused before it acts.
TEST_F(PellucorToolTest, AVerbRefusesToWatch) {
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--watch", "servers", "stop", "1"}, "servers stop"},
        {{"--watch", "drives", "eject", folder}, "drives eject"},
        {{"--watch", "endpoints", "add", "http://127.0.0.1:1/"}, "endpoints add"},
        {{"--watch", "timers", "add", "60", "x"}, "timers add"},
        {{"todos", "new", "x", "--watch"}, "todos new"},
        {{"--watch", "countdowns", "add", "2030-01-01"}, "countdowns add"},
        {{"--watch", "stopwatches", "start"}, "stopwatches start"},
        {{"--watch", "pomodoro", "start"}, "pomodoro start"},
        {{"--watch", "pomodoro", "skip"}, "pomodoro skip"},
        {{"--watch", "awake", "stop"}, "awake stop"},
        {{"--watch", "camera", "release", "orvik"}, "camera release"},
    };
    for (const auto& [arguments, verb] : cases) {
        auto run = pellucor(arguments);
        EXPECT_EQ(run.status, exitUsage) << verb;
        EXPECT_EQ(run.errors, "pellucor: " + verb + " changes something and has nothing to watch\n");
        EXPECT_EQ(run.output, "");
    }
    // Nothing was changed, so nothing was stored.
    EXPECT_FALSE(std::filesystem::exists(folder + "/data/Pellucor/Shared/timers.json"));
    EXPECT_FALSE(std::filesystem::exists(folder + "/data/Pellucor/Shared/todos.json"));
}

// What was asked for twice prints once, and a list cut short says how many
// more there are.
TEST_F(PellucorToolTest, GitAndGitHubPrintEachThingOnceAndWholly) {
    GitRepositories repos;
    const std::string repo = repos.repository("repo");
    // 300 new files are more than the list prints: it stops after 200, so its last line has to
    // count 300 - 200 = 100.
    for (int file = 0; file < 300; ++file)
        GitRepositories::write(repo + "/new-" + std::to_string(file) + ".txt", "x\n");
    // The same repository three times, once with a closing slash, so comparing the arguments as
    // plain text would not be enough to find the repeats.
    auto run = pellucor({"git", repo, repo + "/", repo});
    EXPECT_EQ(run.output.find(repo + "\n"), 0u);
    // The first heading stands at 0, so a search from 1 finds a second one wherever it is.
    EXPECT_EQ(run.output.find(repo + "\n", 1), std::string::npos) << run.output;
    EXPECT_TRUE(run.output.ends_with("\n    and 100 more\n")) << run.output.substr(run.output.size() - 80);

    auto github = pellucor({"github", "--gh", folder + "/absent", "prs", "prs"});
    EXPECT_EQ(github.output, "pull requests: GitHub CLI isn’t installed\n");
    auto almanac = pellucor({"almanac", "extra"});
    // `rfind` from position 0 can match only at the very start, which makes the next check one of
    // a prefix: the rest of the usage line is free to change.
    EXPECT_EQ(almanac.status, exitUsage);
    EXPECT_EQ(almanac.errors.rfind("pellucor: unexpected argument \"extra\"; usage: pellucor almanac [--date", 0), 0u)
        << almanac.errors;
}

// A path's new line or tab prints escaped where it stands, so it never
// reads as a line of the tool's own; the JSON keeps the path as it is.
TEST_F(PellucorToolTest, GitEscapesEachOutsideFieldInItsLine) {
    GitRepositories repos;
    const std::string repo = repos.repository("repo");
    GitRepositories::write(repo + "/with\nnew\tline.txt", "x\n");
    auto run = pellucor({"git", repo});
    EXPECT_EQ(run.status, 0);
    // The new line, 0x0a, and the tab, 0x09, each print as four plain characters, a backslash, an
    // x and two hex digits, so the path stays on one row.
    EXPECT_NE(run.output.find("\n    U with\\x0anew\\x09line.txt\n"), std::string::npos) << run.output;
    auto json = nlohmann::json::parse(pellucor({"--json", "git", repo}).output);
    EXPECT_EQ(json["repositories"][0]["changed"][0]["path"], "with\nnew\tline.txt");
}

TEST_F(PellucorToolTest, RunKeepsEachCommandAndItsLastResult) {
    auto first = pellucor({"run", "greet", "--", "echo", "hello"});
    EXPECT_EQ(first.status, 0);
    // The output opens with the tool's own line, and what follows its new line is what the command
    // printed. Were there no new line, npos + 1 would wrap to 0 and the whole output would be
    // compared. Later tests cut the output in the same way.
    EXPECT_EQ(first.output.substr(first.output.find('\n') + 1), "hello\n");
    auto failing = pellucor({"--json", "run", "fail", "--", "exit", "3"});
    // The tool exits with its own failure status, whatever the command's code was; the 3 is found
    // in the JSON and, further down, in the listing.
    EXPECT_EQ(failing.status, exitFailure);
    auto json = nlohmann::json::parse(failing.output);
    EXPECT_EQ(json["outcome"], "failed");
    EXPECT_EQ(json["exitCode"], 3);
    EXPECT_EQ(pellucor({"run", "greet"}).status, 0);  // the stored one again
    // A name with nothing stored under it is a failed run and not a usage error, since the
    // arguments themselves are well formed.
    EXPECT_EQ(pellucor({"run", "unknown"}).status, exitFailure);

    auto listed = pellucor({"commands"});
    EXPECT_NE(listed.output.find("greet\techo hello\n"), std::string::npos);
    EXPECT_NE(listed.output.find("last run: failed (exit code 3)"), std::string::npos);
}

// A name that is not UTF-8 is refused before the command runs, and nothing
// is stored.
TEST_F(PellucorToolTest, RunRefusesANameThatIsNotUtf8BeforeRunning) {
    // The byte 0xff occurs in no UTF-8 text. The command would make the file `ran`, so its absence
    // shows that the command did not run.
    auto run = pellucor({"run", "bad\xff", "--", "touch", folder + "/ran"});
    EXPECT_EQ(run.status, exitUsage);
    EXPECT_EQ(run.errors, "pellucor: the title is not valid UTF-8\n");
    EXPECT_FALSE(std::filesystem::exists(folder + "/ran"));
    EXPECT_EQ(pellucor({"commands"}).output, "no commands\n");
}

// A word that is not UTF-8 (a file name's bytes) is kept as zsh reads those
// bytes back, so the command runs and runs again as given.
TEST_F(PellucorToolTest, RunKeepsAWordThatIsNotUtf8AsItsBytes) {
    // 0xe9 opens a three-byte sequence in UTF-8; here the name ends right after it, so the path is
    // not valid text.
    const std::string made = folder + "/caf\xe9";
    auto run = pellucor({"run", "ok", "--", "touch", made});
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_TRUE(std::filesystem::exists(made));
    // The listing holds plain ASCII: inside `$'...'` zsh turns `\xe9` back into the single byte.
    EXPECT_NE(pellucor({"commands"}).output.find("ok\ttouch $'" + folder + "/caf\\xe9'\n"), std::string::npos);
    // Without this the last check would pass on the file that the first run made.
    std::filesystem::remove(made);
    EXPECT_EQ(pellucor({"run", "ok"}).status, 0);
    EXPECT_TRUE(std::filesystem::exists(made));
}

// A command typed in a folder that has gone is refused: it would otherwise
// run in the home folder. One whose path the store cannot keep as text is
// refused before it runs too.
TEST_F(PellucorToolTest, RunRefusesAWorkingFolderItCouldNotKeep) {
    // `leave` is a piece of shell that runs once the shell stands in `folder`, with `$0` as that
    // folder's path; `error` is the message without the tool's name before it.
    struct Case {
        std::string folder;
        const char* leave;
        std::string error;
    };
    const Case cases[] = {
        {folder + "/work", "rmdir \"$0\"", "the working folder cannot be read: No such file or directory"},
        {folder + "/caf\xe9", "true", "the working folder's path is not valid UTF-8"},
    };
    // HOME is the temporary folder here, so a command that fell back to the home folder would
    // leave `made-here` where the test looks for it.
    auto environment =
        DevTool::environment({{"HOME", folder}, {"XDG_DATA_HOME", folder + "/data"}, {"ZDOTDIR", folder}});
    for (const auto& [working, leave, error] : cases) {
        std::filesystem::create_directories(working);
        // The folder has to vanish after a process has entered it, so a shell goes first. The
        // words after the script become `$0`, the folder, and `$1`, the tool. `exec` puts the tool
        // in the shell's place, still in that folder, so the status and the errors are the tool's
        // own.
        auto run =
            DevTool::run("/bin/sh",
                         {"-c", std::string("cd \"$0\" && ") + leave + " && exec \"$1\" run clean -- touch made-here",
                          working, PELLUCOR_TOOL},
                         environment, std::nullopt, pellucorTimeout);
        ASSERT_TRUE(run);
        EXPECT_EQ(run->status, exitFailure) << error;
        EXPECT_EQ(run->errors, "pellucor: " + error + "\n");
        EXPECT_FALSE(std::filesystem::exists(folder + "/made-here")) << error;
        EXPECT_FALSE(std::filesystem::exists(working + "/made-here")) << error;
        // Both cases use one store, and it must still be empty after each.
        EXPECT_EQ(runPellucor({"commands"}, environment).output, "no commands\n") << error;
    }
}

// A command the system cannot start for its length is refused, not kept.
TEST_F(PellucorToolTest, RunRefusesACommandLongerThanTheSystemAllows) {
    std::vector<std::string> arguments = {"run", "big", "--", "echo"};
    // The tool itself must still start with these words. Each takes nine characters and a null
    // byte, 1,000,000 bytes in all, and 64-bit pointers to them add 800,000. That stays below the
    // 2 MiB Linux allows under the usual 8 MiB stack limit; many more words and the launch itself
    // would fail.
    arguments.insert(arguments.end(), 100'000, "wordword9");
    auto run = pellucor(arguments);
    EXPECT_EQ(run.status, exitUsage);
    EXPECT_EQ(run.errors, "pellucor: the command is longer than the system allows (ARG_MAX)\n");
    EXPECT_EQ(pellucor({"commands"}).output, "no commands\n");
}

// A store that would refuse the result is found before the command runs:
// nothing runs, and the refusal is the failure.
TEST_F(PellucorToolTest, RunRefusesBeforeRunningWhenTheStoreCannotKeepItsResult) {
    const std::string shared = folder + "/data/Pellucor/Shared";
    const std::string stored = shared + "/shell-commands.json";
    // `make` puts the obstacle in place right before the run. An empty `dataHome` stands for no
    // XDG_DATA_HOME. `refusal` is only the beginning of the message, so the last two cases leave
    // the reason open.
    struct Case {
        std::string shape;
        std::function<void()> make;
        std::string home, dataHome;
        std::string refusal;
    };
    const std::string fileRefusal = "shell-commands not changed: its file is not a regular file";
    // Opening a FIFO for reading can wait for a writer, so a store that opened its file before
    // looking at its kind could hang here instead of refusing.
    const Case cases[] = {
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(stored.c_str(), 0600), 0); }, gitTestHome, folder + "/data", fileRefusal},
        {"a folder", [&] { std::filesystem::create_directory(stored); }, gitTestHome, folder + "/data", fileRefusal},
        {"a dangling link", [&] { std::filesystem::create_symlink(folder + "/gone", stored); }, gitTestHome,
         folder + "/data", "shell-commands not changed: its file is a symbolic link"},
        {"a data folder that is a FIFO", [&] { ASSERT_EQ(::mkfifo((folder + "/fifo").c_str(), 0600), 0); }, gitTestHome,
         folder + "/fifo", "shell-commands not changed: "},
        {"a home that is a dangling link", [&] { std::filesystem::create_symlink(folder + "/gone", folder + "/home"); },
         folder + "/home", "", "shell-commands not changed: "},
    };
    for (const auto& [shape, make, home, dataHome, refusal] : cases) {
        // Clears away what the case before has made. `remove` deletes the link at `home` and not
        // what it points to, and a path that does not exist is no error.
        std::filesystem::remove_all(folder + "/data");
        std::filesystem::remove_all(folder + "/fifo");
        std::filesystem::remove(folder + "/home");
        // Must come before `make`, which in the first three cases puts an entry into this folder.
        std::filesystem::create_directories(shared);
        make();
        DevTool::Overrides environment = {{"HOME", home}, {"ZDOTDIR", folder}, {"XDG_DATA_HOME", std::nullopt}};
        // The last case skips this, so the data folder has to be found through the home, whose
        // link leads nowhere.
        if (!dataHome.empty()) environment["XDG_DATA_HOME"] = dataHome;
        auto run = runPellucor({"run", "n", "--", "touch", folder + "/made"}, DevTool::environment(environment));
        EXPECT_EQ(run.status, exitFailure) << shape;
        EXPECT_EQ(run.output, "") << shape;
        EXPECT_EQ(run.errors.rfind("pellucor: " + refusal, 0), 0u) << shape << ": " << run.errors;
        EXPECT_FALSE(std::filesystem::exists(folder + "/made")) << shape;
    }
}

// zsh gets exactly the words after --, now and when the stored command runs
// again: none is split, expanded or taken for an assignment.
TEST_F(PellucorToolTest, RunGivesZshExactlyTheWordsGiven) {
    // Each word but the last would change if zsh read it unquoted: spaces split, `$HOME` expands,
    // a lone quote opens a string, `=ls` becomes the path of `ls`, `*` matches files and the empty
    // word disappears. The last needs no quotes.
    const std::vector<std::string> words = {"a  b", "$HOME", "it's", "=ls", "*", "", "plain-word/1.txt"};
    // `printf` repeats its format for each argument, so the brackets show where every word begins
    // and ends, and the empty one prints as `[]`.
    std::vector<std::string> arguments = {"run", "quote", "--", "printf", "[%s]"};
    arguments.insert(arguments.end(), words.begin(), words.end());
    const std::string printed = "[a  b][$HOME][it's][=ls][*][][plain-word/1.txt]";
    auto first = pellucor(arguments);
    EXPECT_EQ(first.status, 0) << first.errors;
    // The format has no new line of its own; the tool ends the output with one.
    EXPECT_EQ(first.output.substr(first.output.find('\n') + 1), printed + "\n");
    auto again = pellucor({"run", "quote"});
    EXPECT_EQ(again.output.substr(again.output.find('\n') + 1), printed + "\n");
    // The stored text is quoted only where it has to be. A quote within a word closes the string,
    // stands escaped and opens it again, so `it's` becomes `'it'\''s'`, while `plain-word/1.txt`
    // stays bare.
    EXPECT_NE(pellucor({"commands"})
                  .output.find("quote\tprintf '[%s]' 'a  b' '$HOME' 'it'\\''s' '=ls' '*' '' "
                               "plain-word/1.txt\n"),
              std::string::npos);
}

// A command's output, a name or a path can hold a terminal's escape
// sequences; the tool prints them as text.
TEST_F(PellucorToolTest, ControlCharactersFromOutsidePrintEscaped) {
    // `printf` turns the octal `\302\233` into the bytes 0xc2 0x9b, the UTF-8 form of U+009B, a
    // control character that some terminals take as the start of an escape sequence. The command's
    // own tab and new line pass through as they are.
    auto run = pellucor({"run", "paint", "--", "printf", "red\\tcell\\302\\233x\\n"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output.substr(run.output.find('\n') + 1), "red\tcell\\xc2\\x9bx\n");
    // In the tool's own rows, a name and a last line print their tabs escaped too.
    const auto listed = pellucor({"commands"}).output;
    EXPECT_NE(listed.find(": red\\x09cell\\xc2\\x9bx\n"), std::string::npos) << listed;
    EXPECT_TRUE(pellucor({"run", "tab\tname", "--", "true"}).output.starts_with("tab\\x09name: succeeded"));
    // ESC `]0;` up to BEL sets a terminal's window title. The name is not stored, so the text that
    // could carry the sequence to the terminal is the error message.
    auto missing = pellucor({"run", "a\x1b]0;title\x07"});
    EXPECT_EQ(missing.status, exitFailure);
    EXPECT_EQ(missing.errors.find('\x1b'), std::string::npos) << missing.errors;
    // Called directly, without a child process: the new line and the DEL byte 0x7f are escaped,
    // while the two bytes of a printable é pass unchanged.
    EXPECT_EQ(ToolSession::terminalSafe("a\nb\x7f\xc3\xa9", true), "a\\x0ab\\x7f\xc3\xa9");
}

TEST_F(PellucorToolTest, WatchingEndsCleanlyOnAnInterrupt) {
    auto child = watching({"activity"});
    ASSERT_TRUE(child);
    char line[64] = {};
    // Waits for the first snapshot, so the signal meets a child that is already watching. One byte
    // of the zeroed buffer is held back, which keeps `line` a terminated string.
    ASSERT_GT(::read(child->standardOutput(), line, sizeof line - 1), 0);
    // A text snapshot under the time it was taken.
    EXPECT_TRUE(std::regex_match(line, std::regex("--- \\d\\d:\\d\\d:\\d\\d\nactive\n"))) << line;
    ::kill(child->pid(), SIGINT);
    auto status = child->waitFor(10);
    ASSERT_TRUE(status);
    // The watcher exits by itself with 128 + 2 = 130, the shell's way to report an interrupt, and
    // is not recorded as killed by the signal.
    EXPECT_EQ(*status, (platform::ExitStatus{platform::ExitStatus::Kind::exited, 128 + SIGINT}));
}

// A watched run cut short says so as a one-shot one does, so `pellucor
// --watch run build -- make && deploy` deploys nothing after a Ctrl-C; a
// second signal close behind the first changes nothing.
TEST_F(PellucorToolTest, AnInterruptedWatchExitsWithItsSignal) {
    // Two rounds send a second signal, as how far the first has got when the second arrives can
    // differ from round to round.
    for (const int signals : {1, 2, 2}) {
        auto child = watching({"run", "ticks", "--", "sh", "-c", "while :; do echo tick; sleep 0.3; done"});
        ASSERT_TRUE(child);
        char line[64] = {};
        pollfd ready{child->standardOutput(), POLLIN, 0};
        // Bounds the wait to 20 s: a child that prints nothing fails the test instead of blocking
        // it in `read`.
        ASSERT_EQ(::poll(&ready, 1, 20'000), 1);
        ASSERT_GT(::read(child->standardOutput(), line, sizeof line - 1), 0);
        for (int sent = 0; sent < signals; ++sent)
            ::kill(child->pid(), sent == 0 ? SIGINT : SIGTERM);
        auto status = child->waitFor(10);
        ASSERT_TRUE(status) << signals;
        // The first signal decides: 128 + SIGINT = 130 even when SIGTERM, which would give 143,
        // follows.
        EXPECT_EQ(*status, (platform::ExitStatus{platform::ExitStatus::Kind::exited, 128 + SIGINT})) << signals;
    }
}

// An interrupted run ends what it started in any group or session: each
// shape writes the pid of what left its session to `left`. A command that
// ends by itself may leave a daemon.
TEST_F(PellucorToolTest, AnInterruptedRunLeavesNothingRunning) {
    const std::string left = folder + "/left";
    // `setsid` takes the process out of the command's session and group, so a signal to that group
    // misses it. It writes its pid and ignores TERM; `exec` keeps both the pid and the ignored
    // signal, so the `sleep` outlasts a TERM as well.
    const std::string leaves = "setsid sh -c 'echo $$ > \"" + left + "\"; trap \"\" TERM; exec sleep 62'";
    const std::string gh = folder + "/gh";
    std::ofstream(gh) << "#!/bin/sh\n" << leaves << " &\nexec sleep 120\n";
    std::filesystem::permissions(gh, std::filesystem::perms::owner_all);
    struct Case {
        std::vector<std::string> arguments;
        int signal;  // 0: none, the command ends by itself
    };
    // The endless loop keeps the command in the foreground, so the run can end only through the
    // signal.
    const std::vector<std::string> loops = {"run", "loops", "--",
                                            "sh",  "-c",    leaves + " & while :; do sleep 0.2; done"};
    // In the first case the command itself leaves the session, and `-w` makes `setsid` wait for
    // it. In the others a background process does. The last case gets no signal and its daemon
    // must live on.
    const Case cases[] = {
        {{"run", "r", "--", "setsid", "-w", "sh", "-c", "echo $$ > \"" + left + "\"; trap '' TERM; sleep 64"}, SIGINT},
        {loops, SIGINT},
        {loops, SIGTERM},
        {loops, SIGHUP},
        {{"--watch", "run", "watched", "--", "sh", "-c", leaves + " & while :; do sleep 0.2; done"}, SIGINT},
        {{"github", "--gh", gh, "prs"}, SIGINT},
        {{"run", "d", "--", "sh", "-c", leaves + " & echo started"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments[c.arguments[0] == "--watch" ? 2 : 1] + " " + std::to_string(c.signal));
        // Otherwise the wait below would at once take the pid of the case before.
        std::filesystem::remove(left);
        // Launched here and not through `pellucor()`, since the signal needs the pid of a run
        // still under way.
        platform::ProcessOptions options;
        options.executable = PELLUCOR_TOOL;
        options.arguments = {PELLUCOR_TOOL};
        options.arguments.insert(options.arguments.end(), c.arguments.begin(), c.arguments.end());
        options.environment.emplace();
        for (const auto& [name, value] : environment())
            options.environment->push_back(name + "=" + value);
        options.standardOutput = platform::ProcessStream::null();
        auto run = platform::ChildProcess::spawn(options);
        ASSERT_TRUE(run);
        pid_t leftOver = 0;
        // Up to 400 waits of 50 ms, 20 s in all. A file that is missing or still empty reads as 0
        // and the wait goes on.
        for (int waited = 0; waited < 400 && leftOver <= 0; ++waited) {
            ::poll(nullptr, 0, 50);
            leftOver = std::atoi(fileText(left).c_str());
        }
        // The signal goes out only once the pid is known; before that there might be nothing to
        // leave behind and the case would prove nothing.
        ASSERT_GT(leftOver, 0) << "nothing left the session";
        if (c.signal) ::kill(run->pid(), c.signal);
        auto status = run->waitFor(20);
        // The assertion below returns from the test at once, so a run that did not end in time is
        // stopped first.
        if (!status) run->terminate(1);
        ASSERT_TRUE(status);
        EXPECT_EQ(*status, (platform::ExitStatus{platform::ExitStatus::Kind::exited, c.signal ? 128 + c.signal : 0}));
        // Checked as soon as the tool has exited: by then an interrupted run must have ended the
        // process, and a zombie counts as ended.
        EXPECT_EQ(processRuns(leftOver), c.signal == 0);
        // The daemon ignores TERM, so it takes SIGKILL to keep it from outliving the test.
        if (processRuns(leftOver)) ::kill(leftOver, SIGKILL);
    }
}

TEST_F(PellucorToolTest, BatteryReadsAPowerSupplyTree) {
    using platform::testing::powerSupplyFixture;
    // `--sysfs` reads a fixture tree in place of the machine's own, so the figures are fixed.
    auto charging = pellucor({"battery", "--sysfs", powerSupplyFixture("charging")});
    EXPECT_EQ(charging.status, 0);
    EXPECT_EQ(charging.output, "Battery 62%, Charging\nFull in 1 hr, 35 min\n65 W adapter\n");
    EXPECT_EQ(pellucor({"battery", "--sysfs", powerSupplyFixture("no-battery")}).output, "no battery\n");
    // A two-pack laptop holds 47 of 70 Wh.
    EXPECT_EQ(pellucor({"battery", "--sysfs", powerSupplyFixture("two-batteries")}).output,
              "Battery 67%, Charging\nFull in 2 hr, 18 min\n");
    auto json = nlohmann::json::parse(pellucor({"--json", "battery", "--sysfs", powerSupplyFixture("full")}).output);
    EXPECT_EQ(json["title"], "Charged");
    EXPECT_EQ(json["percent"], 100);
    EXPECT_EQ(json["minutesToFull"], nullptr);
    // A tree without a battery is an answer, `no battery`; a tree that does not exist is a
    // failure.
    EXPECT_EQ(pellucor({"battery", "--sysfs", folder + "/absent"}).status, exitFailure);
    EXPECT_EQ(pellucor({"battery", "--frobnicate"}).status, exitUsage);
    // This machine's own folder, whatever it holds.
    EXPECT_EQ(pellucor({"battery"}).status, 0);
}

TEST_F(PellucorToolTest, DevicesListsBatteriesAndConnectedDevices) {
    using platform::testing::powerSupplyFixture;
    // The Bluetooth keyboard's battery hangs below its HID device: it is
    // connected, as the receiver's mouse is, each a battery and a device.
    auto mouse = pellucor({"devices", "--sysfs", powerSupplyFixture("mouse")});
    EXPECT_EQ(mouse.status, 0);
    EXPECT_EQ(mouse.output,
              "accessory batteries\n  Keyboard K380 (Keyboard) 80%\n  Wireless Mouse MX Master 3 (Mouse) 55%\n"
              "connected devices\n  Keyboard K380 (Keyboard) 80%\n  Wireless Mouse MX Master 3 (Mouse) 55%\n");
    auto json = nlohmann::json::parse(pellucor({"--json", "devices", "--sysfs", powerSupplyFixture("mouse")}).output);
    EXPECT_EQ(json["accessories"][0]["id"], "D4:5E:EC:11:22:33");
    EXPECT_EQ(json["accessories"][1]["kind"], "mouse");
    // The mouse behind the receiver is known by its serial, with a prefix that tells it from the
    // keyboard's kind of id.
    EXPECT_EQ(json["devices"][1]["id"], "serial:4082-a5-31-cd-8f");
    EXPECT_EQ(json["devices"][1]["levels"][0]["percent"], 55);
    EXPECT_EQ(pellucor({"devices", "--sysfs", powerSupplyFixture("charging")}).output,
              "accessory batteries\n  none\nconnected devices\n  none\n");
    EXPECT_EQ(pellucor({"devices", "--sysfs", folder + "/absent"}).status, exitFailure);
    EXPECT_EQ(pellucor({"devices", "--frobnicate"}).status, exitUsage);
}

// The folder's change reaches both monitors through the accessories'
// notices, and each change prints both lists again.
TEST_F(PellucorToolTest, DevicesWatchFollowsThePowerSupplyFolder) {
    const std::string tree = folder + "/power_supply";
    // Copied because the test changes a value in it. Links are copied as links and not followed.
    std::filesystem::copy(platform::testing::powerSupplyFixture("mouse"), tree,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks);
    auto child = watching({"devices", "--sysfs", tree});
    ASSERT_TRUE(child);
    std::string output;
    // Reads until `text` has appeared `times` times, for at most 20 s.
    auto readUntil = [&](const std::string& text, int times) {
        // Each of the 200 rounds waits at most 100 ms, and one that reads something is used up
        // too, so 20 s is the most. The count starts afresh over all the output so far, which
        // finds a text split between two reads.
        for (int waited = 0; waited < 200; ++waited) {
            std::size_t count = 0;
            for (auto at = output.find(text); at != std::string::npos; at = output.find(text, at + 1))
                ++count;
            if (count >= static_cast<std::size_t>(times)) return true;
            pollfd ready{child->standardOutput(), POLLIN, 0};
            if (::poll(&ready, 1, 100) <= 0) continue;
            char buffer[512];
            auto got = ::read(child->standardOutput(), buffer, sizeof buffer);
            // Zero means the child has closed its output, so no more can come.
            if (got <= 0) return false;
            output.append(buffer, static_cast<std::size_t>(got));
        }
        return false;
    };
    // The mouse stands in both lists, so two matches mean that both have been printed; only then
    // is the value changed.
    EXPECT_TRUE(readUntil(" 55%\n", 2)) << output;
    // Whole, as the kernel changes a value: a poll never sees it half written.
    std::ofstream(tree + "/capacity.new") << "40\n";
    // A rename within one file system replaces the old file in a single step.
    std::filesystem::rename(tree + "/capacity.new", tree + "/hidpp_battery_0/capacity");
    EXPECT_TRUE(readUntil(" 40%\n", 2)) << output;
    ::kill(child->pid(), SIGINT);
    auto status = child->waitFor(10);
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, (platform::ExitStatus{platform::ExitStatus::Kind::exited, 128 + SIGINT}));
}

}  // namespace
}  // namespace pellucor::kit

namespace pellucor::kit {
namespace {

TEST_F(PellucorToolTest, SkyAndAlmanacForAFixedDayAndPlace) {
    auto sky =
        pellucor({"sky", "--lat", "51.507", "--lon", "-0.128", "--date", "2025-06-21", "--zone", "Europe/London"});
    EXPECT_EQ(sky.status, 0) << sky.errors;
    EXPECT_NE(sky.output.find("Sun         04:43 – 21:21"), std::string::npos) << sky.output;
    EXPECT_NE(sky.output.find("Solar noon  13:02"), std::string::npos) << sky.output;
    // The three lines agree: 21:21 - 04:43 is 16 h 38 min, and half of that after sunrise is
    // 13:02.
    EXPECT_NE(sky.output.find("Day length  16h 38m"), std::string::npos) << sky.output;
    // No coordinates are given, so the place has to come from the zone. Longyearbyen lies so far
    // north that the sun does not rise in December.
    auto json = pellucor({"--json", "sky", "--date", "2025-12-21", "--zone", "Arctic/Longyearbyen"});
    EXPECT_EQ(json.status, 0) << json.errors;
    EXPECT_EQ(nlohmann::json::parse(json.output)["sun"]["kind"], "polarNight");

    auto almanac = pellucor({"almanac", "--date", "2025-06-11", "--zone", "UTC"});
    EXPECT_EQ(almanac.status, 0) << almanac.errors;
    // The months before June hold 31 + 28 + 31 + 30 + 31 = 151 days, and 11 more make 162. The
    // date is a Wednesday counted from its midnight, so Saturday is exactly three days off.
    EXPECT_NE(almanac.output.find("Day 162 of 365"), std::string::npos) << almanac.output;
    EXPECT_NE(almanac.output.find("Weekend\tin 3d 0h 0m"), std::string::npos) << almanac.output;
    EXPECT_NE(almanac.output.find("Cities\t414 in the table\n"), std::string::npos) << almanac.output;
    auto cities = pellucor({"almanac", "--date", "2025-06-11", "--zone", "UTC", "--city", "victoria"});
    // The search ignores case and prints every match. Midnight UTC is 17:00 of the day before in
    // Vancouver, seven hours behind, and 04:00 in Mahe, four ahead.
    EXPECT_NE(cities.output.find("City\tVictoria, Canada (America/Vancouver) 48.428, -123.366, 17:00\n"
                                 "City\tVictoria, Seychelles (Indian/Mahe) -4.620, 55.455, 04:00\n"),
              std::string::npos)
        << cities.output;
    // The option searches the names of cities, so a zone's name finds none and is printed back as
    // typed.
    EXPECT_NE(pellucor({"almanac", "--city", "europe/london"}).output.find("City\tnone for europe/london\n"),
              std::string::npos);
    EXPECT_EQ(pellucor({"almanac", "--city"}).status, exitUsage);

    // In turn: a latitude above 90, one that is no number, one without its longitude, a day
    // February 2025 does not have, an unknown zone, and options that `almanac` does not take. The
    // first element spells out its type because the loop cannot deduce one from nested braces
    // alone.
    for (std::vector<std::string> wrong : {std::vector<std::string>{"sky", "--lat", "91", "--lon", "0"},
                                           {"sky", "--lat", "nan", "--lon", "0"},
                                           {"sky", "--lat", "10"},
                                           {"sky", "--date", "2025-02-30"},
                                           {"almanac", "--zone", "Mars/Olympus"},
                                           {"almanac", "--lat", "1", "--lon", "2"}}) {
        auto run = pellucor(wrong);
        EXPECT_EQ(run.status, exitUsage) << wrong[1];
        EXPECT_TRUE(run.output.empty());
    }
}

}  // namespace
}  // namespace pellucor::kit
