/*
 * Asks a Codex child process for its rate limits over a pair of pipes. askAppServer sends request
 * 1, answers its reply with the "initialized" notice and request 2, and has rateLimitsAnswer turn
 * the second reply into a report. What the child writes goes through AppServerLines, which hands
 * back one message at a time. Once the child has been spawned, each way out of the read loop leads
 * through finish, which closes the pipes and reaps it.
 */
#include "kit/usage/limits/ai_usage_codex_app_server.h"

#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include <nlohmann/json.hpp>

#include "kit/usage/limits/ai_usage_codex.h"
#include "kit/usage/model/ai_usage_json.h"
#include "platform/foundation/files.h"
#include "platform/foundation/process.h"

namespace pellucor::kit::AIUsageCodex {

using nlohmann::json;
using platform::ChildProcess;
using platform::Date;

namespace {

// Seconds on a clock that setting the system time does not move, so a deadline built on it keeps
// its length. Only the difference between two readings means anything.
double monotonic() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

void send(ChildProcess& child, const json& message) {
    if (child.standardInput() < 0) return;
    // dump() without an indent writes no raw line feed, since those inside strings are escaped, so
    // the one added here ends exactly one message.
    platform::writeAll(child.standardInput(), message.dump() + "\n");
}

void finish(ChildProcess& child, double grace) {
    const pid_t group = child.pid();
    // Closing our ends first lets a child that reads until end of input leave by itself, and keeps
    // it from blocking on a full output pipe during the grace.
    child.closeStandardInput();
    child.closeStandardOutput();
    child.signal(SIGTERM);
    child.waitFor(grace);
    // Whatever is left of the group (a grandchild holding the pipe, a child
    // that ignores SIGTERM) goes now. While a member lives the group's id
    // cannot be handed to another process.
    ::kill(-group, SIGKILL);
    child.wait();
}

}  // namespace

bool AppServerLines::append(std::string_view bytes) {
    buffer_.append(bytes);
    // Only unread bytes count against the limit, and only while no complete line is among them.
    // With a limit of 10, 12 waiting bytes pass if they hold a line feed and fail if they do not.
    return buffer_.size() - start_ <= largest_ || buffer_.find('\n', start_) != std::string::npos;
}

std::optional<json> AppServerLines::next() {
    while (true) {
        const std::size_t feed = buffer_.find('\n', start_);
        if (feed == std::string::npos) {
            // The consumed lines are dropped only here, when no complete one is left, so a chunk
            // of many short lines moves the buffer once. The partial line then starts at 0.
            buffer_.erase(0, start_);
            start_ = 0;
            return std::nullopt;
        }
        // With exceptions off, a malformed line gives a discarded value instead of a throw. start_
        // moves past the line before the check, so a rejected line is not met again.
        json message = json::parse(std::string_view(buffer_.data() + start_, feed - start_), nullptr, false);
        start_ = feed + 1;
        const auto* id = AIUsageJSON::member(message, "id");
        if (id != nullptr && id->is_number() && !message.empty()) return message;
    }
}

std::optional<AIUsageReport> rateLimitsAnswer(const json& reply, Date now) {
    const auto* result = AIUsageJSON::member(reply, "result");
    if (result == nullptr || !result->is_object() || result->empty()) return std::nullopt;
    const auto* rateLimits = AIUsageJSON::member(*result, "rateLimits");
    if (rateLimits == nullptr || !rateLimits->is_object()) return std::nullopt;
    return report(*rateLimits, now, AIUsageReport::Source::live, true);
}

std::optional<AIUsageReport> askAppServer(const std::string& executable, const std::string& clientName,
                                          const std::string& clientTitle, const AIUsageHome& home,
                                          const AppServerLimits& limits) {
    platform::ignoreBrokenPipes();
    platform::ProcessOptions options;
    options.executable = executable;
    options.arguments = {executable, "app-server"};
    std::vector<std::string> environment;
    for (const auto& [name, value] : childEnvironment(home, processEnvironment())) {
        environment.push_back(name + "=" + value);
    }
    options.environment = std::move(environment);
    options.workingFolder = home.home;
    options.standardInput = platform::ProcessStream::pipe();
    options.standardOutput = platform::ProcessStream::pipe();
    options.standardError = platform::ProcessStream::null();
    // In a group of its own the child's pid is also the group's id, which is what lets finish
    // reach grandchildren with one kill.
    options.grouping = platform::ProcessOptions::Grouping::processGroup;
    auto spawned = ChildProcess::spawn(options);
    if (!spawned) return std::nullopt;
    ChildProcess child = std::move(spawned).value();

    const double deadline = monotonic() + limits.deadline;
    send(child, json{{"id", 1},
                     {"method", "initialize"},
                     {"params",
                      {{"clientInfo", {{"name", clientName}, {"title", clientTitle}, {"version", limits.version}}}}}});

    std::optional<AIUsageReport> result;
    AppServerLines lines(limits.largestBuffer);
    char chunk[65536];
    bool done = false;
    while (!done) {
        const double left = deadline - monotonic();
        if (left <= 0) break;
        pollfd output{child.standardOutput(), POLLIN, 0};
        // The cast drops the fraction, so one millisecond is added: with 0.4 ms left the wait is 1
        // ms, not a zero timeout that would spin. An interrupted poll recomputes what is left, so
        // signals do not extend the deadline.
        const int ready = poll(&output, 1, static_cast<int>(left * 1000) + 1);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        const ssize_t got = read(child.standardOutput(), chunk, sizeof chunk);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (got <= 0) break;
        // A child that writes without line feeds gets no more room.
        if (!lines.append(std::string_view(chunk, static_cast<std::size_t>(got)))) break;
        // One read can bring several lines, so all are drained before polling again; otherwise a
        // reply already in the buffer would wait for more output.
        while (!done) {
            const auto message = lines.next();
            if (!message) break;
            const auto number = message->at("id").get<double>();
            if (number == 1) {
                send(child, json{{"method", "initialized"}});
                send(child, json{{"id", 2},
                                 {"method", "account/rateLimits/read"},
                                 {"params", {{"excludeResetCreditDetails", true}}}});
            } else if (number == 2) {
                result = rateLimitsAnswer(*message, Date::now());
                // Set even when the reply holds no rate limits, so an error reply ends the
                // exchange at once rather than at the deadline.
                done = true;
            }
        }
    }
    finish(child, limits.grace);
    return result;
}

}  // namespace pellucor::kit::AIUsageCodex
