#pragma once

// What screen time remembers for the process: the summaries of recently
// read days for 30 seconds and the last access state for 5. Age is the only
// rule; a stamp later than now (the clock set back) is stale at once. Every
// operation takes the lock for the map or entry alone, never across a read
// of the database.

#include <map>
#include <mutex>
#include <optional>

#include "kit/system/screentime/knowledge_database.h"
#include "kit/system/screentime/screen_time_days.h"

namespace pellucor::kit {

class ScreenTimeCache {
  public:
    static constexpr double defaultSummaryLifetime = MacScreenTime::summaryLifetime;
    static constexpr double defaultAccessLifetime = 5;

    explicit ScreenTimeCache(double summaryLifetime = defaultSummaryLifetime,
                             double accessLifetime = defaultAccessLifetime)
        : summaryLifetime(summaryLifetime), accessLifetime(accessLifetime) {}

    const double summaryLifetime;
    const double accessLifetime;

    // The summary of exactly that day's start, while fresh.
    std::optional<MacScreenTimeDay> cachedSummary(platform::Date day, platform::Date now) const;
    // Drops the entries no longer young, then keeps this one under its day.
    void storeSummary(const MacScreenTimeDay& summary, platform::Date now);
    std::optional<MacScreenTimeAccess> cachedAccess(platform::Date now) const;
    void storeAccess(MacScreenTimeAccess value, platform::Date now);
    void invalidate();

  private:
    struct StoredSummary {
        MacScreenTimeDay summary;
        platform::Date readAt;
    };
    struct StoredAccess {
        MacScreenTimeAccess value;
        platform::Date checkedAt;
    };

    mutable std::mutex lock_;
    std::map<platform::Date, StoredSummary> summaries_;
    std::optional<StoredAccess> access_;
};

}  // namespace pellucor::kit
