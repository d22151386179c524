#pragma once

// The application's side of the software-update framework: when it runs at
// all, the answers to its questions (channel, feed address, best item,
// gentle reminders) and a published mirror of its state for the settings
// and the menu-bar panel. Main thread only; the framework's notices reach the
// published state through the main queue.

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/desktop/main_bundle.h"
#include "platform/desktop/software_updater.h"
#include "platform/foundation/date.h"
#include "platform/foundation/published.h"
#include "platform/foundation/user_defaults.h"

namespace pellucor {

// Which feed addresses may replace the bundle's.
struct FeedOverrideRules {
    // The maker's own web domain; its subdomains count too.
    std::string makerDomain;
    // Loopback feeds are for test builds only.
    bool allowsLoopback = false;

    static FeedOverrideRules ofThisBuild();
};

// A URL's scheme and host, read strictly: user information, an empty or
// malformed host, a trailing dot, a bad port or unbracketed IPv6 are refused.
struct FeedAddress {
    std::string scheme;
    std::string host;  // lower case; IPv6 without its brackets

    static std::optional<FeedAddress> parse(std::string_view url);
};

class MosaqUpdater : public platform::SoftwareUpdaterDelegate, public std::enable_shared_from_this<MosaqUpdater> {
  public:
    static constexpr const char* feedURLKey = "updates.feedURL";

    static MosaqUpdater& shared();
    explicit MosaqUpdater(platform::UserDefaults& defaults = platform::UserDefaults::standard(),
                          FeedOverrideRules rules = FeedOverrideRules::ofThisBuild());

    static bool isConfigured(const platform::MainBundle& bundle = platform::MainBundle::current());

    void start();
    void checkNow();
    std::string statusText() const;

    platform::Published<bool> canCheck{false};
    platform::Published<std::optional<platform::Date>> lastChecked;
    platform::Published<std::optional<std::string>> pendingVersion;
    const platform::Published<bool>& checksAutomatically() const { return checksAutomatically_; }
    // The settings toggle.
    void setChecksAutomatically(bool checks);
    void pushChecksAutomatically();

    bool hasController() const { return controller_ != nullptr; }
    platform::StandardUpdaterController* controller() const { return controller_.get(); }

    std::optional<std::string> feedOverride() const;
    static std::optional<std::string> feedOverride(const std::optional<std::string>& stored,
                                                   const FeedOverrideRules& rules);
    // None: the framework's own choice stands; the empty item: no update.
    static std::optional<platform::UpdateItem> bestItem(const std::vector<platform::UpdateItem>& feed,
                                                        const platform::MainBundle& bundle);
    void noteGentleUpdate(const std::string& version);
    void clearPending();

    // The framework's questions and notices.
    std::set<std::string> allowedChannels() override;
    std::optional<std::string> feedURLString() override { return feedOverride(); }
    bool mayPerformUpdateCheck() override { return true; }
    std::optional<platform::UpdateItem> bestValidUpdate(const std::vector<platform::UpdateItem>& feed) override;
    void willRelaunchApplication() override;
    bool supportsGentleScheduledUpdateReminders() override { return true; }
    bool standardInterfaceShouldShowScheduledUpdate(const platform::UpdateItem& item, bool immediateFocus) override;
    void standardInterfaceWillShowUpdate(bool willShow, const platform::UpdateItem& item) override;
    void standardInterfaceDidReceiveUserAttention(const platform::UpdateItem& item) override;
    void standardInterfaceWillFinishUpdateSession() override;

  private:
    void observe();
    // Runs `work` on the main queue while this updater lives.
    void onMain(std::function<void(MosaqUpdater&)> work);

    platform::UserDefaults* defaults_;
    FeedOverrideRules rules_;
    platform::Published<bool> checksAutomatically_{false};
    std::unique_ptr<platform::StandardUpdaterController> controller_;
    std::vector<platform::Subscription> observations_;
};

// "yesterday", "3 hours ago", "in 2 days": `date` relative to `now`, named
// where a name exists.
std::string relativeDateText(platform::Date date, platform::Date now);

}  // namespace pellucor
