/*
 * Turns pointer, wheel and key events into calls on the handlers found in the element tree. An
 * event first brings the tree up to date through beforeEvent, runs its handlers, then has
 * afterEvent_ evaluate what they changed. A press lasts from mouseDown to mouseUp, while hover and
 * focus last across events. All three are held as identities and looked up again at each use,
 * because an evaluation may have removed the element.
 */
#include "platform/ui/input_router.h"

#include <cmath>

#include "platform/ui/hit_tester.h"
#include "platform/ui/text_field_editor.h"
#include "platform/ui/view_host.h"
#include "platform/ui/window_presenter.h"

namespace pellucor::platform::ui {

using namespace detail;

namespace {

// The nearest element for which `pred` holds, from `from` itself up through its parents. A null
// `from` gives null, so a hit test that found nothing can be passed straight in.
template <typename Pred>
const Element* innermost(const Element* from, Pred&& pred) {
    for (auto e = from; e; e = e->parent) {
        if (pred(*e)) return e;
    }
    return nullptr;
}

// The first element inside `e` (itself included) for which `pred` holds.
template <typename Pred>
const Element* firstInside(const Element& e, Pred&& pred) {
    const Element* found = nullptr;
    walk(e, [&](const Element& x) {
        if (!found && pred(x)) found = &x;
    });
    return found;
}

}  // namespace

void InputRouter::beforeEvent() { host_.update(); }

// Moves a window point into the element's own space: with a frame starting at (100, 40), the point
// (130, 50) becomes (30, 10). If the identity has left the tree, the point comes back unchanged.
Point InputRouter::local(const std::string& identity, Point p) const {
    const Element* e = tree_.find(identity);
    if (!e) return p;
    return Point(p.x - e->presented.frame.minX(), p.y - e->presented.frame.minY());
}

DragValue InputRouter::dragValue(const DragGesture& g, const std::string& identity, Point start, Point current) const {
    if (g.coordinateSpace != CoordinateSpace::local) return DragValue{start, current};
    return DragValue{local(identity, start), local(identity, current)};
}

void InputRouter::mouseDown(Point p) {
    beforeEvent();
    const Element* target = HitTester::hitTest(tree_.root.get(), p);
    // The hit element is often a leaf such as a label, so the handler is searched outwards. The
    // innermost one wins: a button inside a draggable area takes the press, and the area does not.
    const Element* handler = innermost(target, [](const Element& e) {
        return e.kind == NodeKind::button || e.kind == NodeKind::menu || e.effectAs<TapEffect>() ||
               e.effectAs<DragEffect>() || e.kind == NodeKind::textField;
    });
    press_.reset();
    if (handler && handler->env->isEnabled && handler->kind == NodeKind::textField) {
        focus(handler->identity);
        return;
    }
    // A press anywhere else ends the editing of the focused field.
    if (focused_ && target) resignFocus();
    if (!handler || !handler->env->isEnabled) return;
    if (handler->kind == NodeKind::menu) {
        // A menu opens on the press, in the window's own pop-up.
        if (auto presenter = handler->env->get(windowPresenterKey))
            presenter->presentMenu({handler->data<MenuData>()->items, handler->presented.frame});
        afterEvent_(false);
        return;
    }
    // Tap is the kind left over when the handler is neither a button nor a drag, so an element
    // with both a drag and a tap effect is pressed as a drag.
    Press press{handler->identity, Press::Kind::tap, p, false};
    if (handler->kind == NodeKind::button) {
        press.kind = Press::Kind::button;
        pressedButtons_.insert(handler->identity);
    } else if (auto d = handler->effectAs<DragEffect>()) {
        press.kind = Press::Kind::drag;
        // With no distance to cover, the drag begins on the press itself and reports equal start
        // and current points.
        if (d->gesture.minimumDistance <= 0) {
            press.dragging = true;
            const Point start = d->gesture.coordinateSpace == CoordinateSpace::local ? local(handler->identity, p) : p;
            if (d->gesture.changed) d->gesture.changed(DragValue{start, start});
        }
    }
    press_ = press;
    afterEvent_(false);
}

void InputRouter::mouseDragged(Point p) {
    beforeEvent();
    if (!press_) return;
    auto& press = *press_;
    const Element* e = tree_.find(press.identity);
    if (!e) return;
    if (press.kind == Press::Kind::button) {
        // A held button shows pressed only while the pointer is over it.
        if (isInside(HitTester::hitTest(tree_.root.get(), p), press.identity)) {
            pressedButtons_.insert(press.identity);
        } else {
            pressedButtons_.erase(press.identity);
        }
    } else if (press.kind == Press::Kind::drag) {
        const auto& g = e->effectAs<DragEffect>()->gesture;
        // Measured in a straight line from the press: a move of 3 across and 4 down is 5. Once the
        // minimum is reached the drag stays on, even if the pointer comes back to where it
        // started.
        const double distance = std::hypot(p.x - press.start.x, p.y - press.start.y);
        if (!press.dragging && distance >= g.minimumDistance) press.dragging = true;
        if (press.dragging && g.changed) g.changed(dragValue(g, press.identity, press.start, p));
    }
    afterEvent_(false);
}

void InputRouter::mouseUp(Point p) {
    beforeEvent();
    if (!press_) return;
    // The press is copied and cleared before any handler runs, so a handler that routes another
    // event finds no press under way.
    auto press = *press_;
    press_.reset();
    pressedButtons_.erase(press.identity);
    const Element* e = tree_.find(press.identity);
    if (!e) {
        // The element left while it was held. No action runs, but the tree is still evaluated,
        // since the pressed state has been dropped.
        afterEvent_(false);
        return;
    }
    const bool inside = isInside(HitTester::hitTest(tree_.root.get(), p), press.identity);
    if (press.kind == Press::Kind::button) {
        // Releasing outside the button cancels it, and so does the button having been disabled
        // since the press.
        if (inside && e->env->isEnabled) {
            if (auto action = e->data<ButtonData>()->action) action();
        }
    } else if (press.kind == Press::Kind::tap) {
        if (inside) {
            if (auto action = e->effectAs<TapEffect>()->action) action();
        }
    } else if (press.dragging) {
        // Reached only once the drag has begun; a press that never covered the minimum distance
        // ends without a call.
        const auto& g = e->effectAs<DragEffect>()->gesture;
        if (g.ended) g.ended(dragValue(g, press.identity, press.start, p));
    }
    afterEvent_(false);
}

void InputRouter::mouseMoved(Point p) {
    beforeEvent();
    // Every hover handler from the hit element out to the root counts as hovered, so nested ones
    // are active together.
    std::set<std::string> now;
    bool delivered = false;
    for (auto e = HitTester::hitTest(tree_.root.get(), p); e; e = e->parent) {
        if (e->effectAs<HoverEffect>() || e->effectAs<ContinuousHoverEffect>()) now.insert(e->identity);
    }
    // A copy, because deliverHover erases from hovered_ while this loop runs.
    auto previous = hovered_;
    for (auto& id : previous) {
        // deliverHover stands first so that an earlier true cannot short-circuit it: every element
        // left behind must be told.
        if (!now.count(id)) delivered = deliverHover(id, false) || delivered;
    }
    for (auto& id : now) {
        const Element* e = tree_.find(id);
        if (!previous.count(id)) {
            // Recorded before the action runs, so the next move does not report the same entry
            // again.
            hovered_.insert(id);
            if (auto h = e ? e->effectAs<HoverEffect>() : nullptr; h && h->action) h->action(true);
            delivered = true;
        }
        // A handler may have taken the element away.
        e = tree_.find(id);
        if (!e) continue;
        if (auto c = e->effectAs<ContinuousHoverEffect>(); c && c->action) {
            c->action(HoverPhase{HoverPhaseKind::active, local(id, p)});
            delivered = true;
        }
    }
    // A move that changes no hover state changes nothing else either.
    if (delivered) afterEvent_(true);
}

void InputRouter::mouseExited() {
    beforeEvent();
    auto previous = hovered_;
    bool delivered = false;
    // Leaving the window leaves every hovered element, again over a copy because the set shrinks
    // on the way.
    for (auto& id : previous)
        delivered = deliverHover(id, false) || delivered;
    if (delivered) afterEvent_(true);
}

// By identity, no hit test: a tree with changes still to evaluate serves.
void InputRouter::hoverEnter(const std::string& identity) {
    if (!tree_.root) beforeEvent();
    if (deliverHover(identity, true)) afterEvent_(true);
}

void InputRouter::hoverLeave(const std::string& identity) {
    if (!tree_.root) beforeEvent();
    if (deliverHover(identity, false)) afterEvent_(true);
}

// Tells one element that the pointer entered or left, and answers whether a handler's element was
// found. The identity may name a view around the handler, so the handler is located from there. An
// entry looks only for a plain hover handler: a continuous one needs a point, which mouseMoved
// supplies. Leaving serves both.
bool InputRouter::deliverHover(const std::string& identity, bool inside) {
    const Element* e = tree_.find(identity);
    if (!e) {
        // The element is gone and cannot be told, but its identity must not linger as hovered.
        if (!inside) hovered_.erase(identity);
        return false;
    }
    const Element* target = e->locate([inside](const Element& x) {
        return x.effectAs<HoverEffect>() != nullptr || (!inside && x.effectAs<ContinuousHoverEffect>() != nullptr);
    });
    if (!target) return false;
    if (inside) {
        hovered_.insert(target->identity);
    } else {
        hovered_.erase(target->identity);
    }
    if (auto h = target->effectAs<HoverEffect>(); h && h->action) h->action(inside);
    if (auto c = target->effectAs<ContinuousHoverEffect>(); c && c->action && !inside) c->action(HoverPhase{});
    return true;
}

void InputRouter::scrollWheel(Point p, double dx, double dy) {
    beforeEvent();
    if (const Element* target = HitTester::scrollTarget(tree_.root.get(), p)) {
        // A handler with an action takes the wheel in place of the scroll view's own offset.
        // Otherwise the deltas are added: an offset of 20 and a dy of 15 give 35.
        if (auto s = target->effectAs<ScrollWheelEffect>(); s && s->action) {
            s->action(dx, dy);
        } else if (target->kind == NodeKind::scroll) {
            // Layout clamps the offset to the content.
            auto& off = records_[target->identity].scrollOffset;
            off.x += dx;
            off.y += dy;
        }
    }
    afterEvent_(false);
}

void InputRouter::focus(const std::string& identity) {
    beforeEvent();
    const Element* e = tree_.find(identity);
    if (!e) return;
    // The identity may name a wrapper, so the first text field inside it takes the focus. Without
    // one, the element itself does.
    const Element* field = firstInside(*e, [](const Element& x) { return x.kind == NodeKind::textField; });
    if (!field) field = e;
    if (!field->env->isEnabled) return;
    setFocused(field->identity);
    // Tell the focus bindings around and elsewhere.
    walk(static_cast<const Element&>(*tree_.root), [&](const Element& x) {
        if (auto f = x.effectAs<FocusEffect>(); f && f->isFocused) f->isFocused.set(isInside(field, x.identity));
    });
    afterEvent_(false);
}

void InputRouter::setFocused(std::optional<std::string> identity) {
    // Focusing the same field again returns here, which leaves its insertion point where the user
    // put it.
    if (identity == focused_) return;
    auto caretAt = [this](const std::optional<std::string>& of, bool focused) {
        Element* field = of ? tree_.find(*of) : nullptr;
        if (!field || !field->record || field->kind != NodeKind::textField) return;
        field->record->caret.reset();
        // The end of the text, counted in code points: "abc" puts the caret at 3.
        if (focused) field->record->caret = codePoints(field->data<TextFieldData>()->text.get()).size();
        markChanged(*field);
    };
    caretAt(focused_, false);
    focused_ = std::move(identity);
    caretAt(focused_, true);
}

void InputRouter::resignFocus() {
    setFocused(std::nullopt);
    walk(static_cast<const Element&>(*tree_.root), [&](const Element& x) {
        // Only bindings that still read true are written, so those already false see no change.
        if (auto f = x.effectAs<FocusEffect>(); f && f->isFocused && f->isFocused.get()) f->isFocused.set(false);
    });
}

// Stops at the first handler that returns true; a handler that returns false passes the key on.
bool InputRouter::deliverToKeyHandlers(const Element* focusedElement, const KeyEvent& event) {
    // From the focused view outwards, then, with nothing focused, anywhere.
    for (auto e = focusedElement; e; e = e->parent) {
        if (auto k = e->effectAs<KeyPressEffect>(); k && k->action && k->action(event)) return true;
    }
    // With something focused, handlers outside its chain of parents are not asked, and the key
    // goes on to the shortcuts.
    if (focusedElement || !tree_.root) return false;
    for (auto& r : host_.findAll([](const Element& e) { return e.effectAs<KeyPressEffect>() != nullptr; })) {
        auto& fn = r.element().effectAs<KeyPressEffect>()->action;
        if (fn && fn(event)) return true;
    }
    return false;
}

void InputRouter::keyDown(const KeyEvent& event) {
    beforeEvent();
    // Null when nothing is focused or the focused element has left the tree; both count as no
    // focus below.
    Element* focusedElement = focused_ ? tree_.find(*focused_) : nullptr;
    // The field comes first, so a key it uses while editing reaches neither a key handler nor a
    // shortcut.
    if (focusedElement && TextFieldEditor::handle(*focusedElement, event)) {
        afterEvent_(false);
        return;
    }
    if (deliverToKeyHandlers(focusedElement, event)) {
        afterEvent_(false);
        return;
    }
    auto shortcuts = host_.findAll([&](const Element& e) {
        auto s = e.effectAs<KeyboardShortcutEffect>();
        return s && s->shortcut.matches(event) && !e.removing;
    });
    // If several elements claim the same shortcut, only the first one found is activated.
    if (!shortcuts.empty()) activate(shortcuts.front().identity());
    afterEvent_(false);
}

void InputRouter::activate(const std::string& identity) {
    beforeEvent();
    const Element* e = tree_.find(identity);
    if (!e) return;
    auto isButton = [](const Element& x) { return x.kind == NodeKind::button; };
    // Outwards first, so the label of a button activates that button; failing that, the first
    // button inside, for an identity that names a wrapper.
    const Element* button = innermost(e, isButton);
    if (!button) button = firstInside(*e, isButton);
    if (button && button->env->isEnabled) {
        if (auto action = button->data<ButtonData>()->action) action();
    }
    afterEvent_(false);
}

void InputRouter::adjust(const std::string& identity, AccessibilityAdjustment direction) {
    beforeEvent();
    const Element* e = tree_.find(identity);
    if (!e) return;
    auto adjustable = [](const Element& x) {
        auto a = x.effectAs<AccessibilityEffect>();
        return a && a->adjust;
    };
    // The same search as in activate: around the element first, then inside it.
    const Element* found = innermost(e, adjustable);
    if (!found) found = firstInside(*e, adjustable);
    if (found) found->effectAs<AccessibilityEffect>()->adjust(direction);
    afterEvent_(false);
}

void InputRouter::followFocusBindings(Element& root, std::uint64_t since) {
    // Looks the focus up afresh on each call, because setFocused may move it during the walk
    // below.
    auto focusedInside = [this](const Element& e) {
        const Element* f = focused_ ? tree_.find(*focused_) : nullptr;
        return f && isInside(f, e.identity);
    };
    walkChangedSince(root, since, [&](Element& e) {
        if (e.removing) return;
        auto f = e.effectAs<FocusEffect>();
        if (!f || !f->isFocused) return;
        const bool inside = focusedInside(e);
        const bool want = f->isFocused.get();
        if (want && !inside) {
            walk(e, [&](Element& x) {
                // Once a field inside has taken the focus the second condition fails, so the first
                // text field keeps it and later ones are passed over.
                if (x.kind == NodeKind::textField && !focusedInside(e)) setFocused(x.identity);
            });
        } else if (!want && inside) {
            // The binding was turned off while the focus is inside its element, so the focus is
            // dropped.
            setFocused(std::nullopt);
        }
    });
    // Reset directly, since the element is gone and there is no caret left to clear.
    if (focused_ && !tree_.find(*focused_)) focused_.reset();
}

}  // namespace pellucor::platform::ui
