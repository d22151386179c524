/*
 * Draws one shortcut as a tile and supplies the words spoken for it. Window actions take their
 * place and title from the action itself; the other targets are looked up in a small table here.
 * The body and the accessibility text both go through title(), so the name seen and the name
 * spoken stay the same.
 */
#include "app/lifecycle/welcome/shortcut_tile.h"

#include "app/components/action_pictogram.h"
#include "app/components/action_symbols.h"
#include "app/components/setting_module.h"
#include "app/lifecycle/welcome/mosaq_welcome_palette.h"

namespace pellucor {

using namespace platform::ui;
using Palette = MosaqWelcomePalette;

namespace {

// The place and title of the targets that are not window actions.
struct OtherTargetLook {
    ShortcutTarget::Kind kind;
    std::optional<TodoCommand> todo;
    Rect place;
    const char* title;
};

// The lookup falls back to the entry at index 3, so the size picker must stay last, or the index
// must change with it.
const OtherTargetLook otherLooks[] = {
    {ShortcutTarget::Kind::todo, TodoCommand::toggleTodo, Rect(0.75, 0, 0.25, 1), "Todo mode on or off"},
    {ShortcutTarget::Kind::todo, TodoCommand::reflowTodo, Rect(0.75, 0, 0.25, 1), "Fit windows around Todo"},
    {ShortcutTarget::Kind::layout, std::nullopt, Rect(0, 0, 1, 1), "Layout"},
    {ShortcutTarget::Kind::sizePicker, std::nullopt, Rect(0, 0, 1, 1), "Size picker"},
};

const OtherTargetLook& otherLook(const ShortcutTarget& target) {
    for (const OtherTargetLook& look : otherLooks) {
        if (look.kind == target.kind() && look.todo == target.todoCommand()) return look;
    }
    return otherLooks[3];
}

}  // namespace

Rect ShortcutTile::place(const ShortcutTarget& target, double aspect) {
    if (auto action = target.action()) return pictogramRect(*action, aspect);
    return otherLook(target).place;
}

std::string ShortcutTile::title(const ShortcutTarget& target) {
    if (auto action = target.action()) return std::string(action->title());
    return otherLook(target).title;
}

// A size picker without keys gives "Size picker, no shortcut". Modifiers are spelled by names()
// here, not by the glyphs used in written notes.
std::string ShortcutTile::accessibilityText() const {
    std::string spoken = "no shortcut";
    if (shortcut) spoken = shortcut->modifiers.names() + " " + shortcut->key.name();
    return title(target) + ", " + spoken;
}

View ShortcutTile::body() const {
    Shape card = RoundedRectangle(14);
    View keys =
        shortcut
            ? View(KeyCaps{.keys = shortcut->caps()})
            : Text("No shortcut").font(Font::system(12)).foregroundStyle(Palette::inkBody()).frame(std::nullopt, 21);
    // The children are hidden from assistive technology and the joined label replaces them, so the
    // title and keys aren't read a second time. The border ignores hits because it lies over the
    // whole tile.
    return VStack(HorizontalAlignment::center, 0,
                  {
                      PlacePictogram{place(target, aspect), pictogramSymbol(target), aspect, 54, false},
                      Text(title(target))
                          .font(Font::system(12.5, Font::Weight::semibold))
                          .lineLimit(1)
                          .padding(Edges::top(), 9),
                      keys.padding(Edges::top(), 6),
                  })
        .frame(Frame().maxWidth(infinity))
        .padding(Edges::vertical(), 12)
        .background(withWelcomeShadow(fill(card, Palette::whiteCardFill())))
        .overlay(strokeBorder(card, Palette::whiteCardBorder(), 0.5).allowsHitTesting(false))
        .accessibilityElement(AccessibilityChildBehavior::ignore)
        .accessibilityLabel(accessibilityText());
}

}  // namespace pellucor
