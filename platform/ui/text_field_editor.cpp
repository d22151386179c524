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
    // Command keys are shortcuts even while a field is being edited.
    if (field.kind != NodeKind::textField || event.modifiers.has(EventModifiers::command())) return false;
    const auto& d = *field.data<TextFieldData>();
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
