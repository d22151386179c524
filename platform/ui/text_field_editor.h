#pragma once

// Editing of the focused text field at its insertion point: typed
// characters and spaces go in there, delete takes away the character before
// it (a whole code point) and forward delete the one after it; the arrows
// move it, with command to the start or the end; command-delete deletes to
// the start. Return submits and escape cancels when the field's place
// handles them.

#include "platform/ui/element.h"

namespace pellucor::platform::ui {

class TextFieldEditor {
  public:
    // Whether the field took the key; keys it does not take go on to key
    // handlers and shortcuts.
    static bool handle(Element& field, const KeyEvent& event);
};

}  // namespace pellucor::platform::ui
