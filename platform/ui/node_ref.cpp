/*
 * Looks up views by identity, answers questions about them and sends them input through the host.
 * A reference holds a host and an identity and finds its element again on each query, so it still
 * works after an evaluation has replaced the element. Queries read that element, search its
 * subtree, or walk the chain of wrappers that describe the same view. The finders and the parent
 * and child steps return new references made from the identity they reach. Actions go to the host
 * either as pointer input at the presented position or under the identity.
 */
#include <algorithm>
#include <stdexcept>

#include "platform/ui/view_host.h"

namespace pellucor::platform::ui {

using namespace detail;

namespace {

bool wraps(const Element& e) { return e.isWrapper(); }

// The element and the modifiers around and inside it that describe the same view.
std::vector<const Element*> chain(const Element* e) {
    // Ordered from the outermost wrapper to the innermost view, so callers that stop at the first
    // hit prefer the outer modifier. For padding around a frame around a text, the chain of the
    // frame is padding, frame, text.
    std::vector<const Element*> out;
    for (auto up = e->parent; up && wraps(*up) && !up->children.empty() && up->children.front().get() != nullptr;
         up = up->parent) {
        // The climb goes on only through front children. A secondary view, such as the second
        // child of a background, stops here at once and does not pick up modifiers meant for the
        // main view.
        if (up->children.front().get() != (out.empty() ? e : out.back())) break;
        out.push_back(up);
    }
    std::reverse(out.begin(), out.end());
    out.push_back(e);
    for (auto down = e; wraps(*down) && !down->children.empty();) {
        down = down->children.front().get();
        out.push_back(down);
    }
    return out;
}

void collectTexts(const Element& e, std::vector<std::string>& out) {
    if (e.removing) return;
    // Returning here hides the whole subtree, not just this element's own text.
    if (auto a = e.effectAs<AccessibilityEffect>(); a && a->hidden && *a->hidden) return;
    if (e.kind == NodeKind::text) out.push_back(*e.text());
    if (e.kind == NodeKind::textField) {
        const auto& d = *e.data<TextFieldData>();
        // An empty field contributes its prompt, as that is what stands in its place.
        out.push_back(d.text.get().empty() ? d.prompt : d.text.get());
    }
    for (auto c : e.drawOrderInPlace()) {
        // The out-of-flow test is made on children, so a query that starts at such an element
        // still gets its texts.
        if (!c->outOfFlow) collectTexts(*c, out);
    }
}

std::string join(const std::vector<std::string>& parts, const std::string& sep) {
    std::string s;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) s += sep;
        s += parts[i];
    }
    return s;
}

std::optional<std::string> explicitLabel(const Element& e) {
    for (auto x : chain(&e)) {
        // The chain starts outside, so when two wrappers both carry a label the outer one wins.
        if (auto a = x->effectAs<AccessibilityEffect>(); a && a->label) return a->label;
    }
    return std::nullopt;
}

std::string labelOf(const Element& e) {
    // A written label beats anything derived from content. After it come the element's own text,
    // image name or field label, and last the texts collected from the subtree.
    if (auto l = explicitLabel(e)) return *l;
    if (e.kind == NodeKind::text) return *e.text();
    if (e.kind == NodeKind::image) return e.data<ImageData>()->image.name;
    if (e.kind == NodeKind::textField) {
        const auto& d = *e.data<TextFieldData>();
        return d.label.empty() ? d.prompt : d.label;
    }
    std::vector<std::string> texts;
    collectTexts(e, texts);
    // Children combined into one element read as a list.
    for (auto x : chain(&e)) {
        if (auto a = x->effectAs<AccessibilityEffect>(); a && a->element == AccessibilityChildBehavior::combine)
            return join(texts, ", ");
    }
    return join(texts, " ");
}

template <typename F>
const Element* findFirst(const Element& e, F&& pred) {
    // Depth first, parent before children, so the outermost match wins. The predicate may keep
    // state, since the search stops right after the call that returns true.
    if (pred(e)) return &e;
    for (auto& c : e.children) {
        if (auto r = findFirst(*c, pred)) return r;
    }
    return nullptr;
}

}  // namespace

const Element* NodeRef::find() const {
    // A reference made without a host finds nothing, which makes `exists` false and `element`
    // throw.
    if (!host_) return nullptr;
    return host_->element(identity_);
}

bool NodeRef::exists() const { return find() != nullptr; }

const Element& NodeRef::element() const {
    auto e = find();
    if (!e) throw std::runtime_error("no view " + identity_);
    return *e;
}

std::string NodeRef::kind() const { return element().kindName(); }
Rect NodeRef::frame() const { return element().frame; }
Rect NodeRef::presentedFrame() const { return element().presented.frame; }

std::string NodeRef::text() const {
    const auto& e = element();
    if (e.kind == NodeKind::text) return *e.text();
    return join(texts(), " ");
}

std::vector<std::string> NodeRef::texts() const {
    std::vector<std::string> out;
    collectTexts(element(), out);
    return out;
}

Font NodeRef::font() const {
    const auto& e = element();
    // The font is read from the first text or text field inside, because modifiers between this
    // element and that text may have changed the environment. Without one, the element's own
    // environment answers.
    auto t = findFirst(e, [](const Element& x) { return x.kind == NodeKind::text || x.kind == NodeKind::textField; });
    return (t ? t : &e)->env->font;
}

std::optional<RGBA> NodeRef::foreground() const {
    const auto& e = element();
    // Effect nodes are passed over so that the search reaches the view that is drawn with the
    // color.
    auto leaf = findFirst(e, [](const Element& x) { return x.foreground().has_value() && x.kind != NodeKind::effect; });
    if (!leaf) return std::nullopt;
    // While a color animates, the presented value differs from the one the element is heading to,
    // and the presented one is reported.
    if (leaf->presented.color) return leaf->presented.color;
    return leaf->foreground();
}

double NodeRef::opacity() const {
    double o = 1;
    // Opacity multiplies down the tree, so the walk takes in all ancestors. An element at 0.5,
    // halfway through a fade at 0.5, inside a parent at 0.8 gives 0.2.
    for (auto e = &element(); e; e = e->parent)
        o *= e->presented.opacity * e->presented.transition.opacity;
    return o;
}

bool NodeRef::isEnabled() const { return element().env->isEnabled; }

AccessibilityTrait NodeRef::traits() const {
    unsigned add = 0, remove = 0;
    for (auto x : chain(&element())) {
        if (auto a = x->effectAs<AccessibilityEffect>()) {
            add |= unsigned(a->addTraits);
            remove |= unsigned(a->removeTraits);
        }
        if (x->kind == NodeKind::button) add |= unsigned(AccessibilityTrait::button);
    }
    if (element().kind == NodeKind::button) add |= unsigned(AccessibilityTrait::button);
    for (auto& c : element().children) {
        if (c->kind == NodeKind::button) break;
    }
    // Additions and removals are gathered over the whole chain first, so a removed trait stays out
    // even if another wrapper adds it, whatever their order.
    return AccessibilityTrait(add & ~remove);
}

std::string NodeRef::accessibilityLabel() const { return labelOf(element()); }

std::string NodeRef::accessibilityValue() const {
    for (auto x : chain(&element())) {
        if (auto a = x->effectAs<AccessibilityEffect>(); a && a->value) return *a->value;
    }
    return "";
}

std::string NodeRef::accessibilityHint() const {
    for (auto x : chain(&element())) {
        if (auto a = x->effectAs<AccessibilityEffect>(); a && a->hint) return *a->hint;
    }
    return "";
}

std::optional<std::string> NodeRef::help() const {
    // Unlike the accessibility queries this climbs through all ancestors, so a view inside a
    // container with help text reports that text unless something nearer has its own.
    for (auto e = &element(); e; e = e->parent) {
        if (auto h = e->effectAs<HelpEffect>()) return h->text;
    }
    return std::nullopt;
}

std::optional<Animation> NodeRef::animation() const {
    // Runs on the view or its wrappers come first; a run deeper in the subtree is taken only when
    // there is none.
    for (auto x : chain(&element())) {
        if (auto a = host_->runningAnimation(x->identity)) return a;
    }
    std::optional<Animation> found;
    findFirst(element(), [&](const Element& e) {
        // Overwritten on each visit, so after a search without a match it holds the empty result
        // of the last element.
        found = host_->runningAnimation(e.identity);
        return found.has_value();
    });
    return found;
}

NodeRef NodeRef::parent() const {
    auto e = find();
    return e && e->parent ? NodeRef(host_, e->parent->identity) : NodeRef();
}

std::vector<NodeRef> NodeRef::children() const {
    std::vector<NodeRef> out;
    for (auto& c : element().children)
        out.emplace_back(host_, c->identity);
    return out;
}

NodeRef NodeRef::findText(const std::string& text) const {
    auto r = findFirst(element(),
                       [&](const Element& e) { return e.kind == NodeKind::text && *e.text() == text && !e.removing; });
    return r ? NodeRef(host_, r->identity) : NodeRef();
}

NodeRef NodeRef::findLabel(const std::string& label) const {
    // The outermost view so labelled: a button before the text inside it.
    auto r = findFirst(element(), [&](const Element& e) {
        if (e.removing || e.kind == NodeKind::list) return false;
        if (auto a = e.effectAs<AccessibilityEffect>(); a && a->label) return *a->label == label;
        // The search goes on, and the match falls on the element that carries the label itself.
        if (explicitLabel(e)) return false;  // labelled by a modifier around or inside it
        if (e.kind == NodeKind::button || e.kind == NodeKind::text || e.kind == NodeKind::textField)
            return labelOf(e) == label;
        return false;
    });
    return r ? NodeRef(host_, r->identity) : NodeRef();
}

NodeRef NodeRef::findKind(const std::string& kind) const {
    auto r = findFirst(element(), [&](const Element& e) { return e.kindName() == kind && !e.removing; });
    return r ? NodeRef(host_, r->identity) : NodeRef();
}

Point NodeRef::center() const {
    const Rect f = presentedFrame();
    return Point(f.midX(), f.midY());
}

void NodeRef::click() const {
    // Taken once, so the release lands where the press did even if the press moves or resizes the
    // view.
    const Point p = center();
    host_->mouseDown(p);
    host_->mouseUp(p);
}
void NodeRef::press() const { host_->mouseDown(center()); }
void NodeRef::release() const { host_->mouseUp(center()); }
void NodeRef::hover() const { host_->hoverEnter(identity_); }
void NodeRef::unhover() const { host_->hoverLeave(identity_); }

void NodeRef::drag(Point fromLocal, Point toLocal, int steps) const {
    // Read before the press, so the path stays fixed if the view follows the pointer. Both points
    // are offsets from the top left of this frame.
    const Rect f = presentedFrame();
    const Point a(f.minX() + fromLocal.x, f.minY() + fromLocal.y);
    const Point b(f.minX() + toLocal.x, f.minY() + toLocal.y);
    host_->mouseDown(a);
    // At least one move is sent, even for zero or negative `steps`. With 4 steps from x 10 to x 30
    // the moves go to 15, 20, 25 and 30.
    for (int i = 1; i <= std::max(1, steps); ++i) {
        const double t = double(i) / double(std::max(1, steps));
        host_->mouseDragged(Point(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t));
    }
    host_->mouseUp(b);
}

void NodeRef::type(const std::string& text) const {
    // The text is sent to the host without an identity, so focus has to be on this view first.
    focus();
    host_->typeText(text);
}
void NodeRef::focus() const { host_->focus(identity_); }
void NodeRef::increment() const { host_->adjust(identity_, AccessibilityAdjustment::increment); }
void NodeRef::decrement() const { host_->adjust(identity_, AccessibilityAdjustment::decrement); }
void NodeRef::scroll(double dx, double dy) const { host_->scrollWheel(center(), dx, dy); }

std::vector<std::string> NodeRef::menuItems() const {
    std::vector<std::string> out;
    std::function<void(const std::vector<MenuItem>&)> add = [&](const std::vector<MenuItem>& items) {
        for (auto& i : items) {
            if (i.kind == MenuItem::Kind::divider)
                out.push_back("—");
            else if (i.kind == MenuItem::Kind::section)
                add(i.items);
            else
                out.push_back(i.checked ? "✓ " + i.title : i.title);
        }
    };
    add(host_->menuItemsOf(identity_));
    return out;
}

void NodeRef::chooseMenuItem(const std::string& title) const {
    // Takes the first enabled button with this title, looking into sections on the way, and stops
    // there so that one action runs at most. The title is compared without the check mark that
    // `menuItems` puts in front.
    std::function<bool(const std::vector<MenuItem>&)> choose = [&](const std::vector<MenuItem>& items) {
        for (auto& i : items) {
            if (i.kind == MenuItem::Kind::section && choose(i.items)) return true;
            if (i.kind == MenuItem::Kind::button && i.title == title && i.enabled) {
                if (i.action) i.action();
                return true;
            }
        }
        return false;
    };
    choose(host_->menuItemsOf(identity_));
    // Done whether or not an item matched, after the action has had its chance to change state.
    host_->invalidate();
}

}  // namespace pellucor::platform::ui
