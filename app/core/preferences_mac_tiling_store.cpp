/*
 * Reads and writes on/off tiling settings in one preferences domain, keeping "unset" apart from
 * "false". Reads synchronise first; after writes the caller must call synchronize().
 */
#include "app/core/preferences_mac_tiling_store.h"

namespace pellucor {

PreferencesMacTilingStore::PreferencesMacTilingStore(std::string domain,
                                                     std::shared_ptr<platform::PreferencesStorage> storage)
    : domain_(std::move(domain)), storage_(std::move(storage)) {}

std::optional<bool> PreferencesMacTilingStore::value(MacTilingKey key) {
    storage_->appSynchronize(domain_);
    auto stored = storage_->copyAppValue(key.rawValue(), domain_);
    if (!stored) return std::nullopt;
    // The stored type decides: true stays true, integer 2 gives true, real 0.0 gives false, and a
    // string gives no value.
    if (auto b = stored->asBool()) return *b;
    if (auto i = stored->asInteger()) return *i != 0;
    if (auto r = stored->asReal()) return *r != 0;
    return std::nullopt;
}

void PreferencesMacTilingStore::setValue(MacTilingKey key, std::optional<bool> value) {
    // Stays empty when no value is given, so unsetting is not written as false.
    std::optional<platform::PropertyValue> stored;
    if (value) stored = platform::PropertyValue(*value);
    storage_->setAppValue(key.rawValue(), std::move(stored), domain_);
}

void PreferencesMacTilingStore::synchronize() { storage_->appSynchronize(domain_); }

}  // namespace pellucor
