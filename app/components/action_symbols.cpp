/*
 * Maps window actions and shortcut targets to system symbol names. Actions are looked up in a
 * fixed table, and a target that holds an action is passed on to that same lookup, so both give
 * the same symbol.
 */
#include "app/components/action_symbols.h"

#include <array>
#include <utility>

namespace pellucor {

namespace {

using A = WindowAction;

// Only the actions that size, centre, restore or move a window.
constexpr std::array<std::pair<WindowActionCase, const char*>, 10> kSymbols{{
    {A::larger, "arrow.up.left.and.arrow.down.right"},
    {A::smaller, "arrow.down.right.and.arrow.up.left"},
    {A::center, "plus"},
    {A::restore, "arrow.uturn.backward"},
    {A::moveLeft, "arrow.left"},
    {A::moveRight, "arrow.right"},
    {A::moveUp, "arrow.up"},
    {A::moveDown, "arrow.down"},
    {A::nextDisplay, "arrow.right.to.line"},
    {A::previousDisplay, "arrow.left.to.line"},
}};

}  // namespace

std::optional<std::string> pictogramSymbol(WindowAction action) {
    // A linear search is enough for so short a table; the first match wins, so a second entry for
    // the same action would have no effect.
    for (const auto& [which, symbol] : kSymbols)
        if (action == WindowAction(which)) return std::string(symbol);
    // An action such as leftHalf has no entry, and PlacePictogram then leaves out the glyph layer.
    return std::nullopt;
}

std::optional<std::string> pictogramSymbol(const ShortcutTarget& target) {
    switch (target.kind()) {
        case ShortcutTarget::Kind::action:
            return pictogramSymbol(*target.action());
        case ShortcutTarget::Kind::todo:
            return *target.todoCommand() == TodoCommand::toggleTodo ? "checklist" : "arrow.left.and.right";
        case ShortcutTarget::Kind::layout:
            return "rectangle.3.group";
        case ShortcutTarget::Kind::sizePicker:
            return "square.grid.3x2";
    }
    // Reached only by a kind outside the four cases above.
    return std::nullopt;
}

}  // namespace pellucor
