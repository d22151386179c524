#pragma once

// Walks over a host's laid-out tree for the kit's tests: elements by kind,
// by component type or by a predicate, in drawing order; and the texts drawn
// cut short although the whole would fit.

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/ui/element.h"
#include "platform/ui/layout_engine.h"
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

// A text laid out narrower than its ideal width and drawn cut (with an
// ellipsis, or shrunk) although the rows around it leave room for the
// whole: a finding by content would match it all the same.
struct CutText {
    std::string text;
    double width = 0;  // as laid out
    double ideal = 0;  // on one line, as measured

    friend bool operator==(const CutText&, const CutText&) = default;
    friend std::ostream& operator<<(std::ostream& out, const CutText& cut) {
        return out << "\"" << cut.text << "\" " << cut.width << " of " << cut.ideal;
    }
};

// Leaving views are drawn as they were; they are not laid out again.
inline bool isLeaving(const Element& e) {
    for (const Element* at = &e; at; at = at->parent)
        if (at->removing) return true;
    return false;
}

// What the spacers of the rows around `e` take beyond their least lengths:
// room those rows could have given to `e`.
inline double spareRoom(const Element& e) {
    double spare = 0;
    for (const Element* row = e.parent; row; row = row->parent) {
        if (row->kind != detail::NodeKind::hstack) continue;
        for (const auto& child : row->children) {
            const auto* spacer = child->data<detail::SpacerData>();
            if (child->kind != detail::NodeKind::spacer || !spacer || child->removing || child->outOfFlow) continue;
            const double least = spacer->minLength.value_or(platform::ui::LayoutEngine::defaultSpacing);
            spare += std::max(0.0, child->frame.width() - least);
        }
    }
    return spare;
}

inline std::vector<CutText> cutTexts(platform::ui::ViewHost& host) {
    std::vector<CutText> out;
    for (const Element* e : all(*host.root(), [](const Element& x) {
             return x.kind == detail::NodeKind::text && x.text() && !isLeaving(x);
         })) {
        const auto style = platform::ui::LayoutEngine::textStyle(*e->env);
        const double ideal = host.textMeasurer().measure(*e->text(), style, std::nullopt).size.width;
        const bool cut = e->textLayout.truncated || e->textLayout.scale < 1;
        const double lacking = ideal - e->frame.width();
        if (cut && lacking > 0.01 && lacking <= spareRoom(*e) + 0.01)
            out.push_back({*e->text(), e->frame.width(), ideal});
    }
    return out;
}

}  // namespace pellucor::testing
