/*
 * Gives tree elements their storage, change stamps and drawing queries. Stamps come from one
 * counter shared by all threads; marking an element carries its stamp up through the parents, so a
 * walk can skip a subtree whose stamp is old. Style queries look at the node's own payload before
 * the environment, and draw order is derived from the children and the element's kind.
 */
#include "platform/ui/element.h"

#include <atomic>
#include <utility>

#include "platform/ui/kept_blocks.h"
#include "platform/ui/node_kind_traits.h"
#include "platform/ui/state.h"

namespace pellucor::platform::ui {

using namespace detail;

namespace {
// The first stamp handed out is 1, so 0 can mean "none". Relaxed order is enough for unique,
// growing numbers, but it publishes no other data between threads.
std::atomic<std::uint64_t> changeStamps{0};

// This thread's open `SharedChangeStamps` scopes and the stamp its marks
// share (0: the next mark takes a new one).
thread_local int sharingScopes = 0;
thread_local std::uint64_t sharedStamp = 0;
}  // namespace

SharedChangeStamps::SharedChangeStamps() { ++sharingScopes; }
SharedChangeStamps::~SharedChangeStamps() {
    // Only the end of the outermost scope stops the sharing; nested scopes go on with the same
    // stamp.
    if (--sharingScopes == 0) sharedStamp = 0;
}

void* Element::operator new(std::size_t size) {
    // `operator delete` has to make the same size test, so that a block returns to the allocator
    // it came from.
    return size == sizeof(Element) ? KeptBlocks<sizeof(Element)>::take() : ::operator new(size);
}

void Element::operator delete(void* block, std::size_t size) noexcept {
    if (size == sizeof(Element)) return KeptBlocks<sizeof(Element)>::give(block);
    ::operator delete(block);
}

std::uint64_t takeChangeStamp() {
    // Ends the sharing, so a change marked after this call gets a later stamp than the one
    // returned and compares as newer.
    sharedStamp = 0;
    return changeStamps.fetch_add(1, std::memory_order_relaxed) + 1;
}
std::uint64_t latestChangeStamp() {
    sharedStamp = 0;
    return changeStamps.load(std::memory_order_relaxed);
}

void markChanged(Element& e) {
    // A shared stamp is still the newest one (no other thread took one since).
    std::uint64_t stamp = sharedStamp;
    if (stamp == 0 || changeStamps.load(std::memory_order_relaxed) != stamp) {
        stamp = takeChangeStamp();
        // Has to follow `takeChangeStamp()`, which resets the shared stamp to 0.
        if (sharingScopes) sharedStamp = stamp;
    }
    e.changedAt = stamp;
    // Every ancestor carries at least what its subtree does: one that
    // already carries this stamp has its own ancestors carrying it too.
    for (Element* x = &e; x && x->subtreeChangedAt < stamp; x = x->parent)
        x->subtreeChangedAt = stamp;
}

Element::~Element() {
    // The destructor's body runs before the members are released, so the pointer is still valid
    // here.
    if (componentValue) unregisterComponent(componentValue.get());
}

const Effect* Element::effect() const {
    if (kind != NodeKind::effect || !node) return nullptr;
    return std::get_if<Effect>(&node->payload);
}

const std::string* Element::text() const {
    auto d = data<TextData>();
    return d ? &d->text : nullptr;
}

std::optional<ShapeStyle> Element::shapeStyle() const {
    if (auto d = data<ShapeData>(); d && kind == NodeKind::shape && d->style) return d->style;
    if (auto c = data<ColorData>(); c && kind == NodeKind::color) return ShapeStyle(c->color);
    if (auto g = data<GradientData>(); g && kind == NodeKind::gradient) return ShapeStyle(g->gradient);
    if (env && env->foregroundStyle) return env->foregroundStyle;
    return std::nullopt;
}

std::optional<RGBA> Element::foreground() const {
    if (!env) return std::nullopt;
    auto style = shapeStyle();
    if (style) return style->resolve(env->appearance);
    // A leaf without any style falls back to black in light appearances and white in dark ones;
    // other kinds have no foreground then.
    if (traitsOf(kind).isLeaf) return Color::dynamic(Color::black(), Color::white()).resolve(env->appearance);
    return std::nullopt;
}

Element::DrawOrder Element::drawOrderInPlace() const {
    DrawOrder out;
    for (auto& c : children)
        out.push_back(c.get());
    if (kind == NodeKind::background && out.size() >= 2) std::swap(out[0], out[1]);
    if (effectAs<MaskEffect>() && out.size() >= 2) out.resize(1);  // the mask is drawn as a mask, not as content
    return out;
}

std::vector<const Element*> Element::drawOrder() const {
    const DrawOrder order = drawOrderInPlace();
    return std::vector<const Element*>(order.begin(), order.end());
}

bool Element::isWrapper() const { return traitsOf(kind).isWrapper; }

const Element* Element::locate(const std::function<bool(const Element&)>& pred) const {
    for (const Element* e = this;;) {
        if (pred(*e)) return e;
        if (!e->isWrapper() || e->children.empty()) break;
        e = e->children.front().get();
    }
    // The climb goes on only while the element is its wrapper's first child, so one standing
    // second, such as an overlay's secondary view, does not answer for the wrapper around it.
    for (const Element* e = this; e->parent && e->parent->isWrapper() && !e->parent->children.empty() &&
                                  e->parent->children.front().get() == e;) {
        e = e->parent;
        if (pred(*e)) return e;
    }
    return nullptr;
}

std::string Element::kindName() const {
    if (kind == NodeKind::component) return componentName;
    return std::string(traitsOf(kind).name);
}

}  // namespace pellucor::platform::ui
