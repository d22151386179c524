#pragma once

// The evaluated, laid-out tree that a host keeps for its views and that the
// renderer draws. Every element is one primitive or one modifier; views of the
// caller's own types stay in the tree as `component` elements with their body
// as the single child.
//
// Drawing walk (the renderer's contract):
//   - call `ViewHost::update()`, then walk from `ViewHost::root()`;
//   - at each element, draw `drawOrder()` back to front (a background's
//     secondary view comes before its main child, an overlay's after);
//   - `presented` holds what to draw now: the frame (host coordinates, origin
//     at the top left, y down), the opacity of an `opacity` effect, and the
//     transition state of an element entering or leaving;
//   - effects (`effect()`) apply to the element's whole subtree: shadow, blur,
//     brightness, saturation, compositing group, blend mode, scale and
//     rotation about an anchor of the element's frame, clip shape, mask (the
//     mask view is the second child, laid out like an overlay);
//   - leaves: `text` (its `textLayout` lines, `env->font`, `foreground()`),
//     `shape` (outline from `Shape::outline(frame)`, filled, stroked on the
//     outline or stroked inside it with `shapeStyle()`), `color`, `gradient`,
//     `image` (symbol name, application icon or pixels) and `divider`;
//   - a `scroll` element clips its content to its frame unless clipping is
//     turned off; its content is already placed at the scroll offset;
//   - elements with `removing` set are leaving: draw them at their last
//     frame with their transition state; they take no part in layout.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/inline_vector.h"
#include "platform/ui/view.h"

namespace pellucor::platform::ui {

struct ProposedSize {
    std::optional<double> width;
    std::optional<double> height;
    friend bool operator==(const ProposedSize&, const ProposedSize&) = default;
};

// One answer of an element to a size proposal, kept for the layout pass.
struct SizeCacheEntry {
    ProposedSize proposal;
    Size size;
};

struct Element;
struct IdentityRecord;

// A new change stamp, later than every one before it.
std::uint64_t takeChangeStamp();
// The newest stamp taken so far.
std::uint64_t latestChangeStamp();
// `e` changed what it draws: a new stamp on it and on the subtrees around it.
void markChanged(Element& e);

// While one is alive on this thread, changes marked one after another share
// one stamp, so marking climbs only to the first ancestor already carrying
// it instead of to the root: a phase that changes every element (laying out
// or presenting a whole new tree) climbs each path once. Nobody can tell the
// shared stamps from separate ones: a stamp taken or `latestChangeStamp()`
// read in between starts a new one.
class SharedChangeStamps {
  public:
    SharedChangeStamps();
    ~SharedChangeStamps();
    SharedChangeStamps(const SharedChangeStamps&) = delete;
    SharedChangeStamps& operator=(const SharedChangeStamps&) = delete;
};

struct Element {
    std::string identity;
    detail::NodeKind kind = detail::NodeKind::empty;
    std::shared_ptr<const detail::Node> node;
    std::shared_ptr<const EnvironmentValues> env;
    Element* parent = nullptr;
    std::vector<std::unique_ptr<Element>> children;

    // A view value of the caller's own type: the host's copy of it and its storage.
    std::shared_ptr<void> componentValue;
    std::shared_ptr<detail::ComponentStorage> storage;
    std::string componentName;

    // Layout results.
    Rect frame;
    std::optional<Axis> stackAxis;  // the axis of the stack this element sits in
    TextLayout textLayout;          // of a text or text field
    Size contentSize;               // of a scroll view's content
    bool removing = false;
    bool outOfFlow = false;  // presented content (a sheet), laid out on its own
    // The animation changes of this element take in the evaluation that made it.
    std::optional<Animation> animation;

    struct Presented {
        Rect frame;
        double opacity = 1;
        TransitionState transition;
        std::optional<RGBA> color;                // the foreground of a text, shape or colour, as animated
        double scaleX = 1, scaleY = 1;            // of a scale effect, as animated
        double rotation = 0;                      // of a rotation effect, in degrees, as animated
        std::optional<std::string> outgoingText;  // a text's previous content during its content transition
        double contentProgress = 1;
        friend bool operator==(const Presented&, const Presented&) = default;
    } presented;

    // Change stamps, for what runs after the host (the damage tracker):
    // `changedAt` is the stamp of the last change to what this element
    // itself draws or where (made, placed or presented differently, its
    // children replaced, added, removed or reordered); `subtreeChangedAt` is
    // never older than any stamp in its subtree. Stamps only grow, so
    // "changed since I last looked" is one comparison with `latestChangeStamp()`
    // taken then.
    std::uint64_t changedAt = 0;
    std::uint64_t subtreeChangedAt = 0;

    // Most elements are asked two or three proposals a pass: those stay in place.
    mutable InlineVector<SizeCacheEntry, 3> sizeCache;
    // The proposal this element was last placed with; placing it again in
    // the same frame with the same proposal changes nothing below it, so the
    // engine stops there until the host marks it (its subtree changed).
    std::optional<ProposedSize> placedWith;
    // The host's record of this identity while the element is in its tree
    // (kept by its index), so its phases reach it without a lookup.
    IdentityRecord* record = nullptr;

    ~Element();

    // A whole evaluation makes and drops every element of the tree: their
    // blocks are kept per thread for the next evaluation's (`KeptBlocks`).
    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size) noexcept;

    const detail::Effect* effect() const;
    template <typename E>
    const E* effectAs() const {
        auto e = effect();
        return e ? std::get_if<E>(e) : nullptr;
    }
    template <typename D>
    const D* data() const {
        return node ? std::get_if<D>(&node->payload) : nullptr;
    }
    const std::string* text() const;
    // The style a shape, text or symbol is painted with, resolved for its appearance.
    std::optional<RGBA> foreground() const;
    std::optional<ShapeStyle> shapeStyle() const;
    // Children back to front.
    std::vector<const Element*> drawOrder() const;
    // The same, kept in place for the usual few children: no allocation per
    // element and frame.
    using DrawOrder = InlineVector<const Element*, 8>;
    DrawOrder drawOrderInPlace() const;
    std::string kindName() const;
    // A modifier, button or view of one's own: it wraps one view and describes the same thing.
    bool isWrapper() const;
    // This element, then the wrapped views inside it, then the wrappers around it:
    // the first for which `pred` holds.
    const Element* locate(const std::function<bool(const Element&)>& pred) const;
};

}  // namespace pellucor::platform::ui
