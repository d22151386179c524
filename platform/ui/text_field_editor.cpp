#include "platform/ui/text_field_editor.h"

namespace pellucor::platform::ui {

using namespace detail;

namespace {

std::string withoutLastCharacter(const std::string& text) {
    auto characters = codePoints(text);
    if (!characters.empty()) characters.pop_back();
    std::string out;
    for (auto& c : characters)
        out += c;
    return out;
}

}  // namespace

bool TextFieldEditor::handle(const Element& field, const KeyEvent& event) {
    if (field.kind != NodeKind::textField) return false;
    const auto& d = *field.data<TextFieldData>();
    // Command-Delete deletes to the start of the line (the cursor is at the
    // end); other command keys are shortcuts even while a field is edited.
    if (event.modifiers.has(EventModifiers::command())) {
        if (event.key != Key::deleteKey) return false;
        d.text.set("");
        return true;
    }
    switch (event.key) {
        case Key::character:
            d.text.set(d.text.get() + event.characters);
            return true;
        case Key::space:
            d.text.set(d.text.get() + " ");
            return true;
        case Key::deleteKey:
            d.text.set(withoutLastCharacter(d.text.get()));
            return true;
        case Key::returnKey:
            if (field.env->onSubmit) field.env->onSubmit();
            return true;
        case Key::escape:
            if (!field.env->onCancel) return false;
            field.env->onCancel();
            return true;
        default:
            return false;
    }
}

}  // namespace pellucor::platform::ui
