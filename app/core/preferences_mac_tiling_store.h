#pragma once

// macOS's tiling settings as the system keeps them: one preferences domain
// of the current user, re-read before every read so that a change made by
// the user or by another process is seen.

#include <memory>
#include <optional>
#include <string>

#include "layout/mac_tiling_handover.h"
#include "platform/foundation/preferences_storage.h"

namespace pellucor {

// A store whose writes become visible to other processes only once
// synchronised.
class SynchronizedMacTilingStore : public MacTilingStore {
  public:
    virtual void synchronize() = 0;
};

class PreferencesMacTilingStore : public SynchronizedMacTilingStore {
  public:
    explicit PreferencesMacTilingStore(std::string domain, std::shared_ptr<platform::PreferencesStorage> storage =
                                                               platform::PreferencesStorage::shared());

    const std::string& domain() const { return domain_; }

    // A number gives its truth (non-zero is true); anything else is unset.
    std::optional<bool> value(MacTilingKey key) override;
    // Does not synchronise.
    void setValue(MacTilingKey key, std::optional<bool> value) override;
    void synchronize() override;

  private:
    std::string domain_;
    std::shared_ptr<platform::PreferencesStorage> storage_;
};

}  // namespace pellucor
