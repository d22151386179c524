#pragma once

// The software-update framework the application embeds, simulated: feeds
// published by whoever drives the desktop (a test, the script), an updater
// with its observable state, a standard controller with its standard
// interface, and the questions it asks its delegate. What the standard
// interface would show is recorded in `SoftwareUpdateService::shown`.
//
// Every feed item's signature is checked before it can be offered; there is
// no setting that turns the check off. Main thread only.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/date.h"
#include "platform/foundation/published.h"

namespace pellucor::platform {

struct UpdateItem {
    std::string displayVersion;
    std::optional<std::string> buildVersion;
    // None: the default channel, which every updater takes.
    std::optional<std::string> channel;
    bool signatureValid = true;

    // The framework's empty item: the answer that says no update is available.
    static UpdateItem empty() { return {}; }
    bool isEmpty() const { return displayVersion.empty() && !buildVersion; }
    friend bool operator==(const UpdateItem&, const UpdateItem&) = default;
};

// The framework's standard comparison of build versions: runs of digits
// compare by value, other runs by their characters; negative, zero or
// positive.
int compareBuildVersions(std::string_view a, std::string_view b);

// The information-file keys the framework reads.
inline constexpr const char* updateFeedURLKey = "SUFeedURL";
inline constexpr const char* updatePublicKeyKey = "SUPublicEDKey";

class SoftwareUpdaterDelegate {
  public:
    virtual ~SoftwareUpdaterDelegate() = default;
    virtual std::set<std::string> allowedChannels() { return {}; }
    // None: the feed address of the bundle's information file.
    virtual std::optional<std::string> feedURLString() { return std::nullopt; }
    virtual bool mayPerformUpdateCheck() { return true; }
    // None: the framework's own choice stands.
    virtual std::optional<UpdateItem> bestValidUpdate(const std::vector<UpdateItem>& feed) {
        (void)feed;
        return std::nullopt;
    }
    virtual void willRelaunchApplication() {}

    // The standard interface's questions and notices.
    virtual bool supportsGentleScheduledUpdateReminders() { return false; }
    virtual bool standardInterfaceShouldShowScheduledUpdate(const UpdateItem& item, bool immediateFocus) {
        (void)item;
        (void)immediateFocus;
        return true;
    }
    virtual void standardInterfaceWillShowUpdate(bool willShow, const UpdateItem& item) {
        (void)willShow;
        (void)item;
    }
    virtual void standardInterfaceDidReceiveUserAttention(const UpdateItem& item) { (void)item; }
    virtual void standardInterfaceWillFinishUpdateSession() {}
};

// The updater: its state observable property by property.
class SoftwareUpdater {
  public:
    enum class Property { canCheckForUpdates, lastUpdateCheckDate, automaticallyChecksForUpdates };

    explicit SoftwareUpdater(SoftwareUpdaterDelegate* delegate);
    ~SoftwareUpdater();
    SoftwareUpdater(const SoftwareUpdater&) = delete;
    SoftwareUpdater& operator=(const SoftwareUpdater&) = delete;

    bool canCheckForUpdates() const { return canCheck_; }
    std::optional<Date> lastUpdateCheckDate() const;
    bool automaticallyChecksForUpdates() const;
    void setAutomaticallyChecksForUpdates(bool checks);

    // Tells `handler` after every change of the property.
    [[nodiscard]] Subscription observe(Property property, std::function<void()> handler);

    void start();
    bool isStarted() const { return started_; }

    // A check: the feed fetched, the item chosen and, when it is newer than
    // the running build, handed to the standard interface. Answers the item
    // found (none when there is no update or the check did not run).
    std::optional<UpdateItem> check(bool userInitiated, bool immediateFocus);
    // Installs the last item found and relaunches the application.
    bool installFoundUpdate();
    // The user attended to, or the session finished with, the last item found.
    void userAttended();
    void finishSession();

    // The feed address the last check fetched.
    const std::optional<std::string>& lastFeedURL() const { return lastFeedURL_; }

  private:
    friend class SoftwareUpdateService;
    void changed(Property property);

    SoftwareUpdaterDelegate* delegate_;
    bool started_ = false;
    bool canCheck_ = false;
    std::optional<UpdateItem> found_;
    std::optional<std::string> lastFeedURL_;
    std::map<Property, Signal<>> observers_;
};

class StandardUpdaterController {
  public:
    StandardUpdaterController(bool startingUpdater, SoftwareUpdaterDelegate* delegate);
    SoftwareUpdater& updater() { return updater_; }
    // A user-initiated check, shown in the standard interface's windows.
    void checkForUpdates() { updater_.check(true, true); }

  private:
    SoftwareUpdater updater_;
};

// The world the framework meets: published feeds, its own settings and what
// its standard interface showed.
class SoftwareUpdateService {
  public:
    static SoftwareUpdateService& shared();

    void publishFeed(std::string url, std::vector<UpdateItem> items) { feeds_[std::move(url)] = std::move(items); }
    const std::vector<UpdateItem>* feed(const std::string& url) const;

    // "update 1.5", "no update", "installing 1.5", "relaunch".
    std::vector<std::string> shown;

    // The framework's own settings, kept across launches.
    bool automaticallyChecks = true;
    std::optional<Date> lastCheck;

    // Every updater, so that a change of the framework's settings made
    // elsewhere reaches the live ones.
    void add(SoftwareUpdater* updater) { updaters_.insert(updater); }
    void remove(SoftwareUpdater* updater) { updaters_.erase(updater); }
    // The framework's automatic-check setting changed outside the application.
    void changeAutomaticChecksElsewhere(bool checks);

    void reset();

  private:
    friend class SoftwareUpdater;
    std::map<std::string, std::vector<UpdateItem>> feeds_;
    std::set<SoftwareUpdater*> updaters_;
};

}  // namespace pellucor::platform
