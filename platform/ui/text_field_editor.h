#pragma once

// Editing of the focused text field: typed characters and spaces are added,
// delete takes away the last character (a whole code point), return submits
// and escape cancels when the field's place handles them.

#include "platform/ui/element.h"

namespace pellucor::platform::ui {

class TextFieldEditor {
  public:
    // Whether the field took the key; keys it does not take go on to key
    // handlers and shortcuts.
    static bool handle(const Element& field, const KeyEvent& event);
};

}  // namespace pellucor::platform::ui
