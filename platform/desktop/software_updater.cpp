/*
 * Simulates an application updater: checks pick an item from a feed held in memory, and what the
 * user would see is appended to a shared list as text. The service is one object for the process
 * and holds the feeds, the last check date and the automatic-check setting, while each updater
 * keeps its own found item, observers and delegate. An updater must be started before it can
 * check, and a successful check leaves the item that a later install uses up.
 */
#include "platform/desktop/software_updater.h"

#include <cctype>

#include "platform/desktop/main_bundle.h"

namespace pellucor::platform {

// Compares run by run, where a run is a stretch of digits or of other characters. For "1.10" and
// "1.9" the runs "1" and "." are equal, then "10" has more digits than "9", so the result is 1.
// Numbers are compared as text, so a long one cannot overflow.
int compareBuildVersions(std::string_view a, std::string_view b) {
    auto isDigit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
    auto run = [&](std::string_view text, size_t& at) {
        const size_t start = at;
        const bool digits = isDigit(text[at]);
        while (at < text.size() && isDigit(text[at]) == digits)
            ++at;
        return text.substr(start, at - start);
    };
    size_t i = 0;
    size_t j = 0;
    while (i < a.size() && j < b.size()) {
        std::string_view left = run(a, i);
        std::string_view right = run(b, j);
        const bool leftDigits = isDigit(left[0]);
        const bool rightDigits = isDigit(right[0]);
        if (leftDigits && rightDigits) {
            // The last digit stays even if it is 0, so "000" becomes "0" and "1.01" equals "1.1".
            while (left.size() > 1 && left[0] == '0')
                left.remove_prefix(1);
            while (right.size() > 1 && right[0] == '0')
                right.remove_prefix(1);
            // Without leading zeros the longer number is the larger; at equal length, the text
            // comparison below gives the numeric order.
            if (left.size() != right.size()) return left.size() < right.size() ? -1 : 1;
        } else if (leftDigits != rightDigits) {
            // A number outranks letters (1.0 is after 1.0b).
            return leftDigits ? 1 : -1;
        }
        if (const int order = left.compare(right); order != 0) return order < 0 ? -1 : 1;
    }
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

// The service is given this object's address, so the destructor has to take it out again before
// the address goes stale.
SoftwareUpdater::SoftwareUpdater(SoftwareUpdaterDelegate* delegate) : delegate_(delegate) {
    SoftwareUpdateService::shared().add(this);
}

SoftwareUpdater::~SoftwareUpdater() { SoftwareUpdateService::shared().remove(this); }

std::optional<Date> SoftwareUpdater::lastUpdateCheckDate() const { return SoftwareUpdateService::shared().lastCheck; }

bool SoftwareUpdater::automaticallyChecksForUpdates() const {
    return SoftwareUpdateService::shared().automaticallyChecks;
}

// Goes through the service because the setting is shared: every registered updater tells its
// observers, this one included.
void SoftwareUpdater::setAutomaticallyChecksForUpdates(bool checks) {
    SoftwareUpdateService::shared().changeAutomaticChecksElsewhere(checks);
}

Subscription SoftwareUpdater::observe(Property property, std::function<void()> handler) {
    return observers_[property].subscribe([handler = std::move(handler)] { handler(); });
}

void SoftwareUpdater::changed(Property property) {
    auto found = observers_.find(property);
    if (found != observers_.end()) found->second.send();
}

void SoftwareUpdater::start() {
    if (started_) return;
    started_ = true;
    // Set before the notice, so an observer that reads the property in its handler sees the new
    // value.
    canCheck_ = true;
    changed(Property::canCheckForUpdates);
}

std::optional<UpdateItem> SoftwareUpdater::check(bool userInitiated, bool immediateFocus) {
    SoftwareUpdateService& service = SoftwareUpdateService::shared();
    if (!started_ || !canCheck_) return std::nullopt;
    if (delegate_ && !delegate_->mayPerformUpdateCheck()) return std::nullopt;
    const MainBundle& bundle = MainBundle::current();

    // The delegate's address wins; the bundle's entry is used only when the delegate gives none.
    std::optional<std::string> url = delegate_ ? delegate_->feedURLString() : std::nullopt;
    if (!url) url = bundle.infoValue(updateFeedURLKey);
    lastFeedURL_ = url;

    // The items this updater may take: signed, and on an allowed channel.
    const std::set<std::string> channels = delegate_ ? delegate_->allowedChannels() : std::set<std::string>{};
    std::vector<UpdateItem> items;
    if (url) {
        if (const auto* feed = service.feed(*url)) {
            for (const UpdateItem& item : *feed) {
                if (!item.signatureValid) continue;
                // Items without a channel are open to all. With no delegate the allowed set is
                // empty, so only those remain.
                if (item.channel && !channels.contains(*item.channel)) continue;
                items.push_back(item);
            }
        }
    }
    // Stamped even when no feed was found, but not when the check was turned away above.
    service.lastCheck = Date::now();
    changed(Property::lastUpdateCheckDate);

    std::optional<UpdateItem> chosen = delegate_ ? delegate_->bestValidUpdate(items) : std::nullopt;
    if (!chosen) {
        // Taken when the delegate names no item: the highest build wins, and on a tie the earlier
        // item in the feed stays.
        for (const UpdateItem& item : items)
            if (!chosen || compareBuildVersions(item.buildVersion.value_or(""), chosen->buildVersion.value_or("")) > 0)
                chosen = item;
    }
    const std::string currentBuild = bundle.infoValue("CFBundleVersion").value_or("0");
    // The delegate's choice must pass this too. An equal build is no update: 120 against 120
    // compares as 0. An empty item from the delegate ends here, whereas naming none leads to the
    // search above.
    if (!chosen || chosen->isEmpty() || compareBuildVersions(chosen->buildVersion.value_or(""), currentBuild) <= 0) {
        found_.reset();
        if (userInitiated) service.shown.push_back("no update");
        return std::nullopt;
    }
    found_ = chosen;

    bool show = true;
    // Only a scheduled check lets the delegate hold back the window. The item is already in
    // found_, so it can be installed even if it was not shown.
    if (!userInitiated && delegate_ && delegate_->supportsGentleScheduledUpdateReminders())
        show = delegate_->standardInterfaceShouldShowScheduledUpdate(*chosen, immediateFocus);
    if (delegate_) delegate_->standardInterfaceWillShowUpdate(show, *chosen);
    if (show) service.shown.push_back("update " + chosen->displayVersion);
    return chosen;
}

bool SoftwareUpdater::installFoundUpdate() {
    if (!found_) return false;
    SoftwareUpdateService& service = SoftwareUpdateService::shared();
    service.shown.push_back("installing " + found_->displayVersion);
    if (delegate_) delegate_->willRelaunchApplication();
    service.shown.push_back("relaunch");
    // Comes last because it clears found_, whose version is read above.
    finishSession();
    return true;
}

void SoftwareUpdater::userAttended() {
    if (found_ && delegate_) delegate_->standardInterfaceDidReceiveUserAttention(*found_);
}

void SoftwareUpdater::finishSession() {
    if (delegate_) delegate_->standardInterfaceWillFinishUpdateSession();
    found_.reset();
}

StandardUpdaterController::StandardUpdaterController(bool startingUpdater, SoftwareUpdaterDelegate* delegate)
    : updater_(delegate) {
    if (startingUpdater) updater_.start();
}

SoftwareUpdateService& SoftwareUpdateService::shared() {
    static SoftwareUpdateService service;
    return service;
}

// The pointer leads into the service's own map, so it must not be kept across a reset. Null means
// that the address has no feed.
const std::vector<UpdateItem>* SoftwareUpdateService::feed(const std::string& url) const {
    auto found = feeds_.find(url);
    return found == feeds_.end() ? nullptr : &found->second;
}

void SoftwareUpdateService::changeAutomaticChecksElsewhere(bool checks) {
    // Setting the same value again sends no notice.
    if (automaticallyChecks == checks) return;
    automaticallyChecks = checks;
    const auto updaters = updaters_;
    for (SoftwareUpdater* updater : updaters)
        updater->changed(SoftwareUpdater::Property::automaticallyChecksForUpdates);
}

void SoftwareUpdateService::reset() {
    feeds_.clear();
    shown.clear();
    // Written directly, so observers hear nothing of a reset; the updaters stay registered.
    automaticallyChecks = true;
    lastCheck.reset();
}

}  // namespace pellucor::platform
