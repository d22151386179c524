/*
 * Turns one key press into a new text and a new caret. The text is split into code points first,
 * so the caret kept in the field's record is an index into code points, not bytes. The first
 * switch takes the keys that have a command variant. The second is reached only without command,
 * so a shortcut is never typed as text. True means the key was consumed, even if nothing changed.
 */
#include "platform/ui/text_field_editor.h"

#include <algorithm>

#include "platform/ui/identity_records.h"

namespace pellucor::platform::ui {

using namespace detail;

namespace {

std::string joined(const std::vector<std::string>& characters, std::size_t from, std::size_t to) {
    std::string out;
    for (std::size_t i = from; i < to; ++i)
        out += characters[i];
    return out;
}

}  // namespace

bool TextFieldEditor::handle(Element& field, const KeyEvent& event) {
    if (field.kind != NodeKind::textField) return false;
    const auto& d = *field.data<TextFieldData>();
    const auto characters = codePoints(d.text.get());
    const std::size_t count = characters.size();
    // The text may have been set from elsewhere since: the point stays within it.
    const std::size_t at = std::min(field.record && field.record->caret ? *field.record->caret : count, count);
    // Without a record there is nowhere to keep a caret, so the move is dropped, while a text edit
    // still goes through.
    auto place = [&](std::size_t caret) {
        if (!field.record) return;
        field.record->caret = caret;
        markChanged(field);
    };
    // Puts `with` in place of the range from `from` up to but not including `to`: on "abc", 1 to 2
    // with an empty string leaves "ac".
    auto replace = [&](std::size_t from, std::size_t to, const std::string& with, std::size_t caret) {
        d.text.set(joined(characters, 0, from) + with + joined(characters, to, count));
        place(caret);
    };
    const bool command = event.modifiers.has(EventModifiers::command());
    switch (event.key) {
        case Key::leftArrow:
            // The comparison adds 0 or 1, so the unsigned index stops at 0 instead of wrapping.
            place(command ? 0 : at - (at > 0));
            return true;
        case Key::rightArrow:
            place(command ? count : at + (at < count));
            return true;
        case Key::home:
            place(0);
            return true;
        case Key::end:
            place(count);
            return true;
        case Key::deleteKey:
            if (command)
                replace(0, at, "", 0);
            else if (at > 0)
                replace(at - 1, at, "", at - 1);
            return true;
        default:
            break;
    }
    // Other command keys are shortcuts even while a field is edited.
    if (command) return false;
    switch (event.key) {
        case Key::character:
            replace(at, at, event.characters, at + codePoints(event.characters).size());
            return true;
        case Key::space:
            replace(at, at, " ", at + 1);
            return true;
        case Key::forwardDelete:
            if (at < count) replace(at, at + 1, "", at);
            return true;
        case Key::returnKey:
            if (field.env->onSubmit) field.env->onSubmit();
            return true;
        case Key::escape:
            // Escape is passed on when nothing handles it, whereas return is consumed either way.
            if (!field.env->onCancel) return false;
            field.env->onCancel();
            return true;
        default:
            return false;
    }
}

}  // namespace pellucor::platform::ui
