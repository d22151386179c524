#pragma once

// The one object a client holds to show how much of their AI coding tools the
// user has used. Idle until a client sets a demand; while some demand exists
// and the Mac is active it watches the tools' files, reads their limits on
// the reader's queue, runs a token counter per tool only while a demand needs
// those tokens, asks Codex's app-server at most once a minute, and publishes
// one snapshot, replaced only when it changes. Results of work begun before
// a reset are dropped. Main thread only.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/dev/activity/pellucor_activity.h"
#include "kit/usage/engine/ai_usage_folder_watch.h"
#include "kit/usage/limits/ai_usage_reader.h"
#include "kit/usage/model/ai_usage_snapshot.h"
#include "kit/usage/model/ai_usage_token_counter.h"
#include "platform/foundation/published.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/serial_queue.h"

namespace pellucor::kit {

class AIUsageEngine : public std::enable_shared_from_this<AIUsageEngine> {
  public:
    struct Configuration {
        std::vector<AIUsageTool> tools;
        std::string clientName;
        std::string clientTitle;
    };

    struct Demand {
        enum class Tokens { never = 0, whenLimitsUnknown = 1, always = 2 };
        static std::optional<Tokens> tokensFromRawValue(int raw);
        static std::string_view caseName(Tokens tokens);

        Tokens tokens = Tokens::never;
        bool asksCodex = false;

        static Demand nothing() { return {}; }
        friend bool operator==(const Demand&, const Demand&) = default;
    };

    // What the engine reaches outside itself; tests give their own.
    struct Services {
        AIUsageHome home = AIUsageHome::current();
        // Each left empty is the real one.
        std::function<std::shared_ptr<AIUsageTokenCounter>(AIUsageTool, const AIUsageHome&)> makeCounter;
        std::function<std::optional<std::string>(const AIUsageHome&)> codexExecutable;
        std::function<std::optional<AIUsageReport>(const std::string& executable, const std::string& name,
                                                   const std::string& title, const AIUsageHome&)>
            askAppServer;
        PellucorActivity* activity = nullptr;  // the shared one when none
    };

    struct TokenSlot {
        std::shared_ptr<AIUsageTokenCounter> counter;
        bool active = false;
        std::unique_ptr<AIUsageFolderWatch> watch;
        std::optional<AIUsageTokenCounter::Paths> changed = AIUsageTokenCounter::Paths{};
        platform::WorkItem work;
        bool reading = false;
        bool again = false;
        std::optional<AIUsageTokenUse> use;
        // Why `use` is none after a count: no count has completed yet.
        std::optional<AIUsageUnread> unread;
    };

    struct Counts {
        long limits = 0;
        long tokens = 0;
        long codexAsks = 0;
    };

    static constexpr double codexAskInterval = 60;
    // Codex is asked again this long after one of its limits resets.
    static constexpr double codexReAskDelay = 5;

    static std::shared_ptr<AIUsageEngine> make(Configuration configuration);
    static std::shared_ptr<AIUsageEngine> make(Configuration configuration, Services services);
    ~AIUsageEngine();
    AIUsageEngine(const AIUsageEngine&) = delete;
    AIUsageEngine& operator=(const AIUsageEngine&) = delete;

    static std::shared_ptr<AIUsageTokenCounter> makeCounter(AIUsageTool tool, const AIUsageHome& home);

    platform::Published<AIUsageSnapshot> snapshot;
    platform::Published<std::optional<AIUsageSnapshot>> demo;

    const AIUsageSnapshot& shown() const { return demo->has_value() ? **demo : *snapshot; }
    const Configuration& configuration() const { return configuration_; }
    Demand demand() const;
    bool isRunning() const;
    // The snapshot is whole: the limits were read, every installed tool with
    // a counter was counted, and Codex, when installed, was looked at.
    bool hasLookedEverywhere() const;
    // And no answer of Codex's app-server is still awaited (an ask ends
    // with the answer or the exchange's own time-out).
    bool hasAllFigures() const { return hasLookedEverywhere() && !askingCodex_; }

    void setDemand(std::optional<Demand> demand, const std::string& key);
    void removeAllDemands();
    void refresh();
    void reloadLimits();
    void reset();
    std::vector<std::string> debugLines() const;

    const std::map<AIUsageTool, TokenSlot>& slots() const { return slots_; }
    const Counts& counts() const { return counts_; }

  private:
    AIUsageEngine(Configuration configuration, Services services);
    void registerActivity();
    bool isAwake() const;
    bool configured(AIUsageTool tool) const;
    void publish(const AIUsageSnapshot& next);

    void update();
    void startWatching();
    void stopWatching();
    void startCodexWatch();
    void updateBridgeWatches(const std::optional<AIUsageStatusLineState>& state);
    void limitsFileChanged();
    void codexFolderChanged(const std::vector<std::string>& paths, bool mustRescan);

    void scheduleLimits(double delay);
    void readLimitsNow();
    void applyLimits(const AIUsageReader::Limits& limits, long generation);

    bool wantsTokens(AIUsageTool tool, platform::Date now) const;
    void syncTokenSlots();
    void tokenFolderChanged(AIUsageTool tool, const std::vector<std::string>& paths, bool mustRescan);
    void scheduleCount(AIUsageTool tool, double delay);
    void countTokens(AIUsageTool tool);
    void applyCount(AIUsageTool tool, const AIUsageTokenUse& use, std::optional<AIUsageUnread> unread, long generation);
    // The slot's figures, or why there are none, into the tool's report.
    static void showTokens(const TokenSlot& slot, AIUsageReport& report);

    void askCodex();
    void applyCodexAnswer(const std::optional<AIUsageReport>& report, long generation);
    static AIUsageReport mergeCodex(const std::optional<AIUsageReport>& existing, const AIUsageReport& incoming);
    void scheduleCodexReset();
    void codexResetDue();

    std::weak_ptr<AIUsageEngine> weak() { return weak_from_this(); }

    Configuration configuration_;
    Services services_;
    PellucorActivity& activity_;
    platform::RunLoop& loop_;
    std::map<std::string, Demand> demands_;
    std::shared_ptr<AIUsageReader> reader_;
    std::map<AIUsageTool, TokenSlot> slots_;
    platform::Timer tokensCheck_;
    platform::Timer codexReset_;
    long generation_ = 0;
    bool watching_ = false;
    std::unique_ptr<AIUsageFileWatch> configWatch_;
    std::unique_ptr<AIUsageFileWatch> settingsWatch_;
    // ".claude" itself: Claude is installed once it is made.
    std::unique_ptr<AIUsageFileWatch> claudeFolderWatch_;
    std::unique_ptr<AIUsageFileWatch> bridgeWatch_;
    std::unique_ptr<AIUsageFileWatch> seenWatch_;
    std::optional<AIUsageStatusLineState> bridgeState_;
    std::unique_ptr<AIUsageFolderWatch> codexWatch_;
    platform::WorkItem limitsWork_;
    std::optional<std::string> codexHint_;
    bool readingLimits_ = false;
    bool limitsAgain_ = false;
    std::optional<platform::Date> codexAsked_;
    bool askingCodex_ = false;
    Counts counts_;
    std::unique_ptr<platform::SerialQueue> codexQueue_;
};

}  // namespace pellucor::kit
