// The update framework as the script drives it: a feed to offer, the running
// version, checks, the user's attention and the install.

#include <map>

#include "app/lifecycle/mosaq_updater.h"
#include "app/program/script/script_command.h"
#include "app/program/script/script_session.h"
#include "platform/desktop/main_bundle.h"
#include "platform/desktop/software_updater.h"

namespace pellucor {

namespace {

using Arguments = ScriptCommand::Arguments;
using Outcome = ScriptCommand::Outcome;

constexpr const char* scriptFeed = "https://updates.ostermere.app/mosaq/feed";

// "1.5/150" is version 1.5, build 150; "1.5" has no build.
platform::UpdateItem parseItem(const std::string& text) {
    const size_t slash = text.find('/');
    if (slash == std::string::npos) return {text, std::nullopt};
    return {text.substr(0, slash), text.substr(slash + 1)};
}

std::string describe(const platform::UpdateItem& item) {
    return item.displayVersion + (item.buildVersion ? " (" + *item.buildVersion + ")" : "");
}

// Runs `action`, lets the main queue settle, and prints what the framework
// showed meanwhile and the status line.
void report(ScriptSession& session, const std::function<void()>& action) {
    auto& shown = platform::SoftwareUpdateService::shared().shown;
    const size_t before = shown.size();
    action();
    session.loop().drain();
    for (size_t i = before; i < shown.size(); ++i)
        session.print("update: " + shown[i]);
    session.print("update status: " + MosaqUpdater::shared().statusText());
}

Outcome feed(ScriptSession& session, const Arguments& arguments) {
    platform::MainBundle bundle = platform::MainBundle::current();
    bundle.info[platform::updateFeedURLKey] = scriptFeed;
    bundle.info[platform::updatePublicKeyKey] = "script";
    platform::MainBundle::setCurrent(bundle);
    std::vector<platform::UpdateItem> items;
    std::string listing;
    for (size_t i = 1; i < arguments.size(); ++i) {
        items.push_back(parseItem(arguments[i]));
        listing += (listing.empty() ? "" : ", ") + describe(items.back());
    }
    platform::SoftwareUpdateService::shared().publishFeed(scriptFeed, std::move(items));
    MosaqUpdater& updater = MosaqUpdater::shared();
    const bool started = updater.hasController();
    updater.start();
    session.loop().drain();
    session.print("update feed: " + (listing.empty() ? std::string("empty") : listing));
    if (!started) session.print("update: updater started");
    return {};
}

Outcome running(ScriptSession& session, const Arguments& arguments) {
    if (arguments.size() != 2) return ScriptCommand::wrongUsage();
    platform::MainBundle bundle = platform::MainBundle::current();
    const platform::UpdateItem item = parseItem(arguments[1]);
    bundle.info["CFBundleShortVersionString"] = item.displayVersion;
    if (item.buildVersion) bundle.info["CFBundleVersion"] = *item.buildVersion;
    platform::MainBundle::setCurrent(bundle);
    session.print("update running: " + describe(item));
    return {};
}

platform::SoftwareUpdater* framework() {
    auto* controller = MosaqUpdater::shared().controller();
    return controller ? &controller->updater() : nullptr;
}

Outcome action(ScriptSession& session, const Arguments& arguments) {
    const std::string& what = arguments[0];
    if (what == "status") {
        session.print("update status: " + MosaqUpdater::shared().statusText());
        return {};
    }
    if (what == "check") {
        if (!MosaqUpdater::isConfigured())
            return platform::fail(std::string("updates are not configured in this build"));
        report(session, [] { MosaqUpdater::shared().checkNow(); });
        return {};
    }
    platform::SoftwareUpdater* updater = framework();
    if (!updater) return platform::fail(std::string("the updater has not started"));
    static const std::map<std::string, std::function<void(platform::SoftwareUpdater&)>> actions = {
        {"scheduled", [](platform::SoftwareUpdater& u) { u.check(false, false); }},
        {"attend", [](platform::SoftwareUpdater& u) { u.userAttended(); }},
        {"install", [](platform::SoftwareUpdater& u) { u.installFoundUpdate(); }},
    };
    auto found = actions.find(what);
    if (found == actions.end()) return ScriptCommand::wrongUsage();
    report(session, [&] { found->second(*updater); });
    return {};
}

Outcome update(ScriptSession& session, const Arguments& arguments) {
    if (arguments[0] == "feed") return feed(session, arguments);
    if (arguments[0] == "running") return running(session, arguments);
    if (arguments.size() != 1) return ScriptCommand::wrongUsage();
    return action(session, arguments);
}

const ScriptCommand commands[] = {
    {"update", "check|scheduled|attend|install|status | feed VERSION/BUILD… | running VERSION/BUILD",
     ArgumentCount::atLeast(1), update, "drive the simulated update framework"},
};

}  // namespace

std::span<const ScriptCommand> updateCommands() { return commands; }

}  // namespace pellucor
