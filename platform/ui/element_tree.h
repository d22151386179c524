#pragma once

// The host's evaluated tree and its index by identity, with the walks every
// phase makes over it. The index is the identity records themselves: each
// element of the tree points at its record and each record at the element a
// lookup answers. Subtrees enter and leave it one at a time, so an update
// that evaluated a few small subtrees touches only those.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/element.h"
#include "platform/ui/identity_records.h"

namespace pellucor::platform::ui {

template <typename F>
void walk(Element& e, F&& f) {
    f(e);
    for (auto& c : e.children)
        walk(*c, f);
}
template <typename F>
void walk(const Element& e, F&& f) {
    f(e);
    for (auto& c : e.children)
        walk(static_cast<const Element&>(*c), f);
}

// Visits, in tree order, the elements whose own stamp is newer than `since`,
// entering only the subtrees that changed after it.
template <typename F>
void walkChangedSince(Element& e, std::uint64_t since, F&& f) {
    if (e.subtreeChangedAt <= since) return;
    if (e.changedAt > since) f(e);
    for (auto& c : e.children)
        walkChangedSince(*c, since, f);
}

// Whether `e` is the element of identity `ancestor` or lies inside it.
inline bool isInside(const Element* e, const std::string& ancestor) {
    for (; e; e = e->parent) {
        if (e->identity == ancestor) return true;
    }
    return false;
}

class ElementTree {
  public:
    explicit ElementTree(IdentityRecords& records) : records_(records) {}
    ElementTree(const ElementTree&) = delete;
    ElementTree& operator=(const ElementTree&) = delete;

    std::unique_ptr<Element> root;

    Element* find(const std::string& identity) const {
        IdentityRecord* record = records_.find(identity);
        return record ? record->element : nullptr;
    }
    // Indexes the whole tree afresh; the records of identities no longer in
    // it go.
    void reindex();
    // The elements of `subtree` not yet in the index enter it (a subtree
    // moved in whole, already indexed, is left as it is). `like`, the
    // indexed subtree it was evaluated in place of, lends the records of
    // its elements where the same identity stands at the same place, so
    // most of a tree evaluated again is indexed without hashing.
    void attach(Element& subtree, const Element* like = nullptr);
    // The elements of `subtree` leave the index; records no element carries
    // any more go at `settle()`, so an identity that comes back in the same
    // update keeps its state. `everyRecord` looks at all records, for those
    // made for identities that never entered the tree.
    void detach(Element& subtree);
    void settle(bool everyRecord = false);

  private:
    void attachAll(Element& e);

    IdentityRecords& records_;
    std::vector<IdentityRecord*> leaving_;
    // An element left while another of the same identity stays: the index
    // is made again at `settle()` to name the one that stays.
    bool lostDuplicate_ = false;
};

}  // namespace pellucor::platform::ui
