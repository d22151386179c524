#pragma once

// Whether a view node or an environment describes the same thing as another,
// so that the element made from one can stand for the other: a whole
// evaluation keeps the old tree's elements where nothing they were made from
// changed. The answers err on "different": data without a cheap equality (a
// shape's path, a binding, an environment value of an unknown type) counts as
// changed. Closures that only act (a button's action, a hover handler) are not
// compared: the kept element takes the new node, and with it the new closures.

#include "platform/ui/environment.h"
#include "platform/ui/view.h"

namespace pellucor::platform::ui {

// Same kind and same data; children are not looked at.
bool sameDescription(const detail::Node& a, const detail::Node& b);

// Same values for everything a view can read or be drawn with.
bool sameEnvironment(const EnvironmentValues& a, const EnvironmentValues& b);

// `to = from`, except that custom values the same as `from`'s stay as they
// are: what they hold is not copied again.
void assignEnvironment(EnvironmentValues& to, const EnvironmentValues& from);

}  // namespace pellucor::platform::ui
