#pragma once

// What a host remembers about one identity between evaluations, in one
// record: the view's storage, what its modifiers last saw, its animation
// tracks and its scroll position. A record lives exactly as long as its
// identity is in the tree, so a view that leaves takes all of it along.

#include <any>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/geometry/geometry.h"
#include "platform/ui/identity_hash.h"
#include "platform/ui/property_tracks.h"
#include "platform/ui/state.h"

namespace pellucor::platform::ui {

struct Element;

struct IdentityRecord {
    std::shared_ptr<detail::ComponentStorage> storage;
    std::optional<std::any> animationValue;  // of an `animation(_, value:)`, to see it change
    std::optional<std::any> changeValue;     // of an `onChange`
    std::optional<Size> reportedSize;        // last size told to an `onGeometryChange`
    Point scrollOffset;
    PropertyTracks tracks;
    std::string lastText;      // a text's content, for its content transition
    std::string outgoingText;  // the content a running content transition leaves
};

class IdentityRecords {
  public:
    IdentityRecord& operator[](const std::string& identity) { return records_[identity]; }
    IdentityRecord* find(const std::string& identity) {
        auto it = records_.find(identity);
        return it == records_.end() ? nullptr : &it->second;
    }
    // Forgets every identity no longer in the tree.
    void retainOnly(const IdentityMap<Element*>& present) {
        for (auto it = records_.begin(); it != records_.end();)
            it = present.count(it->first) ? std::next(it) : records_.erase(it);
    }
    std::size_t size() const { return records_.size(); }
    auto begin() { return records_.begin(); }
    auto end() { return records_.end(); }

  private:
    IdentityMap<IdentityRecord> records_;
};

}  // namespace pellucor::platform::ui
