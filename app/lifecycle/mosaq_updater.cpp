/*
 * Decides where updates may come from and when the update framework runs, and mirrors the
 * framework's state in published values. `start` creates the controller once, copies its values
 * and then subscribes to them; later changes hop through the main queue before they reach the
 * published fields. The automatic-check setting travels both ways, and comparing before writing at
 * each end stops it from echoing. A stored feed address counts only if it passes both the strict
 * parser and the build's rules, and otherwise the answer is none. Until `start` has succeeded
 * there is no controller, and `checkNow` and the push do nothing.
 */
#include "app/lifecycle/mosaq_updater.h"

#include <arpa/inet.h>

#include <cctype>
#include <cmath>

#include "kit/lifecycle/brand.h"
#include "kit/lifecycle/launch_reason.h"
#include "kit/lifecycle/update_channel.h"
#include "kit/lifecycle/update_policy.h"
#include "platform/desktop/desktop.h"
#include "platform/foundation/run_loop.h"

#ifndef PELLUCOR_MAKER_DOMAIN
#define PELLUCOR_MAKER_DOMAIN "ostermere.app"
#endif

namespace pellucor {

namespace {

bool isSchemeCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
}

bool isHostLabelCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-'; }

bool isValidPort(std::string_view port) {
    // The cap of five digits keeps `std::stoi` in range: at most 99999 is converted, then
    // compared, so 65535 passes and 65536 does not. An empty port, as in "host:", is refused.
    if (port.empty() || port.size() > 5) return false;
    for (char c : port)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return std::stoi(std::string(port)) <= 65535;
}

// Dot-separated labels of letters, digits and hyphens, none empty (so no
// trailing dot).
bool isValidHostName(std::string_view host) {
    if (host.empty()) return false;
    size_t start = 0;
    while (true) {
        const size_t end = host.find('.', start);
        const std::string_view label = host.substr(start, end == std::string_view::npos ? host.npos : end - start);
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
        for (char c : label)
            if (!isHostLabelCharacter(c)) return false;
        if (end == std::string_view::npos) return true;
        start = end + 1;
    }
}

// An IPv6 address as the platform reads one (no zone, no brackets).
bool isValidIPv6(std::string_view text) {
    in6_addr address{};
    // The copy into a string supplies the terminating null that a `string_view` does not promise.
    // `parse` has already refused control characters, so no embedded null can cut the text short.
    return inet_pton(AF_INET6, std::string(text).c_str(), &address) == 1;
}

std::string lowercased(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

}  // namespace

FeedOverrideRules FeedOverrideRules::ofThisBuild() {
#ifdef PELLUCOR_LOOPBACK_UPDATE_FEED
    return {PELLUCOR_MAKER_DOMAIN, true};
#else
    return {PELLUCOR_MAKER_DOMAIN, false};
#endif
}

std::optional<FeedAddress> FeedAddress::parse(std::string_view url) {
    const size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(url[0])))
        return std::nullopt;
    const std::string_view scheme = url.substr(0, colon);
    for (char c : scheme)
        if (!isSchemeCharacter(c)) return std::nullopt;
    std::string_view rest = url.substr(colon + 1);
    if (!rest.starts_with("//")) return std::nullopt;
    rest.remove_prefix(2);
    const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    if (authority.find('@') != std::string_view::npos) return std::nullopt;
    // A backslash or percent sign could make another URL reader see a different host than this one
    // does, so neither is accepted, nor are spaces, control characters or non-ASCII bytes.
    for (char c : authority)
        if (static_cast<unsigned char>(c) <= ' ' || static_cast<unsigned char>(c) >= 0x7f || c == '%' || c == '\\')
            return std::nullopt;

    std::string_view host;
    std::string_view afterHost;
    if (authority.starts_with("[")) {
        const size_t close = authority.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        host = authority.substr(1, close - 1);
        if (!isValidIPv6(host)) return std::nullopt;
        afterHost = authority.substr(close + 1);
    } else {
        // IPv6 without brackets fails on this route: "::1" leaves an empty host, and "fe80::1"
        // leaves the host "fe80" with ":1" as its port.
        const size_t portColon = authority.find(':');
        host = authority.substr(0, portColon);
        if (!isValidHostName(host)) return std::nullopt;
        afterHost = portColon == std::string_view::npos ? std::string_view() : authority.substr(portColon);
    }
    if (!afterHost.empty() && (afterHost[0] != ':' || !isValidPort(afterHost.substr(1)))) return std::nullopt;
    // The host alone is lowered; the scheme keeps its case, and `feedOverride` compares it with
    // lower-case names.
    return FeedAddress{std::string(scheme), lowercased(host)};
}

MosaqUpdater& MosaqUpdater::shared() {
    // Lives for the whole process: destroyed at exit it would reach into the
    // update service's statics after they are gone.
    static auto* updater = new std::shared_ptr<MosaqUpdater>(std::make_shared<MosaqUpdater>());
    return **updater;
}

MosaqUpdater::MosaqUpdater(platform::UserDefaults& defaults, FeedOverrideRules rules)
    : defaults_(&defaults), rules_(std::move(rules)) {}

bool MosaqUpdater::isConfigured(const platform::MainBundle& bundle) {
    return std::string_view(bundle.path).ends_with(".app") && bundle.infoValue(platform::updateFeedURLKey) &&
           bundle.infoValue(platform::updatePublicKeyKey);
}

void MosaqUpdater::start() {
    // A second call changes nothing, and an unconfigured bundle leaves `controller_` null.
    if (controller_ || !isConfigured()) return;
    controller_ = std::make_unique<platform::StandardUpdaterController>(true, this);
    platform::SoftwareUpdater& updater = controller_->updater();
    // The framework's setting wins at the start: it is copied into the mirror before the push,
    // which writes only where the two differ.
    checksAutomatically_.set(updater.automaticallyChecksForUpdates());
    pushChecksAutomatically();
    lastChecked.set(updater.lastUpdateCheckDate());
    canCheck.set(updater.canCheckForUpdates());
    observe();
}

void MosaqUpdater::onMain(std::function<void(MosaqUpdater&)> work) {
    // This needs an updater owned by a `shared_ptr`, as `shared` makes it; for another one the
    // weak pointer is empty and the work never runs.
    std::weak_ptr<MosaqUpdater> weak = weak_from_this();
    platform::RunLoop::main().async([weak, work = std::move(work)] {
        if (auto self = weak.lock()) work(*self);
    });
}

void MosaqUpdater::observe() {
    using Property = platform::SoftwareUpdater::Property;
    platform::SoftwareUpdater& updater = controller_->updater();
    // Each value is read when the notice arrives and carried to the main queue as a copy. The
    // callbacks hold a bare `this` and a reference to the framework's updater; `observations_` is
    // declared after `controller_`, so it is destroyed first.
    observations_.push_back(updater.observe(Property::canCheckForUpdates, [this, &updater] {
        onMain([value = updater.canCheckForUpdates()](MosaqUpdater& self) { self.canCheck.set(value); });
    }));
    observations_.push_back(updater.observe(Property::lastUpdateCheckDate, [this, &updater] {
        onMain([value = updater.lastUpdateCheckDate()](MosaqUpdater& self) { self.lastChecked.set(value); });
    }));
    observations_.push_back(updater.observe(Property::automaticallyChecksForUpdates, [this, &updater] {
        onMain([value = updater.automaticallyChecksForUpdates()](MosaqUpdater& self) {
            // This ends the loop after `setChecksAutomatically`: its push changes the framework,
            // whose notice comes back with the value already held here.
            if (self.checksAutomatically_.value() == value) return;
            self.checksAutomatically_.set(value);
            self.pushChecksAutomatically();
        });
    }));
}

void MosaqUpdater::setChecksAutomatically(bool checks) {
    checksAutomatically_.set(checks);
    pushChecksAutomatically();
}

void MosaqUpdater::pushChecksAutomatically() {
    if (!controller_) return;
    platform::SoftwareUpdater& updater = controller_->updater();
    if (updater.automaticallyChecksForUpdates() != checksAutomatically_.value())
        updater.setAutomaticallyChecksForUpdates(checksAutomatically_.value());
}

void MosaqUpdater::checkNow() {
    if (!controller_) return;
    platform::Desktop& desktop = platform::Desktop::current();
    if (auto self = desktop.self()) desktop.activate(self->processIdentifier());
    controller_->checkForUpdates();
}

std::string MosaqUpdater::statusText() const {
    std::string text =
        "Version " + platform::MainBundle::current().infoValue("CFBundleShortVersionString").value_or("");
    // A waiting update takes precedence over the time of the last check. With neither, the text is
    // the version alone.
    if (pendingVersion.value())
        text += " · an update is ready";
    else if (lastChecked.value())
        text += " · checked " + relativeDateText(*lastChecked.value(), platform::Date::now());
    return text;
}

std::optional<std::string> MosaqUpdater::feedOverride() const {
    return feedOverride(defaults_->string(feedURLKey), rules_);
}

std::optional<std::string> MosaqUpdater::feedOverride(const std::optional<std::string>& stored,
                                                      const FeedOverrideRules& rules) {
    if (!stored) return std::nullopt;
    auto address = FeedAddress::parse(*stored);
    if (!address) return std::nullopt;
    // `parse` strips the brackets, hence the bare "::1". Hosts are compared as text, so another
    // spelling of the same address does not match.
    static const std::set<std::string> loopbackHosts = {"localhost", "127.0.0.1", "::1"};
    const bool loopback = rules.allowsLoopback && loopbackHosts.contains(address->host) &&
                          (address->scheme == "http" || address->scheme == "https");
    const std::string domain = lowercased(rules.makerDomain);
    // The added dot keeps the match on a label boundary: for the domain "example.com",
    // "feeds.example.com" matches and "badexample.com" does not. The maker's hosts need https;
    // plain http is left to loopback.
    const bool maker = !domain.empty() && address->scheme == "https" &&
                       (address->host == domain || address->host.ends_with("." + domain));
    if (loopback || maker) return stored;
    return std::nullopt;
}

std::optional<platform::UpdateItem> MosaqUpdater::bestItem(const std::vector<platform::UpdateItem>& feed,
                                                           const platform::MainBundle& bundle) {
    const std::string display = bundle.infoValue("CFBundleShortVersionString").value_or("0");
    const std::string build = bundle.infoValue("CFBundleVersion").value_or("0");
    const auto current = UpdatePolicy::version(display);
    if (!current) return std::nullopt;
    const std::int64_t currentMajor = UpdatePolicy::majorVersion(*current);

    bool offersNewerMajor = false;
    for (const auto& item : feed) {
        const auto version = UpdatePolicy::version(item.displayVersion);
        // An item whose version cannot be read counts as the current major here, so it cannot
        // trigger the filtering by itself. The loop below skips it.
        if ((version ? UpdatePolicy::majorVersion(*version) : currentMajor) > currentMajor) offersNewerMajor = true;
    }
    // Without a newer major in the feed the choice is left to the framework.
    if (!offersNewerMajor) return std::nullopt;

    const platform::UpdateItem* best = nullptr;
    for (const auto& item : feed) {
        const auto version = UpdatePolicy::version(item.displayVersion);
        if (!version || UpdatePolicy::majorVersion(*version) != currentMajor) continue;
        const std::string itemBuild = item.buildVersion.value_or("");
        // With major 2 and build 230 installed, a feed of 3.0 (300), 2.5 (250) and 2.4 (240)
        // yields build 250. A build equal to the installed one stays a candidate, and between
        // equal builds the first in the feed is kept.
        if (platform::compareBuildVersions(itemBuild, build) < 0) continue;
        if (!best || platform::compareBuildVersions(itemBuild, best->buildVersion.value_or("")) > 0) best = &item;
    }
    // The empty item differs from none: it says there is no update, so the newer major is not
    // offered instead.
    return best ? *best : platform::UpdateItem::empty();
}

void MosaqUpdater::noteGentleUpdate(const std::string& version) {
    if (pendingVersion.value() == version) return;
    pendingVersion.set(version);
}

void MosaqUpdater::clearPending() {
    if (pendingVersion.value()) pendingVersion.set(std::nullopt);
}

std::set<std::string> MosaqUpdater::allowedChannels() { return {std::string(UpdateChannel::name)}; }

std::optional<platform::UpdateItem> MosaqUpdater::bestValidUpdate(const std::vector<platform::UpdateItem>& feed) {
    return bestItem(feed, platform::MainBundle::current());
}

// The copy the framework starts launches as a relaunch.
void MosaqUpdater::willRelaunchApplication() { LaunchReason::markRelaunch(*defaults_, platform::Date::now()); }

bool MosaqUpdater::standardInterfaceShouldShowScheduledUpdate(const platform::UpdateItem&, bool immediateFocus) {
    // A scheduled update without immediate focus is declined here;
    // `standardInterfaceWillShowUpdate` with `willShow` false is what records its version as
    // pending.
    return immediateFocus;
}

void MosaqUpdater::standardInterfaceWillShowUpdate(bool willShow, const platform::UpdateItem& item) {
    if (willShow) return;
    // The version is copied out because the work runs later, when the item referred to may be
    // gone.
    onMain([version = item.displayVersion](MosaqUpdater& self) { self.noteGentleUpdate(version); });
}

void MosaqUpdater::standardInterfaceDidReceiveUserAttention(const platform::UpdateItem&) {
    onMain([](MosaqUpdater& self) { self.clearPending(); });
}

void MosaqUpdater::standardInterfaceWillFinishUpdateSession() {
    onMain([](MosaqUpdater& self) { self.clearPending(); });
}

std::string relativeDateText(platform::Date date, platform::Date now) {
    const double seconds = now.timeIntervalSince(date);
    const bool past = seconds >= 0;
    const double span = std::fabs(seconds);
    struct Unit {
        double seconds;
        const char* name;
        const char* previous;
        const char* next;
    };
    static const Unit units[] = {
        {365 * 86400.0, "year", "last year", "next year"},
        {30 * 86400.0, "month", "last month", "next month"},
        {7 * 86400.0, "week", "last week", "next week"},
        {86400.0, "day", "yesterday", "tomorrow"},
        {3600.0, "hour", nullptr, nullptr},
        {60.0, "minute", nullptr, nullptr},
    };
    for (const Unit& unit : units) {
        if (span < unit.seconds) continue;
        // The count is cut off, not rounded, and measures elapsed time, not calendar days: 47
        // hours give 1.96 days, so 1 and "yesterday"; 90 minutes give "1 hour ago". The units must
        // stay sorted from largest to smallest, since the first that fits is used.
        const long count = static_cast<long>(span / unit.seconds);
        if (count == 1 && unit.previous) return past ? unit.previous : unit.next;
        const std::string amount = std::to_string(count) + " " + unit.name + (count == 1 ? "" : "s");
        return past ? amount + " ago" : "in " + amount;
    }
    // Less than a minute in either direction ends up here.
    return "now";
}

}  // namespace pellucor
