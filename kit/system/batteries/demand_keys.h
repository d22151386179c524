#pragma once

// The keys of the views that want a monitor, as a set: a monitor runs while
// any is there.

#include <set>
#include <string>

namespace pellucor::kit {

class DemandKeys {
  public:
    // Adds or removes the key (removing an absent one changes nothing);
    // whether any key is left.
    bool set(const std::string& key, bool wanted) {
        if (wanted)
            keys_.insert(key);
        else
            keys_.erase(key);
        return !keys_.empty();
    }
    const std::set<std::string>& keys() const { return keys_; }

  private:
    std::set<std::string> keys_;
};

}  // namespace pellucor::kit
