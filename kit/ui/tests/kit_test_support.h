#pragma once

// Walks over a host's laid-out tree for the kit's tests: elements by kind,
// by component type or by a predicate, in drawing order.

#include <functional>
#include <typeinfo>
#include <vector>

#include "platform/ui/element.h"
#include "platform/ui/view_host.h"

namespace pellucor::testing {

using platform::ui::Element;
namespace detail = platform::ui::detail;

inline void collect(const Element& e, const std::function<bool(const Element&)>& pred,
                    std::vector<const Element*>& out) {
    if (pred(e)) out.push_back(&e);
    for (const Element* c : e.drawOrder())
        collect(*c, pred, out);
}

inline std::vector<const Element*> all(const Element& root, const std::function<bool(const Element&)>& pred) {
    std::vector<const Element*> out;
    collect(root, pred, out);
    return out;
}

inline const Element* first(const Element& root, const std::function<bool(const Element&)>& pred) {
    auto found = all(root, pred);
    return found.empty() ? nullptr : found.front();
}

template <typename T>
bool isComponent(const Element& e) {
    auto data = e.data<detail::ComponentData>();
    return e.kind == detail::NodeKind::component && data && data->type && *data->type == typeid(T);
}

template <typename T>
const Element* component(const Element& root) {
    return first(root, [](const Element& e) { return isComponent<T>(e); });
}

template <typename T>
const T* componentValue(const Element& root) {
    auto e = component<T>(root);
    return e ? static_cast<const T*>(e->componentValue.get()) : nullptr;
}

inline std::vector<const Element*> shapes(const Element& root) {
    return all(root, [](const Element& e) { return e.kind == detail::NodeKind::shape; });
}

template <typename E>
std::vector<const E*> effects(const Element& root) {
    std::vector<const E*> out;
    for (const Element* e : all(root, [](const Element& x) { return x.effectAs<E>() != nullptr; }))
        out.push_back(e->effectAs<E>());
    return out;
}

// The shapes painted with exactly `color`.
inline std::vector<const Element*> paintedWith(const Element& root, const platform::ui::Color& color) {
    return all(root, [&](const Element& e) {
        auto s = e.data<detail::ShapeData>();
        return s && s->style && s->style->color() && *s->style->color() == color;
    });
}

inline const detail::ShapeData& shapeData(const Element* e) { return *e->data<detail::ShapeData>(); }

// The colour a shape element is drawn with, in its own appearance.
inline platform::ui::RGBA shapeColor(const Element* e) { return e->shapeStyle()->resolve(e->env->appearance); }

}  // namespace pellucor::testing
