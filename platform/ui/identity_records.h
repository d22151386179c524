#pragma once

// What a host remembers about one identity between evaluations, in one
// record: the view's storage, what its modifiers last saw, its animation
// tracks, its scroll position and a focused field's insertion point. A record lives exactly as long as its
// identity is in the tree, so a view that leaves takes all of it along.
// Records sit in a node-based map: their addresses stay put, so the tree's
// elements point at theirs (`Element::record`) and phases walking the tree
// never hash an identity.

#include <any>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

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
    // A focused text field's insertion point, in code points from the
    // start; none while the field has no focus.
    std::optional<std::size_t> caret;
    PropertyTracks tracks;
    std::string lastText;      // a text's content, for its content transition
    std::string outgoingText;  // the content a running content transition leaves

    // Kept by the tree's index (`ElementTree`): the identity (the map's key),
    // how many elements of the tree carry it and the one a lookup answers.
    const std::string* identity = nullptr;
    std::size_t attached = 0;
    Element* element = nullptr;
    bool leaving = false;  // queued to go once the tree settles
    // Kept by the reconciler: the last pass that met the identity in the old
    // subtree and in the new one.
    std::uint64_t inOld = 0, inNew = 0;
};

class IdentityRecords {
  public:
    IdentityRecord& operator[](const std::string& identity) {
        auto [it, made] = records_.try_emplace(identity);
        if (made) it->second.identity = &it->first;
        return it->second;
    }
    IdentityRecord* find(const std::string& identity) {
        auto it = records_.find(identity);
        return it == records_.end() ? nullptr : &it->second;
    }
    void erase(IdentityRecord& record) {
        animating_.erase(&record);
        if (auto it = records_.find(*record.identity); it != records_.end()) records_.erase(it);
    }
    // Forgets every identity no element of the tree carries.
    void eraseUnattached() {
        for (auto it = records_.begin(); it != records_.end();) {
            it->second.leaving = false;
            if (it->second.attached) {
                ++it;
            } else {
                animating_.erase(&it->second);
                it = records_.erase(it);
            }
        }
    }
    std::size_t size() const { return records_.size(); }
    auto begin() { return records_.begin(); }
    auto end() { return records_.end(); }

    // The records with a run under way (or one that ended after the last
    // presentation): what presenting must visit besides what changed.
    std::unordered_set<IdentityRecord*>& animating() { return animating_; }

  private:
    IdentityMap<IdentityRecord> records_;
    std::unordered_set<IdentityRecord*> animating_;
};

}  // namespace pellucor::platform::ui
