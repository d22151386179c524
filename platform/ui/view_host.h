#pragma once

// Hosts a view tree: evaluates the bodies (keeping state by identity), lays
// the tree out in a size, delivers pointer, keyboard and scroll input by hit
// testing, runs animations on the foundation's clock and answers inspection
// queries for tests.
//
//     VirtualMainLoop loop;
//     ViewHost host(MyPanel{…}, Size{460, 400});
//     host.findText("Settings…").click();
//     loop.advance(0.1);
//     EXPECT_NEAR(host.findLabel("Pellucor Mosaq").presentedFrame().minX(), …);
//
// A window hosting views sizes itself from `fittingSize()` (the root's ideal
// size) and lays it out with `setSize`.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/foundation/clock.h"
#include "platform/ui/element.h"
#include "platform/ui/view.h"

namespace pellucor::platform::ui {

class ViewHost;
class WindowPresenter;

// A handle on one element of a host's tree, by identity: it stays valid
// across re-evaluation for as long as the element is there.
class NodeRef {
  public:
    NodeRef() = default;
    NodeRef(ViewHost* host, std::string identity) : host_(host), identity_(std::move(identity)) {}

    bool exists() const;
    explicit operator bool() const { return exists(); }
    const std::string& identity() const { return identity_; }
    const Element& element() const;  // fails the test run when missing
    std::string kind() const;

    Rect frame() const;
    Rect presentedFrame() const;
    // The text of a text element, or the texts inside joined by spaces.
    std::string text() const;
    std::vector<std::string> texts() const;
    Font font() const;
    std::optional<RGBA> foreground() const;
    // Product of the presented opacities of this element and its ancestors.
    double opacity() const;
    bool isEnabled() const;
    AccessibilityTrait traits() const;
    std::string accessibilityLabel() const;
    std::string accessibilityValue() const;
    std::string accessibilityHint() const;
    std::optional<std::string> help() const;
    // The animation that last started on this element, if it is still running.
    std::optional<Animation> animation() const;
    // The nearest enclosing effect of the given type (this element first).
    template <typename E>
    const E* effect() const;

    NodeRef parent() const;
    std::vector<NodeRef> children() const;
    NodeRef findText(const std::string& text) const;
    NodeRef findLabel(const std::string& label) const;
    NodeRef findKind(const std::string& kind) const;

    // Input, at the element's presented frame.
    void click() const;
    void press() const;
    void release() const;
    void hover() const;    // the pointer enters (only this element)
    void unhover() const;  // the pointer leaves (only this element)
    void drag(Point fromLocal, Point toLocal, int steps = 4) const;
    void type(const std::string& text) const;
    void focus() const;
    void increment() const;
    void decrement() const;
    void scroll(double dx, double dy) const;
    Point center() const;
    // Menus: the titles of the items (sections flattened, "—" for a divider) and choosing one.
    std::vector<std::string> menuItems() const;
    void chooseMenuItem(const std::string& title) const;

  private:
    const Element* find() const;
    ViewHost* host_ = nullptr;
    std::string identity_;
};

class ViewHost {
  public:
    // `size` none: the host takes the root's fitting size. The clock defaults
    // to the main run loop's clock.
    explicit ViewHost(View root, std::optional<Size> size = std::nullopt, Clock* clock = nullptr);
    ~ViewHost();
    ViewHost(const ViewHost&) = delete;
    ViewHost& operator=(const ViewHost&) = delete;

    void setRoot(View root);
    void setSize(std::optional<Size> size);
    Size size();
    Size fittingSize();
    void setEnvironment(std::function<void(EnvironmentValues&)> change);
    void setTextMeasurer(std::shared_ptr<const TextMeasurer> measurer);
    // The window hosting the tree, which opens its menus and shows its confirmations.
    void setPresenter(std::shared_ptr<WindowPresenter> presenter);
    const TextMeasurer& textMeasurer() const { return *measurer_; }

    // Evaluates what changed, lays out, and brings the presentation to the clock's now.
    void update();
    bool needsUpdate() const;
    // Told (once per batch) when something must be evaluated again.
    std::function<void()> onNeedsUpdate;
    // Has the main run loop evaluate what changed on its next pass.
    void scheduleUpdatesOnMainLoop();
    // Whether an animation or transition is still running.
    bool isAnimating();

    const Element* root();
    NodeRef rootRef();
    NodeRef findText(const std::string& text);
    NodeRef findLabel(const std::string& label);
    NodeRef findIdentifier(const std::string& identifier);
    NodeRef findKind(const std::string& kind);
    // The first view that reads like `view`: a text by its content.
    NodeRef find(const View& view);
    std::vector<NodeRef> findAll(const std::function<bool(const Element&)>& predicate);
    NodeRef ref(const Element* element) { return NodeRef(this, element ? element->identity : ""); }
    const Element* element(const std::string& identity);

    // Pointer input in host coordinates.
    void mouseDown(Point p);
    void mouseDragged(Point p);
    void mouseUp(Point p);
    void mouseMoved(Point p);
    void mouseExited();
    void scrollWheel(Point p, double dx, double dy);
    // Keyboard input to the focused view (then key handlers and shortcuts).
    void keyDown(const KeyEvent& event);
    void typeText(const std::string& text);
    void press(Key key, EventModifiers modifiers = {}) { keyDown(KeyEvent{key, "", modifiers}); }
    std::optional<std::string> focusedIdentity() const;

    // Hover delivered one element at a time, in any order.
    void hoverEnter(const std::string& identity);
    void hoverLeave(const std::string& identity);
    void adjust(const std::string& identity, AccessibilityAdjustment direction);
    void focus(const std::string& identity);
    // Presses the element's button as a click would (also when it has no frame yet).
    void activate(const std::string& identity);

    const Element* hitTest(Point p);
    // The animation running on the element, if any.
    std::optional<Animation> runningAnimation(const std::string& identity);
    // Evaluates everything again at the next update (after a change the host cannot see).
    void invalidate();
    double now() const;
    std::vector<MenuItem> menuItemsOf(const std::string& identity);
    // How many identities the host remembers state, animations and values for:
    // never more than the tree holds.
    std::size_t identityRecordCount() const;

  private:
    friend class NodeRef;
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::shared_ptr<const TextMeasurer> measurer_;
};

template <typename E>
const E* NodeRef::effect() const {
    for (auto e = find(); e; e = e->parent) {
        if (auto x = e->effectAs<E>()) return x;
    }
    return nullptr;
}

}  // namespace pellucor::platform::ui
