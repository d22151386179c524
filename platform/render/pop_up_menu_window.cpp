/*
 * Builds a menu as a view tree inside a borderless window, fits it to a screen and runs it until
 * something is chosen or it is dismissed. The window and its rows share two published values, the
 * highlight and the scroll offset, so hovering, arrow keys and the wheel change what is shown
 * without a new content view. Opening first measures the whole menu, then rebuilds the rows if
 * they must be narrowed or scrolled, and only then takes the key. Every way of closing goes
 * through one method, which hands the key back and lets the menu object go a turn later.
 */
#include "platform/render/pop_up_menu_window.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/desktop/screen.h"
#include "platform/foundation/run_loop.h"
#include "platform/render/text_engine.h"

namespace pellucor::platform::render {

namespace {

using namespace ui;

// Leaked: a menu still open at exit is never destroyed after the view layer's registries.
std::shared_ptr<PopUpMenuWindow>& openMenu() {
    static auto* menu = new std::shared_ptr<PopUpMenuWindow>();
    return *menu;
}

// Padding on each side between the window's edge and the rows. Sizes passing between window and
// rows add or subtract it twice, positions once.
constexpr double inset = 5;

Color highlightColour() { return Color::hex(0x0A64D2); }

// A desktop item's key equivalent as the menu shows it: ⌃⌥⇧⌘ then the key.
std::string keyEquivalentText(const platform::MenuItem& item) {
    if (item.keyEquivalent().empty()) return "";
    static const std::pair<unsigned, const char*> glyphs[] = {
        {DesktopEvent::controlFlag, "⌃"},
        {DesktopEvent::optionFlag, "⌥"},
        {DesktopEvent::shiftFlag, "⇧"},
        {DesktopEvent::commandFlag, "⌘"},
    };
    std::string text;
    for (const auto& [flag, glyph] : glyphs)
        if (item.keyEquivalentModifierMask() & flag) text += glyph;
    std::string key = item.keyEquivalent();
    // Only a key of one byte is put in upper case, so "w" with command shows as ⌘W. Longer
    // strings, such as a multi-byte character, stay as they are.
    if (key.size() == 1) key[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(key[0])));
    return text + key;
}

// The strip at either end of a menu taller than its room.
constexpr double arrowHeight = 18;

// The content view of the menu. It holds its own copy of the entries but shares `highlight` and
// `scroll` with the window, and reports choices and arrow hovering back through the two functions.
struct MenuRows {
    std::vector<PopUpMenuEntry> entries;
    // Of the rows: set, so every row's highlight spans the menu.
    double width = 0;
    std::shared_ptr<Published<std::optional<std::size_t>>> highlight;
    std::function<void(std::size_t)> choose;
    // A menu taller than its room shows `viewport` points of its rows,
    // `scroll` points down them; none: the whole menu.
    std::optional<double> viewport;
    // Used only together with `viewport`, as is `scroll`: the full height of the rows without the
    // padding.
    double rowsHeight = 0;
    std::shared_ptr<Published<double>> scroll;
    // An arrow the pointer rests on (-1 up, 1 down), 0 when it left.
    std::function<void(int)> restOnArrow;

    // The strip's background is opaque because it lies over the rows and hides the one beneath it.
    // The hover function is copied out so the closure does not depend on this view value staying
    // alive.
    View arrow(int direction) const {
        auto rest = restOnArrow;
        return Symbol(direction < 0 ? "chevron.up" : "chevron.down")
            .font(Font::system(10, Font::Weight::bold))
            .foregroundStyle(Color::black().opacity(0.6))
            .frame(Frame().minHeight(arrowHeight).maxHeight(arrowHeight).maxWidth(infinity))
            .background(fill(Shape::rectangle(), Color::sRGB(0.97, 0.97, 0.97, 1)))
            .contentShape(Shape::rectangle())
            .onHover([rest, direction](bool inside) { rest(inside ? direction : 0); })
            .accessibilityIdentifier(direction < 0 ? "menu-scroll-up" : "menu-scroll-down");
    }

    View row(std::size_t index, bool lit) const {
        const PopUpMenuEntry& entry = entries[index];
        const Color ink = !entry.enabled ? Color::black().opacity(0.3) : lit ? Color::white() : Color::black();
        // The check's column keeps its 18 points even when empty, so checked and unchecked titles
        // line up. The fixed widths in this row are added up again in `rowsWidth`; change both
        // together.
        View check = entry.checked ? Symbol("checkmark").font(Font::system(11, Font::Weight::bold)) : EmptyView();
        View label = HStack(VerticalAlignment::center, 0,
                            {check.frame(18, std::nullopt), Text(entry.title).lineLimit(1), Spacer(24),
                             Text(entry.keyEquivalent)
                                 .lineLimit(1)
                                 .fixedSize()
                                 .foregroundStyle(lit ? Color::white() : Color::black().opacity(0.5))})
                         .font(Font::system(13))
                         .foregroundStyle(ink)
                         .padding(EdgeInsets{0, 4, 0, 10})
                         .frame(Frame().minHeight(PopUpMenuWindow::rowHeight).maxWidth(infinity))
                         .background(lit ? View(fill(RoundedRectangle(4), highlightColour())) : EmptyView())
                         .contentShape(Shape::rectangle());
        auto highlight = this->highlight;
        auto choose = this->choose;
        const bool choosable = entry.isChoosable();
        return Button(label, [choose, index] { choose(index); })
            .buttonStyle(PlainButtonStyle())
            .disabled(!entry.enabled)
            .onHover([highlight, index, choosable](bool inside) {
                if (inside && choosable) highlight->set(index);
                // Clears the highlight only while it is still this row's. If the pointer has
                // already entered the next row, or an arrow key moved the highlight, leaving this
                // one must not wipe it.
                if (!inside && highlight->value() == index) highlight->set(std::nullopt);
            })
            .accessibilityIdentifier("menu-item:" + std::to_string(index));
    }

    View body() const {
        // Observing ties this body to the highlight, so setting it anywhere redraws the rows.
        const std::optional<std::size_t> lit = observe(*highlight);
        std::vector<View> rows;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const PopUpMenuEntry& entry = entries[i];
            switch (entry.kind) {
                case PopUpMenuEntry::Kind::divider:
                    rows.push_back(fill(Shape::rectangle(), Color::black().opacity(0.12))
                                       .frame(Frame().minHeight(1).maxHeight(1).maxWidth(infinity))
                                       .padding(EdgeInsets{5, 10, 5, 10}));
                    break;
                case PopUpMenuEntry::Kind::header:
                    rows.push_back(Text(entry.title)
                                       .font(Font::system(11, Font::Weight::semibold))
                                       .foregroundStyle(Color::black().opacity(0.5))
                                       .lineLimit(1)
                                       .padding(EdgeInsets{4, 14, 2, 10})
                                       .frame(Frame().maxWidth(infinity).alignment(Alignment::leading())));
                    break;
                case PopUpMenuEntry::Kind::item:
                    // The index counts dividers and headers too, so the row's identifier, the
                    // highlight and the window's entry list all agree on it.
                    rows.push_back(row(i, lit == i));
                    break;
            }
        }
        View list = VStack(HorizontalAlignment::leading, 0, std::move(rows)).frame(width, std::nullopt);
        if (viewport) {
            // The rows scrolled within the room, an arrow at each end with more beyond it.
            const double down = observe(*scroll);
            std::vector<View> arrows;
            // An absent arrow is replaced by an empty spacer. With rows 400 high and a viewport of
            // 300, the lower arrow shows while `down` is under 100 and the upper one as soon as it
            // is above 0.
            arrows.push_back(down > 0 ? arrow(-1) : View(Spacer(0)));
            arrows.push_back(Spacer());
            arrows.push_back(down < rowsHeight - *viewport ? arrow(1) : View(Spacer(0)));
            // The order matters: the rows get their full height, are shifted up, then framed to
            // the viewport from the top and clipped. The arrows are laid over the clipped result,
            // so they stay put while the rows move.
            list =
                list.frame(Frame().minHeight(rowsHeight).maxHeight(rowsHeight))
                    .offset(0, -down)
                    .frame(Frame().minHeight(*viewport).maxHeight(*viewport).alignment(Alignment::top()))
                    .clipped()
                    .overlay(
                        VStack(HorizontalAlignment::center, 0, std::move(arrows)).frame(Frame().maxHeight(infinity)));
        }
        return list.padding(inset)
            .background(fill(RoundedRectangle(6), Color::sRGB(0.97, 0.97, 0.97, 0.98)))
            .overlay(strokeBorder(RoundedRectangle(6), Color::black().opacity(0.15), 0.5).allowsHitTesting(false));
    }
};

// The widest row: the check's column, the title, a gap and the key, or a header.
double rowsWidth(const std::vector<PopUpMenuEntry>& entries, double minWidth) {
    auto& engine = TextEngine::shared();
    FontSpec font;
    font.size = 13;
    FontSpec header;
    header.size = 11;
    header.weight = 600;
    double widest = 0;
    for (const PopUpMenuEntry& entry : entries) {
        // The same margins as in `row`: a title 60 wide with a key 20 wide needs 4 + 18 + 60 + 24
        // + 20 + 10 = 136. With the 16 spare points that is 152, but a `minWidth` of 200 raises it
        // to 190, leaving room for the padding. Dividers ask for no width.
        if (entry.kind == PopUpMenuEntry::Kind::item)
            widest = std::max(widest, 4 + 18 + engine.lineWidth(entry.title, font) + 24 +
                                          engine.lineWidth(entry.keyEquivalent, font) + 10);
        if (entry.kind == PopUpMenuEntry::Kind::header)
            widest = std::max(widest, 14 + engine.lineWidth(entry.title, header) + 10);
    }
    // Room for the text measurer's own rounding, so no title is cut.
    return std::ceil(std::max(widest + 16, minWidth - 2 * inset));
}

}  // namespace

PopUpMenuWindow::PopUpMenuWindow(std::vector<PopUpMenuEntry> entries, double minWidth)
    : Panel(Rect(0, 0, 10, 10), WindowStyle::borderless),
      minWidth_(minWidth),
      entries_(std::move(entries)),
      highlight_(std::make_shared<Published<std::optional<std::size_t>>>(std::nullopt)) {
    setLevel(WindowLevel::popUpMenu);
    setOpaque(false);
    setBackgroundColor(std::nullopt);
    setHasShadow(true);
    // Shown whole at first: `open` reads the resulting frame to decide whether the rows need a
    // narrower width or a viewport.
    showRows(std::nullopt);
}

// Replaces the whole content view from the current members, so `widest_` and `rowsHeight_` must be
// set before the call. The highlight and scroll objects are passed on, so their values survive the
// rebuild.
void PopUpMenuWindow::showRows(std::optional<double> viewport) {
    auto* self = this;
    double width = rowsWidth(entries_, minWidth_);
    if (widest_) width = std::min(width, *widest_ - 2 * inset);
    setContentView(MenuRows{entries_, width, highlight_, [self](std::size_t index) { self->choose(index); }, viewport,
                            rowsHeight_, scroll_, [self](int direction) { self->restOnArrow(direction); }});
}

void PopUpMenuWindow::scrollBy(double points) {
    // Without a viewport this is 0, so a menu that fits cannot scroll. With rows 400 high and 300
    // shown it is 100: at 90, a step of 22 stops at 100.
    const double most = std::max(0.0, rowsHeight_ - viewport_.value_or(rowsHeight_));
    const double to = std::clamp(scroll_->value() + points, 0.0, most);
    if (to != scroll_->value()) scroll_->set(to);
    // At the end being scrolled towards there is nothing left to do, so the arrow's timer stops.
    // The arrow itself vanishes there, so this does not wait for the pointer to leave it.
    if ((to == 0 && points < 0) || (to == most && points > 0)) arrowTimer_.invalidate();
}

void PopUpMenuWindow::restOnArrow(int direction) {
    // Stopping the old timer first keeps at most one running, also when the pointer goes straight
    // from one arrow to the other.
    arrowTimer_.invalidate();
    if (direction == 0) return;
    // As long as the pointer rests there, a row's height every tenth of a second.
    auto* self = this;
    arrowTimer_ = RunLoop::main().every(0.1, 0, [self, direction] { self->scrollBy(direction * rowHeight); });
}

void PopUpMenuWindow::revealHighlight() {
    if (highlight_->value()) reveal(*highlight_->value());
}

// Scrolls by the least that brings the row clear of both arrow strips. Headers and dividers carry
// no identifier, so asking for one of them changes nothing.
void PopUpMenuWindow::reveal(std::size_t index) {
    if (!viewport_) return;
    // The row's frame is read next and must reflect the latest content and scroll offset.
    layoutIfNeeded();
    auto ref = host()->findIdentifier("menu-item:" + std::to_string(index));
    if (!ref) return;
    // Where the row stands among the rows: its frame moves with the scroll.
    const Rect row = ref.frame();
    // Taking off the padding and adding the scroll gives a position that scrolling does not
    // change. With 300 points shown and no scroll, a row from 440 to 462 lies below 300 - 18 =
    // 282, so the rows move by 180 and it ends just above the lower arrow.
    const double top = row.minY() - inset + scroll_->value();
    const double bottom = top + row.height();
    const double shownTop = scroll_->value() + arrowHeight;
    const double shownBottom = scroll_->value() + *viewport_ - arrowHeight;
    if (top < shownTop)
        scrollBy(top - shownTop);
    else if (bottom > shownBottom)
        scrollBy(bottom - shownBottom);
}

std::shared_ptr<PopUpMenuWindow> PopUpMenuWindow::open(std::vector<PopUpMenuEntry> entries, Point topLeft,
                                                       double minWidth) {
    // Must come before the key window is read below: the old menu first gives the key back, so the
    // new one remembers the window behind it and not the closed menu.
    closeCurrent();
    auto menu = std::make_shared<PopUpMenuWindow>(std::move(entries), minWidth);
    Rect frame = menu->frame();
    // The screens' space has y growing upwards and a frame's origin at its bottom left, so the
    // height is taken off the top corner.
    frame.origin = {topLeft.x, topLeft.y - frame.height()};
    // On the screen that holds the point: up or left until it fits.
    for (const Screen& screen : Screen::screens()) {
        if (!screen.frame.containsInclusive(topLeft)) continue;
        // Kept so that `displaysChanged` can tell whether this display is still where it was.
        menu->display_ = screen.frame;
        const Rect room = screen.visibleFrame;
        // Wider than the room: its rows are cut to it.
        if (frame.width() > room.width()) {
            // The cap has to be set before the rows are rebuilt, as `showRows` reads it. In a room
            // 200 wide the rows get 190.
            menu->widest_ = room.width();
            menu->showRows(std::nullopt);
            menu->layoutIfNeeded();
            frame.size.width = room.width();
        }
        // Moves the menu left until its right edge fits, but never past the room's left edge.
        if (frame.maxX() > room.maxX()) frame.origin.x = std::max(room.minX(), room.maxX() - frame.width());
        if (frame.minY() < room.minY()) frame.origin.y = room.minY();
        // The top edge is settled last; a menu too tall for both limits gets its final frame
        // below.
        if (frame.maxY() > room.maxY()) frame.origin.y = room.maxY() - frame.height();
        // Taller than the room: it fills the room and scrolls.
        if (frame.height() > room.height()) {
            // Measured while the menu still shows all its rows; after the rebuild its frame no
            // longer tells their full height. Both values are needed by `showRows` and by the
            // scroll limits.
            menu->rowsHeight_ = frame.height() - 2 * inset;
            menu->viewport_ = room.height() - 2 * inset;
            menu->showRows(menu->viewport_);
            menu->layoutIfNeeded();
            frame = Rect(frame.minX(), room.minY(), frame.width(), room.height());
            // The chosen entry shows from the start.
            const auto& all = menu->entries_;
            const auto checked = std::find_if(all.begin(), all.end(), [](const auto& e) { return e.checked; });
            // Works only now that the viewport is set and the scrolling rows are laid out. With
            // several checked entries the first one counts.
            if (checked != all.end()) menu->reveal(static_cast<std::size_t>(checked - all.begin()));
        }
        break;
    }
    menu->setFrame(frame);
    auto& list = WindowList::current();
    // Read before `makeKey`, which would make this menu the answer.
    menu->previousKey_ = list.keyWindow();
    menu->orderFront();
    menu->makeKey();
    list.setMenuTracking(menu->windowNumber());
    openMenu() = menu;
    return menu;
}

PopUpMenuWindow* PopUpMenuWindow::current() { return openMenu().get(); }

void PopUpMenuWindow::closeCurrent() {
    // The local copy keeps the menu alive throughout the call, even though closing empties the
    // shared holder.
    if (auto menu = openMenu()) menu->closeMenu();
}

// Ends the menu without running any action. The arrow timer goes first, since its closure points
// at this object.
void PopUpMenuWindow::closeMenu() {
    arrowTimer_.invalidate();
    auto& list = WindowList::current();
    // Tracking is cleared only if it is still this menu's, so a late close does not end another
    // menu's.
    if (list.menuTracking() == windowNumber()) list.setMenuTracking(std::nullopt);
    // Noted before the window is ordered out, which may change the answer. A menu that had already
    // lost the key leaves the current key window alone.
    const bool wasKey = isKeyWindow();
    orderOut();
    if (wasKey) {
        list.resignKey();
        if (previousKey_) {
            // The earlier window is looked up by number, since it may have closed or left the
            // screen meanwhile; then nobody gets the key from here.
            auto* previous = list.window(*previousKey_);
            if (previous && previous->onScreen) list.makeKey(*previousKey_);
        }
    }
    // Moving the pointer into the closure empties the holder at once, so `current` reports no menu
    // while the object lives on until the loop gets to the closure. A menu that is not the
    // registered one leaves the holder alone.
    if (openMenu().get() == this) {
        // Let go on the next turn: the menu's own row may be what closed it.
        RunLoop::main().async([kept = std::move(openMenu())] {});
    }
}

void PopUpMenuWindow::displaysChanged() {
    Panel::displaysChanged();
    if (!isVisible()) return;
    for (const Screen& screen : Screen::screens())
        if (display_ && screen.frame == *display_) return;
    closeMenu();
}

void PopUpMenuWindow::choose(std::size_t index) {
    if (index >= entries_.size() || !entries_[index].isChoosable()) return;
    // Copied out before closing, so the action depends on neither the menu nor its entries and may
    // itself open another menu.
    auto action = entries_[index].action;
    closeMenu();
    if (action) action();
}

Rect PopUpMenuWindow::rowFrame(std::size_t index) {
    layoutIfNeeded();
    auto ref = host()->findIdentifier("menu-item:" + std::to_string(index));
    // A header or divider has no row to find, nor does an index past the end, and gets the null
    // rectangle.
    if (!ref) return Rect::null();
    const Rect local = ref.frame();
    const Rect f = frame();
    // The row is measured downwards from the window's top, the screens' space upwards. With the
    // window's top at 600, a row from 27 to 49 has its lower edge at 551. In a scrolled menu the
    // result follows the scroll.
    return Rect(f.minX() + local.minX(), f.maxY() - local.maxY(), local.width(), local.height());
}

// Goes to the next choosable entry in the direction of `step`, which is 1 or -1, skipping headers,
// dividers and disabled items. It does not wrap: with nothing further on, the highlight stays
// where it is.
void PopUpMenuWindow::moveHighlight(int step) {
    const int count = static_cast<int>(entries_.size());
    // Without a highlight the search starts just outside the list, so down finds the first
    // choosable entry and up the last.
    int at = highlight_->value() ? static_cast<int>(*highlight_->value()) : (step > 0 ? -1 : count);
    for (int i = at + step; i >= 0 && i < count; i += step) {
        if (entries_[static_cast<std::size_t>(i)].isChoosable()) {
            highlight_->set(static_cast<std::size_t>(i));
            return;
        }
    }
}

void PopUpMenuWindow::sendEvent(const DesktopEvent& event) {
    using T = DesktopEvent::Type;
    const Rect f = frame();
    const Point p = event.locationInWindow;
    const bool inside = p.x >= 0 && p.y >= 0 && p.x < f.width() && p.y < f.height();
    // Tested before anything else, so a press outside closes the menu and is not passed on to the
    // rows.
    if ((event.type == T::leftMouseDown || event.type == T::rightMouseDown) && !inside) {
        closeMenu();
        return;
    }
    if (event.type == T::scrollWheel && viewport_) {
        // As in every other view: a positive turn shows what is further down.
        scrollBy(event.deltaY);
        return;
    }
    if (event.type == T::keyDown) {
        // Every key press ends in this switch: keys the menu does not use are swallowed and never
        // reach `Panel::sendEvent`.
        switch (event.keyCode) {
            case 125:  // down
                moveHighlight(1);
                revealHighlight();
                return;
            case 126:  // up
                moveHighlight(-1);
                revealHighlight();
                return;
            case 36:
            case 76:
            case 49:  // Return, Enter, space
                // With nothing highlighted the key does nothing and the menu stays open.
                if (auto lit = highlight_->value()) choose(*lit);
                return;
            case 53:  // Escape
                closeMenu();
                return;
            default:
                return;
        }
    }
    Panel::sendEvent(event);
}

// Flattens nested sections into one list, in order, so rows can be addressed by a single index.
std::vector<PopUpMenuEntry> PopUpMenuWindow::entriesOf(const std::vector<ui::MenuItem>& items) {
    std::vector<PopUpMenuEntry> entries;
    for (const ui::MenuItem& item : items) {
        switch (item.kind) {
            case ui::MenuItem::Kind::divider:
                entries.push_back({PopUpMenuEntry::Kind::divider, "", "", false, true, nullptr});
                break;
            case ui::MenuItem::Kind::section: {
                // A section is set apart from what precedes it, but without a divider at the very
                // top or two in a row. A button A followed by a section S holding B becomes A,
                // divider, header S, B.
                if (!entries.empty() && entries.back().kind != PopUpMenuEntry::Kind::divider)
                    entries.push_back({PopUpMenuEntry::Kind::divider, "", "", false, true, nullptr});
                if (!item.title.empty())
                    entries.push_back({PopUpMenuEntry::Kind::header, item.title, "", false, true, nullptr});
                // The inner call starts with an empty list, so a section nested first inside
                // another gets no divider under the outer header.
                auto inner = entriesOf(item.items);
                entries.insert(entries.end(), inner.begin(), inner.end());
                break;
            }
            case ui::MenuItem::Kind::button:
                entries.push_back(
                    {PopUpMenuEntry::Kind::item, item.title, "", item.checked, item.enabled, item.action});
                break;
        }
    }
    return entries;
}

std::vector<PopUpMenuEntry> PopUpMenuWindow::entriesOf(const platform::Menu& menu) {
    std::vector<PopUpMenuEntry> entries;
    for (const auto& item : menu.items()) {
        if (item->isSeparator()) {
            entries.push_back({PopUpMenuEntry::Kind::divider, "", "", false, true, nullptr});
            continue;
        }
        // The closure shares ownership of the item, so it can still be performed if its menu lets
        // it go while this one is open.
        std::shared_ptr<platform::MenuItem> kept = item;
        // An item with a submenu and no action of its own is shown disabled, since choosing it
        // would have nothing to run.
        const bool acts = !item->action().empty() || !item->submenu();
        entries.push_back({PopUpMenuEntry::Kind::item, item->title(), keyEquivalentText(*item), false, acts,
                           [kept] { kept->perform(); }});
    }
    return entries;
}

}  // namespace pellucor::platform::render
