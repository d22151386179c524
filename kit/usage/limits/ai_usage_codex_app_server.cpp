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

double monotonic() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

void send(ChildProcess& child, const json& message) {
    if (child.standardInput() < 0) return;
    platform::writeAll(child.standardInput(), message.dump() + "\n");
}

void finish(ChildProcess& child, double grace) {
    const pid_t group = child.pid();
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

std::optional<AIUsageReport> answer(const json& message) {
    const auto* result = AIUsageJSON::member(message, "result");
    if (result == nullptr || !result->is_object() || result->empty()) return std::nullopt;
    const auto* rateLimits = AIUsageJSON::member(*result, "rateLimits");
    if (rateLimits == nullptr || !rateLimits->is_object()) return std::nullopt;
    return report(*rateLimits, Date::now(), AIUsageReport::Source::live, true);
}

}  // namespace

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
    std::string buffer;
    char chunk[65536];
    bool done = false;
    while (!done) {
        const double left = deadline - monotonic();
        if (left <= 0) break;
        pollfd output{child.standardOutput(), POLLIN, 0};
        const int ready = poll(&output, 1, static_cast<int>(left * 1000) + 1);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        const ssize_t got = read(child.standardOutput(), chunk, sizeof chunk);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (got <= 0) break;
        buffer.append(chunk, static_cast<std::size_t>(got));
        std::size_t feed;
        while (!done && (feed = buffer.find('\n')) != std::string::npos) {
            const json message = json::parse(std::string_view(buffer.data(), feed), nullptr, false);
            buffer.erase(0, feed + 1);
            const auto* id = AIUsageJSON::member(message, "id");
            if (message.empty() || id == nullptr || !id->is_number()) continue;
            const auto number = id->get<double>();
            if (number == 1) {
                send(child, json{{"method", "initialized"}});
                send(child, json{{"id", 2},
                                 {"method", "account/rateLimits/read"},
                                 {"params", {{"excludeResetCreditDetails", true}}}});
            } else if (number == 2) {
                result = answer(message);
                done = true;
            }
        }
        // A child that writes without line feeds gets no more room.
        if (buffer.size() > limits.largestBuffer) break;
    }
    finish(child, limits.grace);
    return result;
}

}  // namespace pellucor::kit::AIUsageCodex
