#include "platform/ui/element_tree.h"

namespace pellucor::platform::ui {

namespace {

void attachOne(Element& e, IdentityRecords& records) {
    IdentityRecord& record = records[e.identity];
    ++record.attached;
    record.element = &e;
    e.record = &record;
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

void ElementTree::attach(Element& e) {
    if (e.record) return;
    attachOne(e, records_);
    for (auto& c : e.children)
        attach(*c);
}

void ElementTree::detach(Element& subtree) {
    walk(subtree, [this](Element& e) {
        IdentityRecord* record = e.record;
        if (!record) return;
        e.record = nullptr;
        --record->attached;
        if (record->element == &e) {
            record->element = nullptr;
            if (record->attached) lostDuplicate_ = true;
        }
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
            if (!record->attached) records_.erase(*record);
        }
    }
    leaving_.clear();
}

}  // namespace pellucor::platform::ui
