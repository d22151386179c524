#pragma once

// The frosted backdrops are view values of their own inside `component`
// elements: which one an element is, for the renderer and the damage tracker.

#include <typeinfo>

#include "platform/ui/element.h"
#include "platform/ui/glass_effect.h"
#include "platform/ui/material.h"
#include "platform/ui/variable_blur.h"
#include "platform/ui/visual_effect.h"

namespace pellucor::platform::render {

template <typename T>
const T* backdropValue(const ui::Element& e) {
    if (e.kind != ui::detail::NodeKind::component) return nullptr;
    auto data = e.data<ui::detail::ComponentData>();
    if (!data || !data->type || *data->type != typeid(T)) return nullptr;
    return static_cast<const T*>(data->value.get());
}

inline bool isBackdrop(const ui::Element& e) {
    if (e.kind != ui::detail::NodeKind::component) return false;
    return backdropValue<ui::VisualEffect>(e) || backdropValue<ui::GlassEffect>(e) || backdropValue<ui::Material>(e) ||
           backdropValue<ui::VariableBlur>(e);
}

}  // namespace pellucor::platform::render
