// The token counters over logs as large as heavy users keep: a first full
// count of a 1 GiB Claude log (about 680,000 lines, replies streamed two or
// three times) from the page cache, a count after a 1 MB append (of replies
// streamed so, and of replies written once), a paced first count as the
// product runs it, a Gemini chat log, and the incremental queries of
// 100,000-row SQLite stores. The logs are made once per run in a
// temporary folder and removed at exit. Rates are of processor time.

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "kit/usage/counters/ai_usage_claude_counter.h"
#include "kit/usage/counters/ai_usage_droid_counter.h"
#include "kit/usage/counters/ai_usage_gemini_counter.h"
#include "kit/usage/counters/ai_usage_store_counters.h"
#include "platform/foundation/files.h"

namespace {

using pellucor::kit::AIUsageClaudeCounter;
using pellucor::kit::AIUsageCopilotCounter;
using pellucor::kit::AIUsageDroidCounter;
using pellucor::kit::AIUsageGeminiCounter;
using pellucor::kit::AIUsageOpenCodeCounter;
using pellucor::kit::AIUsageTokenCounter;
using pellucor::platform::Date;

// Owns the temporary folder that holds the generated logs and stores, and deletes it with its
// contents when destroyed.
class Scratch {
  public:
    Scratch() {
        // A TMPDIR that is unset or empty falls back to /tmp. mkdtemp replaces the X's in
        // `pattern` itself, so on success the string already names the new folder; on failure the
        // path stays empty, which keeps the destructor from running its command.
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/pellucor-usage-bench-XXXXXX";
        path_ = ::mkdtemp(pattern.data()) ? pattern : "";
    }
    ~Scratch() {
        if (!path_.empty()) std::system(("rm -rf '" + path_ + "'").c_str());
    }
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

// A function static: the folder is made by the first benchmark that needs it and removed at normal
// process exit, after the benchmarks have run.
Scratch& scratch() {
    static Scratch folder;
    return folder;
}

// Log lines are stamped from the start of the run on, as a live log is.
const Date start = Date::fromUnixTime(std::floor(Date::now().unixTime()) + 5);
// Three hours past the start leaves every stamp in the past. The 1 GiB log has about 680,000 lines
// at 3.5 a reply on average, so some 194,000 replies 0.01 s apart: about 32 minutes of log.
Date countNow() { return start + 3 * 3600; }

std::string stamp(double seconds) { return (start + seconds).iso8601(); }

// Filler for the inside of a JSON string, already escaped: the quotes and the newline in `words`
// reach the file as two-character escapes. The braces and brackets are there so that a scanner has
// to tell text from structure.
std::string text(std::size_t size, unsigned seed) {
    static const std::string words =
        "the quick reply reads \\\"code\\\" and {braces} [brackets] then writes tests\\n for every function ";
    std::string out;
    out.reserve(size);
    // The starting offset moves from 0 to 16 with each round, so texts of different seeds differ.
    // The first escape in `words` lies beyond offset 16, so no round starts in the middle of one.
    while (out.size() < size)
        out += words.substr(seed++ % 17);
    out.resize(size);
    // The cut to `size` may fall between a backslash and the character it escapes. Left there, the
    // backslash would escape the string's closing quote and break the line's JSON, so it goes, and
    // the text ends up one byte short.
    while (!out.empty() && out.back() == '\\')
        out.pop_back();
    return out;
}

// A tool result, which carries no usage: lines of this kind have to be read past but add no
// tokens. `index` gives both the ids and the seed of the text.
std::string userLine(unsigned index, double at, std::size_t size) {
    return R"({"parentUuid":"4b1c1f0e-2a0c-4f6a-9a51-)" + std::to_string(100000 + index) +
           R"(","isSidechain":false,"userType":"external","cwd":"/home/user/projects/app","sessionId":"5e0d3c2b",)"
           R"("version":"2.0.14","gitBranch":"main","type":"user","message":{"role":"user","content":[{"tool_use_id":)"
           R"("toolu_01","type":"tool_result","content":")" +
           text(size, index) + R"("}]},"uuid":"9f8e7d6c-)" + std::to_string(index) + R"(","timestamp":")" + stamp(at) +
           "\"}\n";
}

// The message id, request id and uuid derive from `reply` alone, so streamed copies of one reply
// share them and differ in their stamp and output tokens. A counter can thus recognise the copies
// as one reply instead of adding them up. Reply 1 has the message id msg_017000001.
std::string assistantLine(unsigned reply, double at, std::int64_t output, std::size_t size) {
    return R"({"parentUuid":"4b1c1f0e-2a0c-4f6a-9a51-)" + std::to_string(reply) +
           R"(","isSidechain":false,"userType":"external","cwd":"/home/user/projects/app","sessionId":"5e0d3c2b",)"
           R"("version":"2.0.14","gitBranch":"main","message":{"id":"msg_01)" +
           std::to_string(7000000 + reply) +
           R"(","type":"message","role":"assistant","model":"model-large","content":[{"type":"text","text":")" +
           text(size, reply) +
           R"("}],"stop_reason":null,"stop_sequence":null,"usage":{"input_tokens":4,"cache_creation_input_tokens":)"
           R"(2311,"cache_read_input_tokens":48210,"cache_creation":{"ephemeral_5m_input_tokens":2311,)"
           R"("ephemeral_1h_input_tokens":0},"output_tokens":)" +
           std::to_string(output) + R"(,"service_tier":"standard"}},"requestId":"req_011)" + std::to_string(reply) +
           R"(","type":"assistant","uuid":"aa-)" + std::to_string(reply) + R"(","timestamp":")" + stamp(at) + "\"}\n";
}

// Appends lines until the file holds `bytes`; gives the lines written. Each
// reply is streamed two or three times with growing usage, as real logs
// hold them, or once.
std::size_t writeClaudeLog(const std::string& path, std::size_t bytes, unsigned firstReply, bool streamed = true) {
    // Opened for appending, while `written` starts at 0: `bytes` measures what this call adds, not
    // what the file held before.
    std::ofstream out(path, std::ios::binary | std::ios::app);
    std::size_t written = 0, lines = 0;
    unsigned reply = firstReply;
    std::string block;
    while (written < bytes) {
        block.clear();
        // Lines gather in blocks of about 1 MiB, so that the file gets few large writes. Both
        // limits are tested between replies, so a reply is never cut, and the total may pass
        // `bytes` by up to one reply's lines.
        while (block.size() < (1 << 20) && written + block.size() < bytes) {
            // Times count from this call's first reply, so each append is stamped from the start
            // of the run again, however high its reply numbers are.
            const double at = (reply - firstReply) * 0.01;
            block += userLine(reply, at, 900 + reply % 1400);
            // Even replies get two copies and odd ones three. The copies' output tokens are 10, 50
            // and 90, so the last copy holds the largest usage.
            const unsigned streams = streamed ? 2 + reply % 2 : 1;
            for (unsigned copy = 0; copy < streams; ++copy) {
                block += assistantLine(reply, at + 0.001 * copy, 10 + 40 * copy, 300 + reply % 900);
            }
            lines += 1 + streams;
            ++reply;
        }
        out << block;
        written += block.size();
    }
    return lines;
}

// Writes the log on the first call and reuses it afterwards. The benchmarks call this before their
// timed loops, so making 1 GiB is not measured. The returned folder is the parent of `app`, the
// root a counter is given.
const std::string& claudeFolder() {
    static const std::string folder = [] {
        const std::string projects = scratch().path() + "/claude/projects/app";
        pellucor::platform::createFolders(projects);
        const std::size_t lines = writeClaudeLog(projects + "/session.jsonl", std::size_t(1) << 30, 1);
        std::fprintf(stderr, "Claude log: 1 GiB, %zu lines\n", lines);
        return scratch().path() + "/claude/projects";
    }();
    return folder;
}

// The process's peak resident memory from /proc, or 0 if the line is missing. It is a high-water
// mark that does not fall when memory is freed. stol skips the blanks after the label and stops
// before the unit.
long peakMemoryKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    }
    return 0;
}

// Opening at the end makes the read position the file's size.
std::size_t fileSize(const std::string& path) {
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    return static_cast<std::size_t>(file.tellg());
}

// A new counter in each iteration has no earlier state to build on, so each one reads the log in
// full. Registered ahead of the append benchmark, which adds logs to this folder, while the rate
// here is taken from session.jsonl alone.
void BM_ClaudeFirstCount(benchmark::State& state) {
    const std::string& folder = claudeFolder();
    const std::size_t size = fileSize(folder + "/app/session.jsonl");
    // Read after the log is made, so the memory used in writing it is already in the baseline.
    // Growth is 0 if the counts stay below that earlier peak.
    const long before = peakMemoryKiB();
    for (auto _ : state) {
        AIUsageClaudeCounter counter(folder);
        counter.setPaces(false);
        benchmark::DoNotOptimize(counter.count(std::nullopt, countNow()));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
    state.counters["peak_MiB"] = static_cast<double>(peakMemoryKiB()) / 1024;
    state.counters["peak_growth_MiB"] = static_cast<double>(peakMemoryKiB() - before) / 1024;
}
BENCHMARK(BM_ClaudeFirstCount)->Unit(benchmark::kMillisecond)->Iterations(3);

// Argument 1: each reply streamed two or three times; 0: once.
void BM_ClaudeCountAfterAppend(benchmark::State& state) {
    const std::string& folder = claudeFolder();
    const bool streamed = state.range(0) != 0;
    const std::string log = folder + "/app/appended-" + std::to_string(state.range(0)) + ".jsonl";
    // Starts the log at 64 MiB, so that each later append is small beside what is already counted.
    // Replies from 5,000,000 on keep clear of the ids in session.jsonl, which begin at 1 and end
    // far below.
    writeClaudeLog(log, 64 << 20, 5000000, streamed);
    AIUsageClaudeCounter counter(folder);
    counter.setPaces(false);
    // The full count, left out of the timing: it brings the counter up to date, so that the timed
    // calls have only the appended part to add.
    counter.count(std::nullopt, countNow());
    unsigned reply = 6000000;
    for (auto _ : state) {
        state.PauseTiming();
        writeClaudeLog(log, 1 << 20, reply, streamed);
        // Must exceed the replies in one append, or ids would repeat between rounds. Each reply
        // brings at least 1,200 bytes of text, so 1 MiB holds fewer than 900.
        reply += 1000;
        state.ResumeTiming();
        // Names the one file that changed, where the full count passes nullopt.
        benchmark::DoNotOptimize(counter.count(AIUsageTokenCounter::Paths{log}, countNow()));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) << 20);
}
BENCHMARK(BM_ClaudeCountAfterAppend)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Iterations(20);

// As the product runs it: paced at 0.15 of a processor, so the wall time is
// the processor time over 0.15.
void BM_ClaudeFirstCountPaced(benchmark::State& state) {
    // `setPaces(false)` is left out here, so the counter keeps its default pacing. At 0.15 of a
    // processor, 3 s of work would take 20 s, hence the single iteration and the wall clock as its
    // measure.
    const std::string& folder = claudeFolder();
    const std::size_t size = fileSize(folder + "/app/session.jsonl");
    for (auto _ : state) {
        AIUsageClaudeCounter counter(folder);
        benchmark::DoNotOptimize(counter.count(std::nullopt, countNow()));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
BENCHMARK(BM_ClaudeFirstCountPaced)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_GeminiFirstCount(benchmark::State& state) {
    static const std::string root = [] {
        const std::string chats = scratch().path() + "/gemini/tmp/h/chats";
        pellucor::platform::createFolders(chats);
        std::ofstream out(chats + "/session.jsonl", std::ios::binary);
        std::size_t written = 0;
        // User and gemini lines alternate, both with a token record whose total is the sum of its
        // parts: 812 + 95 + 40 = 947. Texts run from 600 to 1,499 bytes.
        for (unsigned index = 0; written < (256u << 20); ++index) {
            const std::string line = R"({"id":"m-)" + std::to_string(index) + R"(","timestamp":")" +
                                     stamp(index * 0.01) + R"(","type":")" + (index % 2 ? "gemini" : "user") +
                                     R"(","content":")" + text(600 + index % 900, index) +
                                     R"(","thoughts":[],"tokens":{"input":812,"output":95,"cached":0,"thoughts":40,)"
                                     R"("tool":0,"total":947},"model":"gemini-pro"})"
                                     "\n";
            out << line;
            written += line.size();
        }
        return scratch().path() + "/gemini/tmp";
    }();
    const std::size_t size = fileSize(root + "/h/chats/session.jsonl");
    for (auto _ : state) {
        AIUsageGeminiCounter counter(root);
        counter.setPaces(false);
        benchmark::DoNotOptimize(counter.count(std::nullopt, countNow()));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
BENCHMARK(BM_GeminiFirstCount)->Unit(benchmark::kMillisecond)->Iterations(3);

// 2,000 conversations' settings files of about 2 KB, as Droid keeps them.
void BM_DroidFirstCount(benchmark::State& state) {
    static const std::string root = [] {
        const std::string sessions = scratch().path() + "/factory/sessions";
        for (int index = 0; index < 2000; ++index) {
            // Spreads the files over 40 project folders, 50 in each.
            const std::string folder = sessions + "/project-" + std::to_string(index % 40);
            pellucor::platform::createFolders(folder);
            // The stream is a temporary, so the file is flushed and closed at the end of this
            // statement.
            std::ofstream(folder + "/" + std::to_string(index) + ".settings.json")
                << R"({"model":"model-large","reasoningEffort":"medium","autonomy":"auto","notes":")"
                << text(1800, index) << R"(","tokenUsage":{"inputTokens":)" << 1000 + index
                << R"(,"outputTokens":200,"cacheReadTokens":50000,"cacheCreationTokens":3000,"thinkingTokens":9}})";
        }
        return sessions;
    }();
    std::int64_t bytes = 0;
    for (auto _ : state) {
        AIUsageDroidCounter counter(root);
        benchmark::DoNotOptimize(counter.count(std::nullopt, countNow()));
    }
    // Sizes are added up after the loop to keep the file opens out of the timing; the sum is one
    // iteration's bytes.
    for (int index = 0; index < 2000; ++index) {
        bytes += static_cast<std::int64_t>(
            fileSize(root + "/project-" + std::to_string(index % 40) + "/" + std::to_string(index) + ".settings.json"));
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_DroidFirstCount)->Unit(benchmark::kMillisecond);

void run(sqlite3* database, const char* sql) { sqlite3_exec(database, sql, nullptr, nullptr, nullptr); }

// 100,000 messages in 1,000 sessions; one session was updated just now.
const std::string& openCodeStore() {
    static const std::string path = [] {
        const std::string file = scratch().path() + "/opencode.db";
        sqlite3* database = nullptr;
        sqlite3_open(file.c_str(), &database);
        run(database, "PRAGMA journal_mode=WAL");
        run(database, "CREATE TABLE session (id TEXT PRIMARY KEY, time_updated INTEGER)");
        run(database, "CREATE TABLE message (id TEXT PRIMARY KEY, session_id TEXT, time_created INTEGER, data TEXT)");
        // Lets a query reach one session's messages without scanning all 100,000.
        run(database, "CREATE INDEX message_session ON message (session_id)");
        // One transaction for all the rows; otherwise each of the 101,000 inserts would commit on
        // its own.
        run(database, "BEGIN");
        const long long now = static_cast<long long>(countNow().unixTime() * 1000);
        for (int session = 0; session < 1000; ++session) {
            // Times are in milliseconds: session 0 is updated at the counting time, the other 999
            // a day earlier. As messages are dealt out by index % 1000, the fresh session owns 100
            // of them: m0, m1000 and so on to m99000.
            const long long updated = session == 0 ? now : now - 86400000LL;
            run(database,
                ("INSERT INTO session VALUES ('s" + std::to_string(session) + "', " + std::to_string(updated) + ")")
                    .c_str());
        }
        for (int index = 0; index < 100000; ++index) {
            run(database,
                ("INSERT INTO message VALUES ('m" + std::to_string(index) + "', 's" + std::to_string(index % 1000) +
                 "', " + std::to_string(now - 3600000 + index) +
                 R"(, '{"role":"assistant","tokens":{"input":10,"output":20,"reasoning":0,"cache":{"read":5,"write":1}}}'))")
                    .c_str());
        }
        run(database, "COMMIT");
        sqlite3_close(database);
        return file;
    }();
    return path;
}

void BM_OpenCodeIncrementalQuery(benchmark::State& state) {
    AIUsageOpenCodeCounter counter(openCodeStore());
    // The untimed first count takes in all the rows. Nothing is written afterwards, so the loop
    // measures what a query costs when it finds no new messages.
    counter.count(std::nullopt, countNow());
    for (auto _ : state) {
        // In WAL mode SQLite writes commits to the file with this suffix, so that is the path a
        // change would be reported for.
        benchmark::DoNotOptimize(counter.count(AIUsageTokenCounter::Paths{openCodeStore() + "-wal"}, countNow()));
    }
}
BENCHMARK(BM_OpenCodeIncrementalQuery)->Unit(benchmark::kMillisecond);

void BM_CopilotIncrementalQuery(benchmark::State& state) {
    static const std::string path = [] {
        const std::string file = scratch().path() + "/session-store.db";
        sqlite3* database = nullptr;
        sqlite3_open(file.c_str(), &database);
        run(database, "PRAGMA journal_mode=WAL");
        run(database,
            "CREATE TABLE assistant_usage_events (id INTEGER PRIMARY KEY, created_at TEXT, input_tokens INTEGER, "
            "output_tokens INTEGER)");
        run(database, "BEGIN");
        for (int index = 1; index <= 100000; ++index) {
            run(database, ("INSERT INTO assistant_usage_events VALUES (" + std::to_string(index) + ", '" +
                           (start + index * 0.01).iso8601().substr(0, 19) + "', 100, 20)")
                              .c_str());
        }
        run(database, "COMMIT");
        sqlite3_close(database);
        return file;
    }();
    AIUsageCopilotCounter counter(path);
    counter.count(std::nullopt, countNow());
    for (auto _ : state) {
        benchmark::DoNotOptimize(counter.count(AIUsageTokenCounter::Paths{path + "-wal"}, countNow()));
    }
}
BENCHMARK(BM_CopilotIncrementalQuery)->Unit(benchmark::kMillisecond);

}  // namespace
