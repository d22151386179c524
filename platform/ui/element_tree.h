#pragma once

// The host's evaluated tree and its index by identity, with the walks every
// phase makes over it.

#include <memory>
#include <string>
#include <unordered_map>

#include "platform/ui/element.h"
#include "platform/ui/identity_hash.h"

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

// Whether `e` is the element of identity `ancestor` or lies inside it.
inline bool isInside(const Element* e, const std::string& ancestor) {
    for (; e; e = e->parent) {
        if (e->identity == ancestor) return true;
    }
    return false;
}

struct ElementTree {
    std::unique_ptr<Element> root;
    IdentityMap<Element*> index;

    Element* find(const std::string& identity) const {
        auto it = index.find(identity);
        return it == index.end() ? nullptr : it->second;
    }
    void reindex() {
        index.clear();
        if (root) walk(*root, [this](Element& e) { index[e.identity] = &e; });
    }
};

}  // namespace pellucor::platform::ui
