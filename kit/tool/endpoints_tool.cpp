// `pellucor endpoints [add URL | remove URL | check]`: the addresses kept in
// the defaults (the list a widget stores), and the endpoint watch's health
// of each, once or watched.

#include <algorithm>
#include <functional>

#include "kit/dev/endpoints/endpoint_prober.h"
#include "kit/dev/endpoints/endpoint_url.h"
#include "kit/dev/endpoints/endpoint_watch.h"
#include "kit/tool/document_tool.h"
#include "kit/tool/tool_command.h"
#include "kit/tool/tool_session.h"
#include "platform/foundation/preferences_storage.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/user_defaults.h"

namespace pellucor::kit {

namespace {

using Json = nlohmann::json;

constexpr const char* listKey = "pellucor.endpoints.urls";
// How many addresses the list keeps, as one widget checks them.
constexpr size_t listLimit = 12;
// The three probes of a check at most, and the wait between.
constexpr double checkAllowance = 3 * EndpointProber::timeout + EndpointProber::retryDelay + 5;
// Seconds the probes under way have to end once the run is over.
constexpr double probesEndAllowance = 2;
// Seconds between a watch's looks at the stored list, which another process changes.
constexpr double listPoll = 1;

std::vector<std::string> storedList() {
    return EndpointURL::decode(platform::UserDefaults::standard().string(listKey));
}

// The addresses a check takes or a change shows (`what`): as many as one
// widget checks. Another program may have stored more; they are named as
// left out.
std::vector<std::string> withinLimit(ToolSession& session, std::vector<std::string> list, const std::string& what) {
    if (list.size() <= listLimit) return list;
    const size_t left = list.size() - listLimit;
    list.resize(listLimit);
    session.fail("the list holds " + std::to_string(left) + " more " + (left == 1 ? "address" : "addresses") +
                     " than the " + std::to_string(listLimit) + " " + what + "; they are left out",
                 exitFailure);
    return list;
}

// False when the preferences could not be written: the list is then as it was.
bool store(const std::vector<std::string>& list) {
    auto& defaults = platform::UserDefaults::standard();
    if (auto text = EndpointURL::encode(list))
        defaults.set(listKey, *text);
    else
        defaults.remove(listKey);
    return defaults.synchronize();
}

// The addresses with their health; one with none is "Checking" only while
// `checking` says a check of it is under way.
void print(ToolSession& session, const std::vector<std::string>& list, const EndpointWatch::States& states,
           const std::function<bool(const std::string&)>& checking) {
    Json entries = Json::array();
    std::string text;
    // A label drops the scheme: two addresses it would show alike show whole.
    auto shown = [&](const std::string& url) {
        const auto label = EndpointURL::label(url);
        const auto alike = std::count_if(list.begin(), list.end(),
                                         [&](const std::string& other) { return EndpointURL::label(other) == label; });
        return alike > 1 ? url : label;
    };
    for (const auto& url : list) {
        auto found = states.find(url);
        std::optional<EndpointHealth> health;
        if (found != states.end()) health = found->second;
        const EndpointVerdict verdict = verdictOf(health);
        const bool unchecked = verdict == EndpointVerdict::checking && !(checking && checking(url));
        Json entry = {{"url", url},
                      {"label", EndpointURL::label(url)},
                      {"verdict", unchecked ? "notChecked" : std::string(caseName(verdict))}};
        text += shown(url) + "  " + (unchecked ? "Not checked yet" : std::string(label(verdict)));
        if (health && health->verdict) {
            const auto& result = *health->verdict;
            entry["status"] = result.status ? Json(*result.status) : Json(nullptr);
            entry["latency"] = result.latency ? Json(*result.latency) : Json(nullptr);
            entry["failure"] = result.failure ? Json(std::string(caseName(*result.failure))) : Json(nullptr);
            if (result.status) text += "  " + std::to_string(*result.status);
            if (result.latency) text += "  " + std::to_string(static_cast<long>(*result.latency * 1000 + 0.5)) + " ms";
            if (result.failure) text += "  " + std::string(label(*result.failure));
        }
        if (health && health->since) {
            entry["since"] = health->since->iso8601();
            text += "  since " + health->since->iso8601();
        }
        entries.push_back(entry);
        text += "\n";
    }
    if (list.empty()) text = "no endpoints: pellucor endpoints add URL\n";
    session.print({{"endpoints", entries}}, text);
}

}  // namespace

int endpointsCommand(ToolSession& session, const ToolCommand::Arguments& arguments) {
    const char* usage = "usage: pellucor endpoints [add URL | remove URL | check]";
    auto list = storedList();
    if (!arguments.empty() && (arguments[0] == "add" || arguments[0] == "remove")) {
        if (arguments.size() != 2) return session.fail(usage, exitUsage);
        auto normalized = EndpointURL::normalize(arguments[1]);
        // An address the list could not hold is simply not on it.
        if (!normalized && arguments[0] == "remove")
            return session.fail("That address is not on the list", exitFailure);
        if (!normalized) return session.fail(EndpointURL::message(normalized.error()), exitFailure);
        const bool listed = std::find(list.begin(), list.end(), *normalized) != list.end();
        if (arguments[0] == "add") {
            if (listed) return session.fail(EndpointURL::message(EndpointURL::Problem::duplicate), exitFailure);
            if (list.size() >= listLimit)
                return session.fail(EndpointURL::message(EndpointURL::Problem::full), exitFailure);
            list.push_back(*normalized);
        } else {
            if (!listed) return session.fail("That address is not on the list", exitFailure);
            std::erase(list, *normalized);
        }
        if (!store(list)) return session.fail(unwrittenPreferences("the endpoint list"), exitFailure);
        print(session, withinLimit(session, list, "shown"), {}, nullptr);
        return 0;
    }
    if (!arguments.empty() && (arguments.size() != 1 || arguments[0] != "check")) return session.fail(usage, exitUsage);
    // A change says why it was not kept; a look at a list it could not read
    // says so rather than show none.
    if (auto unread = unreadPreferences()) return session.fail(*unread, exitFailure);
    list = withinLimit(session, list, "checked");
    if (list.empty() && !session.options.watch) {
        print(session, list, {}, nullptr);
        return 0;
    }
    // However the run ends, no probe thread outlives it.
    struct ProbesEnded {
        ~ProbesEnded() { EndpointProber::endProbes(probesEndAllowance); }
    } probesEnded;
    auto watch = EndpointWatch::make(
        [](const std::string& url, bool useGET, bool retry, EndpointProber::Completion completion) {
            EndpointProber::check(url, useGET, retry, std::move(completion));
        },
        [] { return NetworkPathMonitor::system(); });
    watch->setWanted("pellucor", list);
    auto complete = [&] {
        return std::all_of(list.begin(), list.end(), [&](const std::string& url) {
            return watch->states->contains(url) && !watch->isChecking(url);
        });
    };
    if (!session.runUntil(complete, checkAllowance)) return session.fail("the checks did not end in time", exitFailure);
    auto checking = [&](const std::string& url) { return watch->isChecking(url); };
    print(session, list, *watch->states, checking);
    if (!session.options.watch) return 0;
    bool first = true;
    auto subscription = watch->states.subscribe([&](const EndpointWatch::States& states) {
        if (!std::exchange(first, false)) print(session, list, states, checking);
    });
    // Addresses another process adds or removes, to an empty list too.
    auto following = platform::RunLoop::main().every(listPoll, 0.2, [&] {
        platform::UserDefaults::standard().synchronize();
        auto now = storedList();
        if (now.size() > listLimit) now.resize(listLimit);
        if (now == list) return;
        list = std::move(now);
        watch->setWanted("pellucor", list);
        print(session, list, *watch->states, checking);
    });
    session.watch();
    following.invalidate();
    return 0;
}

}  // namespace pellucor::kit
