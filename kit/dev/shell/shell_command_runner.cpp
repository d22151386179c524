/*
 * Runs commands in a shell, one run at a time per command id, and reports how each ended. A run
 * has two helper threads: one drains the pipe into a shared buffer, the other waits for the shell
 * to exit and posts finish to the main loop. Stops and timeouts go through end, which just signals
 * and notes the reason; finish later collects the output, reaps the shell and reports. The job
 * table is used without a lock, so calls belong on the main loop's thread, where the timers and
 * the exit notice arrive.
 */
#include "kit/dev/shell/shell_command_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <future>

#include "kit/dev/activity/dev_text.h"
#include "kit/dev/shell/shell_command_output.h"
#include "platform/foundation/process.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/thread_start.h"

namespace pellucor::kit {

namespace {

// The longest time limit the clock is asked to wait for: about 30 years.
constexpr double longestLimit = 1e9;

bool isFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Reads the run's pipe into its buffer until the end, or until the result
// is made (a child that outlived the shell may keep the pipe open).
void readPipe(int fd, std::shared_ptr<OutputBuffer> buffer) {
    char chunk[16384];
    for (;;) {
        {
            std::lock_guard guard(buffer->lock);
            if (buffer->closed) break;
        }
        pollfd entry{fd, POLLIN, 0};
        int ready = ::poll(&entry, 1, 100);
        // The 100 ms timeout brings a silent run back to the closed check above, so the thread can
        // leave even if the pipe stays open.
        if (ready <= 0) continue;
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        std::lock_guard guard(buffer->lock);
        // 0 is the end of the pipe; errors other than the two retried above are treated as the end
        // as well.
        if (n <= 0) {
            buffer->atEnd = true;
            break;
        }
        buffer->append(std::string_view(chunk, static_cast<size_t>(n)));
    }
    ::close(fd);
}

}  // namespace

struct ShellCommandRunner::Job {
    platform::ChildProcess process;
    platform::Date started;
    // Shared with the reader thread, which can outlive the job.
    std::shared_ptr<OutputBuffer> output;
    // Why the run was ended from here, if it was; finish puts it before the exit status.
    std::optional<ShellCommandOutcome> ending;
    platform::WorkItem watchdog;
    // Uptime at which the shell was seen to have exited. From then on end sends no more signals,
    // and the wait for remaining output is measured from it.
    std::optional<double> noticed;
    Job(platform::ChildProcess child, platform::Date date, std::shared_ptr<OutputBuffer> buffer)
        : process(std::move(child)), started(date), output(std::move(buffer)) {}
};

std::shared_ptr<ShellCommandRunner> ShellCommandRunner::make(std::string shellPath) {
    // The runner has to be owned by a shared_ptr: start takes weak_from_this, and with an empty
    // weak pointer the timers and the exit notice would do nothing.
    return std::shared_ptr<ShellCommandRunner>(new ShellCommandRunner(std::move(shellPath)));
}

ShellCommandRunner::ShellCommandRunner(std::string shellPath) : shellPath_(std::move(shellPath)) {}

ShellCommandRunner::~ShellCommandRunner() {
    // Nothing is left running or unreaped behind a runner that goes away.
    for (auto& [id, job] : jobs_) {
        job->watchdog.cancel();
        job->process.terminate(0.2);
        std::lock_guard guard(job->output->lock);
        // Tells the reader thread to leave at its next round. No results are reported for runs
        // ended this way.
        job->output->closed = true;
    }
}

const std::string& ShellCommandRunner::startupWrapper() {
    // zsh reads .zshrc by itself just for interactive shells, so it is sourced here, silenced and
    // without input so that it can neither add to the run's output nor wait for typing. The
    // command arrives as $1 and is not pasted into the script, so it needs no quoting.
    static const std::string wrapper =
        "__pellucor_rc=\"${ZDOTDIR:-$HOME}/.zshrc\"; [[ -r $__pellucor_rc ]] && source $__pellucor_rc "
        ">/dev/null 2>&1 </dev/null; unset __pellucor_rc; eval \"$1\"";
    return wrapper;
}

std::vector<std::string> ShellCommandRunner::arguments(const std::string& command, bool readsStartupFiles) {
    // After -c and the script, "zsh" becomes $0 and the command $1, which the wrapper evaluates.
    // The other form passes -f, which skips the user's startup files.
    if (readsStartupFiles) return {"-lc", startupWrapper(), "zsh", command};
    return {"-fc", command};
}

bool ShellCommandRunner::start(const ShellCommand& command, const std::optional<Environment>& environment) {
    // False means nothing happened: the id is already running or the command is blank. Failures to
    // start return true, because they are reported as a result, and that report comes before start
    // returns.
    if (jobs_.contains(command.id) || !command.hasCommand()) return false;
    const platform::Date started = platform::Date::now();
    const std::string folder = command.folderPath();
    if (!isFolder(folder)) {
        report(command.id, ShellCommandResult::make(ShellCommandOutcome::couldNotStart, std::nullopt, started,
                                                    platform::Date::now(), "", false, "No folder at " + folder));
        return true;
    }

    int ends[2];
    // Close-on-exec keeps the ends out of unrelated children. A stray copy of the write end would
    // hold the pipe open and hide its end from the reader.
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        report(command.id, ShellCommandResult::make(ShellCommandOutcome::couldNotStart, std::nullopt, started,
                                                    platform::Date::now(), "", false, "Couldn\u2019t start /bin/zsh"));
        return true;
    }
    platform::ProcessOptions options;
    options.executable = shellPath_;
    options.arguments = {shellPath_};
    for (auto& argument : arguments(command.command, readsStartupFiles))
        options.arguments.push_back(argument);
    if (environment) {
        std::vector<std::string> entries;
        for (const auto& [name, value] : *environment)
            entries.push_back(name + "=" + value);
        options.environment = std::move(entries);
    }
    options.workingFolder = folder;
    options.standardInput = platform::ProcessStream::null();
    options.standardOutput = platform::ProcessStream::from(ends[1]);
    // Both streams share one write end, so their output keeps the order in which it arrived.
    options.standardError = platform::ProcessStream::from(ends[1]);
    options.grouping = platform::ProcessOptions::Grouping::processGroup;
    // Both threads are had before the shell starts: a command must never
    // run that nothing reads or sees end. The one that notices the end is
    // handed the shell's pid once there is one (none when it did not start).
    auto output = std::make_shared<OutputBuffer>();
    auto shell = std::make_shared<std::promise<pid_t>>();
    // Threads and timers hold the runner weakly, so a pending one does not keep it alive.
    std::weak_ptr<ShellCommandRunner> weak = weak_from_this();
    const platform::UUID id = command.id;
    auto reader = platform::startDetachedThread([fd = ends[0], output] { readPipe(fd, output); });
    // Otherwise the reader thread owns this end and closes it.
    if (!reader) ::close(ends[0]);
    // Carries the reader's failure onward, so one check below covers both threads.
    const auto noticer =
        !reader ? reader : platform::startDetachedThread([pid = shell->get_future().share(), weak, id] {
            const pid_t started = pid.get();
            if (started <= 0) return;
            // Notices the end without reaping it: until the result is made the
            // shell's pid and group stay ours to signal.
            siginfo_t info{};
            while (::waitid(P_PID, static_cast<id_t>(started), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
            }
            platform::RunLoop::main().async([weak, id] {
                if (auto runner = weak.lock()) runner->finish(id, platform::RunLoop::main().clock().uptime());
            });
        });
    auto spawned = noticer
                       ? platform::ChildProcess::spawn(options)
                       : platform::Result<platform::ChildProcess, platform::OSError>(platform::fail(noticer.error()));
    // The reader sees the pipe's end once the shell's copy is all that is left.
    ::close(ends[1]);
    // Set on failure too, or the noticing thread would wait forever for a pid; -1 makes it return
    // at once.
    shell->set_value(spawned ? spawned->pid() : -1);
    if (!spawned) {
        const std::string why = !noticer ? ": " + noticer.error().message : "";
        report(command.id,
               ShellCommandResult::make(ShellCommandOutcome::couldNotStart, std::nullopt, started,
                                        platform::Date::now(), "", false, "Couldn\u2019t start /bin/zsh" + why));
        return true;
    }

    auto job = std::make_shared<Job>(std::move(spawned).value(), started, output);

    // A limit of 0 becomes 1 second, and an infinite or NaN limit becomes the longest one.
    const double limit =
        std::isfinite(command.timeLimit) ? std::clamp(command.timeLimit, 1.0, longestLimit) : longestLimit;
    job->watchdog = platform::RunLoop::main().after(limit, [weak, id] {
        if (auto runner = weak.lock()) runner->end(id, ShellCommandOutcome::timedOut);
    });
    // A short command may have exited already. Its finish was merely posted to the main loop, so
    // when start runs there the job is in the table first.
    jobs_[id] = job;
    auto now = *running;
    now[id] = started;
    running.set(std::move(now));
    return true;
}

void ShellCommandRunner::stop(const platform::UUID& id) { end(id, ShellCommandOutcome::stopped); }

void ShellCommandRunner::end(const platform::UUID& id, ShellCommandOutcome why) {
    auto found = jobs_.find(id);
    if (found == jobs_.end()) return;
    auto job = found->second;
    // The first reason wins: a timeout after a stop changes nothing. Once the exit is noticed
    // there is nothing left to end.
    if (job->noticed || job->ending) return;
    job->ending = why;
    // The shell gets killGrace to close down before the SIGKILL. The result comes later from
    // finish, once the exit is noticed.
    job->process.signal(SIGTERM);
    std::weak_ptr<Job> weakJob = job;
    platform::RunLoop::main().after(killGrace, [weakJob] {
        // The job is gone once its result is made and the shell reaped.
        if (auto job = weakJob.lock(); job && !job->process.status()) job->process.signal(SIGKILL);
    });
}

void ShellCommandRunner::finish(const platform::UUID& id, double noticed) {
    auto found = jobs_.find(id);
    if (found == jobs_.end()) return;
    auto job = found->second;
    if (!job->noticed) job->noticed = noticed;
    bool atEnd;
    {
        std::lock_guard guard(job->output->lock);
        atEnd = job->output->atEnd;
    }
    platform::RunLoop& main = platform::RunLoop::main();
    // The shell can exit before its last output is read, so finish calls itself again every
    // drainStep until the reader is at the end. drainTime limits this, as a background child may
    // hold the pipe open much longer.
    if (!atEnd && main.clock().uptime() - *job->noticed < drainTime) {
        std::weak_ptr<ShellCommandRunner> weak = weak_from_this();
        main.after(drainStep, [weak, id, noticed = *job->noticed] {
            if (auto runner = weak.lock()) runner->finish(id, noticed);
        });
        return;
    }
    // Removed before the report, so that onFinish may start the same command again.
    jobs_.erase(found);
    job->watchdog.cancel();
    // Reaps the shell, which has already exited, so this does not wait for the command.
    const platform::ExitStatus status = job->process.wait();
    ShellCommandOutput::Capped kept;
    bool trimmed;
    {
        std::lock_guard guard(job->output->lock);
        kept = ShellCommandOutput::capped(job->output->data, ShellCommandOutput::limit);
        trimmed = job->output->trimmed;
    }
    // Capping may split a character, so decoding follows it and hands clean well-formed text.
    std::string output = ShellCommandOutput::clean(decodedUtf8(kept.bytes));
    // A stop wins over whatever status the shell ended with.
    ShellCommandOutcome outcome = status.succeeded() ? ShellCommandOutcome::succeeded : ShellCommandOutcome::failed;
    if (job->ending) outcome = *job->ending;
    // Uses the shell convention for signals: SIGTERM, 15, gives 143.
    const std::int32_t code = status.kind == platform::ExitStatus::Kind::signalled ? status.value + 128 : status.value;
    report(id, ShellCommandResult::make(outcome, code, job->started, platform::Date::now(), std::move(output),
                                        kept.cut || trimmed));
    std::lock_guard guard(job->output->lock);
    // A child that outlived the shell may still be writing; this makes the reader drop further
    // output and leave.
    job->output->closed = true;
    job->output->data.clear();
}

void ShellCommandRunner::report(const platform::UUID& id, const ShellCommandResult& result) {
    // The entry goes before the callback is called, so the callback sees the run as over. A run
    // that could not start has no entry.
    if (running->contains(id)) {
        auto now = *running;
        now.erase(id);
        running.set(std::move(now));
    }
    if (onFinish) {
        // Calls a copy, so the callback may replace or clear onFinish while it runs.
        auto callback = onFinish;
        callback(id, result);
    }
}

std::optional<std::string> ShellCommandRunner::latestLine(const platform::UUID& id) const {
    auto found = jobs_.find(id);
    if (found == jobs_.end()) return std::nullopt;
    // Cleaning comes first so that a progress line redrawn with carriage returns shows its newest
    // state. 8192 bytes of tail keep this cheap for a long output.
    std::string text = ShellCommandOutput::clean(decodedUtf8(found->second->output->tail(8192)));
    return ShellCommandOutput::lastLine(text, 120);
}

}  // namespace pellucor::kit
