/*
 * Links elements to identity records as subtrees enter and leave the tree. A record counts the
 * elements carrying it and points at one of them for lookups. Attaching raises the count,
 * detaching lowers it, and `settle` erases queued records still at zero, or rebuilds the whole
 * index.
 */
#include "platform/ui/element_tree.h"

#include <cstddef>
#include <string>

namespace pellucor::platform::ui {

namespace {

void attachTo(Element& e, IdentityRecord& record) {
    ++record.attached;
    // With duplicate identities the element attached last is the one lookups find.
    record.element = &e;
    e.record = &record;
}

void attachOne(Element& e, IdentityRecords& records) { attachTo(e, records[e.identity]); }

// The child of `like` at `at`, or the one after it (a leaving element in
// between), when it carries `identity` and a record.
const Element* counterpart(const Element& like, std::size_t& at, const std::string& identity) {
    // `at` moves only on a match. With old children A, X, B and new ones A, B, the first match
    // sets it to 1, and B is then found at 2.
    for (std::size_t i = at; i < like.children.size() && i < at + 2; ++i) {
        const Element& c = *like.children[i];
        if (c.record && c.identity == identity) {
            at = i + 1;
            return &c;
        }
    }
    return nullptr;
}

}  // namespace

void ElementTree::attachAll(Element& e) {
    attachOne(e, records_);
    for (auto& c : e.children)
        attachAll(*c);
}

void ElementTree::reindex() {
    for (auto& [identity, record] : records_) {
        record.attached = 0;
        record.element = nullptr;
    }
    leaving_.clear();
    lostDuplicate_ = false;
    if (root) attachAll(*root);
    records_.eraseUnattached();
}

void ElementTree::attach(Element& e, const Element* like) {
    if (e.record) return;
    if (like && like->record && like->identity == e.identity) {
        attachTo(e, *like->record);
    } else {
        attachOne(e, records_);
        // Below a mismatch the places no longer correspond, so the whole subtree is looked up by
        // identity.
        like = nullptr;
    }
    std::size_t at = 0;
    for (auto& c : e.children)
        attach(*c, like ? counterpart(*like, at, c->identity) : nullptr);
}

void ElementTree::detach(Element& subtree) {
    walk(subtree, [this](Element& e) {
        IdentityRecord* record = e.record;
        if (!record) return;
        e.record = nullptr;
        --record->attached;
        if (record->element == &e) {
            record->element = nullptr;
            // The record no longer knows which other element carries it, and only a walk of the
            // tree can tell.
            if (record->attached) lostDuplicate_ = true;
        }
        // The flag keeps a record that is detached, attached and detached again from being queued
        // twice.
        if (!record->attached && !record->leaving) {
            record->leaving = true;
            leaving_.push_back(record);
        }
    });
}

void ElementTree::settle(bool everyRecord) {
    if (lostDuplicate_) {
        reindex();
        return;
    }
    if (everyRecord) {
        records_.eraseUnattached();
    } else {
        for (IdentityRecord* record : leaving_) {
            record->leaving = false;
            // The count is read again because the identity may have been attached since it was
            // queued.
            if (!record->attached) records_.erase(*record);
        }
    }
    leaving_.clear();
}

}  // namespace pellucor::platform::ui
