/*
 * Keeps day summaries and the access state behind one mutex, each stamped with the time the caller
 * passes in. Lookups compare that stamp with the caller's present and return copies, so nothing
 * refers to the cache once the lock is released.
 */
#include "kit/system/screentime/screen_time_cache.h"

namespace pellucor::kit {

namespace {

// The lifetime itself is already too old: with 30 s, an age of 29.9 is fresh and 30 is not.
bool isFresh(platform::Date stamp, platform::Date now, double lifetime) {
    return now - stamp < lifetime && stamp <= now;
}

}  // namespace

std::optional<MacScreenTimeDay> ScreenTimeCache::cachedSummary(platform::Date day, platform::Date now) const {
    std::lock_guard guard(lock_);
    const auto found = summaries_.find(day);
    if (found == summaries_.end() || !isFresh(found->second.readAt, now, summaryLifetime)) return std::nullopt;
    return found->second.summary;
}

void ScreenTimeCache::storeSummary(const MacScreenTimeDay& summary, platform::Date now) {
    std::lock_guard guard(lock_);
    // Lookups never erase, so old days leave the map here or in invalidate().
    std::erase_if(summaries_, [&](const auto& entry) { return now - entry.second.readAt >= summaryLifetime; });
    summaries_.insert_or_assign(summary.day, StoredSummary{summary, now});
}

std::optional<MacScreenTimeAccess> ScreenTimeCache::cachedAccess(platform::Date now) const {
    std::lock_guard guard(lock_);
    if (!access_ || !isFresh(access_->checkedAt, now, accessLifetime)) return std::nullopt;
    return access_->value;
}

void ScreenTimeCache::storeAccess(MacScreenTimeAccess value, platform::Date now) {
    std::lock_guard guard(lock_);
    access_ = StoredAccess{value, now};
}

void ScreenTimeCache::invalidate() {
    std::lock_guard guard(lock_);
    summaries_.clear();
    access_.reset();
}

}  // namespace pellucor::kit
