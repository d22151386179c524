// The repositories monitor against git itself: reading 50 real clones with
// the monitor (one read at a time on its queue, parsed and published on the
// main loop) against running the same status command 50 times in a shell
// loop; and the parser alone on a status of 10,000 entries.
//
//     build/bench/repositories_monitor_bench --benchmark_min_time=2

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "kit/dev/activity/dev_tool.h"
#include "kit/dev/git/repositories_monitor.h"
#include "kit/dev/git/repository_status_parser.h"
#include "platform/foundation/run_loop.h"

using namespace pellucor;
using namespace pellucor::kit;

namespace {

constexpr int repositoryCount = 50;
const std::string git = "/usr/bin/git";

// Pointing HOME at the bench folder and turning off the system configuration keep this machine's
// git settings out of the clones. The fixed identity lets the commit succeed without any
// configuration.
DevTool::Environment setupEnvironment(const std::string& home) {
    return DevTool::environment({{"HOME", home},
                                 {"GIT_CONFIG_NOSYSTEM", "1"},
                                 {"GIT_AUTHOR_NAME", "Bench"},
                                 {"GIT_AUTHOR_EMAIL", "bench@example.invalid"},
                                 {"GIT_COMMITTER_NAME", "Bench"},
                                 {"GIT_COMMITTER_EMAIL", "bench@example.invalid"}});
}

// Ends the whole process when git does not start or reports failure, since timings over a partly
// made set of clones would mean nothing. An empty result means there is no error text to print.
void runGit(const DevTool::Environment& environment, std::vector<std::string> arguments) {
    auto run = DevTool::run(git, arguments, environment, std::nullopt, 60);
    if (!run || !run->succeeded()) {
        std::fprintf(stderr, "git failed: %s\n", run ? run->errors.c_str() : "not started");
        std::exit(1);
    }
}

// 50 clones of one repository of 20 files, each with a change; made once.
struct Clones {
    std::string root;
    std::vector<std::string> paths;

    Clones() {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not
        // a pointer to a literal.
        char pattern[] = "/tmp/repositories-bench-XXXXXX";
        root = ::mkdtemp(pattern);
        ::setenv("HOME", root.c_str(), 1);
        const auto environment = setupEnvironment(root);
        const std::string origin = root + "/origin";
        // Naming the branch keeps it the same whatever git's default is.
        runGit(environment, {"init", "-q", "-b", "main", origin});
        for (int i = 0; i < 20; ++i)
            std::ofstream(origin + "/file" + std::to_string(i) + ".txt") << i << "\n";
        runGit(environment, {"-C", origin, "add", "."});
        // The commit has to come before the clones, which receive committed files and not the
        // origin's working tree.
        runGit(environment, {"-C", origin, "commit", "-q", "-m", "files"});
        for (int i = 0; i < repositoryCount; ++i) {
            paths.push_back(root + "/clone" + std::to_string(i));
            runGit(environment, {"clone", "-q", origin, paths.back()});
            // Replaces the committed "0" with longer text, so each clone has exactly one modified
            // file for status to report.
            std::ofstream(paths.back() + "/file0.txt") << "changed\n";
        }
    }
    ~Clones() { std::filesystem::remove_all(root); }
};

// Made on the first call and shared by both benchmarks that read the clones. Both call it before
// their timed loops, so making the clones is not measured; the folder is removed at exit.
Clones& clones() {
    static Clones made;
    return made;
}

void monitorReadsFifty(benchmark::State& state) {
    const auto& paths = clones().paths;
    auto monitor = RepositoriesMonitor::make([] { return std::optional<std::string>(git); });
    // True once each path has a state and none is being read. The presence check matters for the
    // first read; during a refresh the earlier states may still be there, so isReading has to tell
    // that the new reads are over.
    auto allRead = [&] {
        for (const auto& path : paths)
            if (monitor->isReading(path) || !monitor->states->contains(path)) return false;
        return true;
    };
    // The first read happens before timing starts, so the loop measures refreshes of repositories
    // the monitor already knows.
    monitor->setWanted(paths, "bench");
    platform::RunLoop::main().runUntil(allRead, std::chrono::seconds(120));
    for (auto _ : state) {
        monitor->refresh();
        // Runs the main loop until the results are published, as the monitor delivers them there;
        // the wait gives up after 120 seconds.
        platform::RunLoop::main().runUntil(allRead, std::chrono::seconds(120));
    }
    monitor->setWanted(std::nullopt, "bench");
}

// Each pass starts one shell, which runs git 50 times in sequence. The script is put together
// once, outside the timing, with each path in single quotes.
void gitStatusFiftyTimesInAShellLoop(benchmark::State& state) {
    const auto& paths = clones().paths;
    std::string script = "for d in";
    for (const auto& path : paths)
        script += " '" + path + "'";
    // git as the monitor runs it, so only the monitor's own work differs.
    script += "; do " + git + " -c core.fsmonitor=false -C \"$d\" status --porcelain=v2 --branch -z >/dev/null; done";
    for (auto _ : state) {
        auto run = DevTool::run("/bin/sh", {"-c", script}, RepositoryReader::environment(), std::nullopt, 120);
        benchmark::DoNotOptimize(run);
    }
}

// Builds status output in the NUL-separated form of -z: two branch headers, then 1,000 untracked
// and 9,000 modified entries. For example, i = 1234 gives a modified src/module34/file1234.cpp,
// and i = 1230 an untracked file.
void parseTenThousandEntries(benchmark::State& state) {
    const std::string oid = "0123456789abcdef0123456789abcdef01234567";
    // The NUL is added as a one-character string because a "\0" literal would be taken as an empty
    // C string and add nothing.
    std::string output = "# branch.oid " + oid + std::string(1, '\0') + "# branch.head main" + std::string(1, '\0');
    for (int i = 0; i < 10000; ++i) {
        const std::string path = "src/module" + std::to_string(i % 100) + "/file" + std::to_string(i) + ".cpp";
        output += (i % 10 == 0 ? "? " + path : "1 .M N... 100644 100644 100644 " + oid + " " + oid + " " + path);
        output += '\0';
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(RepositoryStatusParser::parse(output));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * output.size()));
}

}  // namespace

// Wall time is used here and for the shell loop because git runs in child processes, whose work
// the benchmark thread's CPU time leaves out.
BENCHMARK(monitorReadsFifty)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(gitStatusFiftyTimesInAShellLoop)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(parseTenThousandEntries)->Unit(benchmark::kMillisecond);
