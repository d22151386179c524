// The update framework as the script drives it: a feed to offer, the running
// version, checks, the user's attention and the install.

#include <functional>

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
    // Only the first slash splits: "1.5/150/2" gives build "150/2", and "1.5/" gives an empty
    // build, which is not the same as none.
    const size_t slash = text.find('/');
    if (slash == std::string::npos) return {text, std::nullopt};
    return {text.substr(0, slash), text.substr(slash + 1)};
}

// Version 1.5 with build 150 reads "1.5 (150)"; without a build it is just "1.5".
std::string describe(const platform::UpdateItem& item) {
    return item.displayVersion + (item.buildVersion ? " (" + *item.buildVersion + ")" : "");
}

// Runs `action`, lets the main queue settle, and prints what the framework
// showed meanwhile and the status line.
void report(ScriptSession& session, const std::function<void()>& action) {
    auto& shown = platform::SoftwareUpdateService::shared().shown;
    // The list of shown messages holds earlier ones too, so its length is taken before the action
    // runs: with three there already and two added, only indexes 3 and 4 are printed.
    const size_t before = shown.size();
    action();
    session.loop().drain();
    for (size_t i = before; i < shown.size(); ++i)
        session.print("update: " + shown[i]);
    session.print("update status: " + MosaqUpdater::shared().statusText());
}

// Each call replaces the offer with its arguments, and no arguments publish an empty feed. The
// bundle gets its feed address and key first, then the items are published, and only then is the
// updater started, so that it finds both in place.
Outcome feed(ScriptSession& session, const Arguments& arguments) {
    platform::MainBundle bundle = platform::MainBundle::current();
    bundle.info[platform::updateFeedURLKey] = scriptFeed;
    bundle.info[platform::updatePublicKeyKey] = "script";
    platform::MainBundle::setCurrent(bundle);
    std::vector<platform::UpdateItem> items;
    std::string listing;
    for (const std::string& argument : arguments) {
        items.push_back(parseItem(argument));
        // The listing is built here because the items themselves are moved into the service below.
        listing += (listing.empty() ? "" : ", ") + describe(items.back());
    }
    platform::SoftwareUpdateService::shared().publishFeed(scriptFeed, std::move(items));
    MosaqUpdater& updater = MosaqUpdater::shared();
    // Asked before start(), so that the closing line is printed only when there was no controller
    // beforehand.
    const bool started = updater.hasController();
    updater.start();
    session.loop().drain();
    session.print("update feed: " + (listing.empty() ? std::string("empty") : listing));
    if (!started) session.print("update: updater started");
    return {};
}

Outcome running(ScriptSession& session, const Arguments& arguments) {
    platform::MainBundle bundle = platform::MainBundle::current();
    const platform::UpdateItem item = parseItem(arguments[0]);
    bundle.info["CFBundleShortVersionString"] = item.displayVersion;
    // Given "1.5" alone, the bundle keeps whatever build it had, while the printed line shows no
    // build.
    if (item.buildVersion) bundle.info["CFBundleVersion"] = *item.buildVersion;
    platform::MainBundle::setCurrent(bundle);
    session.print("update running: " + describe(item));
    return {};
}

// Prints the status as it stands, without draining the main queue first as report() does.
Outcome status(ScriptSession& session, const Arguments&) {
    session.print("update status: " + MosaqUpdater::shared().statusText());
    return {};
}

// Goes through MosaqUpdater rather than the framework's own updater, and needs the feed settings
// in the bundle, which `feed` supplies.
Outcome check(ScriptSession& session, const Arguments&) {
    if (!MosaqUpdater::isConfigured()) return platform::fail(std::string("updates are not configured in this build"));
    report(session, [] { MosaqUpdater::shared().checkNow(); });
    return {};
}

// What the framework does once the updater has started.
Outcome onFramework(ScriptSession& session, void (*action)(platform::SoftwareUpdater&)) {
    // There is no controller before the updater has started, so these commands fail until then;
    // `feed` is the command here that starts it.
    auto* controller = MosaqUpdater::shared().controller();
    if (!controller) return platform::fail(std::string("the updater has not started"));
    report(session, [&] { action(controller->updater()); });
    return {};
}

// Asks the framework's updater directly, past checkNow(), which is what `check` uses.
Outcome scheduled(ScriptSession& session, const Arguments&) {
    return onFramework(session, [](platform::SoftwareUpdater& u) { u.check(false, false); });
}

Outcome attend(ScriptSession& session, const Arguments&) {
    return onFramework(session, [](platform::SoftwareUpdater& u) { u.userAttended(); });
}

Outcome install(ScriptSession& session, const Arguments&) {
    return onFramework(session, [](platform::SoftwareUpdater& u) { u.installFoundUpdate(); });
}

// The argument counts matter to the handlers: running() reads arguments[0] without looking,
// relying on exactly(1), while feed() takes any number, including none.
constexpr ScriptSubcommand updateActions[] = {
    {"check", "", ArgumentCount::none, check},
    {"scheduled", "", ArgumentCount::none, scheduled},
    {"attend", "", ArgumentCount::none, attend},
    {"install", "", ArgumentCount::none, install},
    {"status", "", ArgumentCount::none, status},
    {"feed", "VERSION/BUILD…", ArgumentCount::atLeast(0), feed},
    {"running", "VERSION/BUILD", ArgumentCount::exactly(1), running},
};

const ScriptCommand commands[] = {
    ScriptCommand::withSubcommands("update", updateActions, "drive the simulated update framework"),
};

}  // namespace

// The span points at the table above, which lives as long as the program, so callers may keep it.
std::span<const ScriptCommand> updateCommands() { return commands; }

}  // namespace pellucor
