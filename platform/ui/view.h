/*
 * Builds immutable trees of nodes that describe a user interface; the code here describes views
 * and neither lays out nor draws them. Each `View` is a shared pointer to a const node, and
 * modifiers are const calls that return another view, leaving the one they are called on as it
 * was. A value of a caller's own type is copied, with its type erased, into a component node along
 * with functions that clone it, compare it and ask for its body. That body runs when a reader of
 * the tree asks for it, not when the view is made. The templates come last because they need the
 * complete node type, whose payload in turn needs a complete `View`.
 */
#pragma once

// Views as values. A `View` is an immutable description: a primitive (text,
// shape, image, stack …), a modifier wrapping another view, or a view value of
// the caller's own type whose `body()` describes it. Modifiers chain and wrap,
// each a small node with one job, so the host evaluates, lays out, draws and
// hit-tests one kind of tree.
//
//     View body() const {
//         return VStack(HorizontalAlignment::leading, 4, {
//             Text("Title").font(Font::system(15, Font::Weight::semibold)),
//             Text(detail).foregroundStyle(House::inkSecondary()),
//         })
//         .padding(EdgeInsets{.top = 18, .leading = 20, .bottom = 12, .trailing = 20});
//     }
//
// A view value of one's own is any copyable type with `View body() const`; it
// converts to `View` implicitly (write `View(MyView{…}).padding(4)` to put a
// modifier on it directly).

#include <any>
#include <concepts>
#include <functional>
#include <initializer_list>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <variant>
#include <vector>

#include "platform/geometry/geometry.h"
#include "platform/ui/animation.h"
#include "platform/ui/color.h"
#include "platform/ui/environment.h"
#include "platform/ui/font.h"
#include "platform/ui/kept_blocks.h"
#include "platform/ui/shape.h"
#include "platform/ui/state.h"

namespace pellucor::platform::ui {

inline constexpr double infinity = std::numeric_limits<double>::infinity();

enum class Axis { horizontal, vertical };
enum class ContentMode { fit, fill };
enum class HorizontalAlignment { leading, center, trailing };
enum class VerticalAlignment { top, center, bottom, firstTextBaseline, lastTextBaseline };

// A pair of alignments, one per axis. Both fields start at center, so `center()` can return an
// empty initialiser, and the four edge names leave the other axis centred: `top()` is {center,
// top}.
struct Alignment {
    HorizontalAlignment horizontal = HorizontalAlignment::center;
    VerticalAlignment vertical = VerticalAlignment::center;

    static constexpr Alignment center() { return {}; }
    static constexpr Alignment top() { return {HorizontalAlignment::center, VerticalAlignment::top}; }
    static constexpr Alignment bottom() { return {HorizontalAlignment::center, VerticalAlignment::bottom}; }
    static constexpr Alignment leading() { return {HorizontalAlignment::leading, VerticalAlignment::center}; }
    static constexpr Alignment trailing() { return {HorizontalAlignment::trailing, VerticalAlignment::center}; }
    static constexpr Alignment topLeading() { return {HorizontalAlignment::leading, VerticalAlignment::top}; }
    static constexpr Alignment topTrailing() { return {HorizontalAlignment::trailing, VerticalAlignment::top}; }
    static constexpr Alignment bottomLeading() { return {HorizontalAlignment::leading, VerticalAlignment::bottom}; }
    static constexpr Alignment bottomTrailing() { return {HorizontalAlignment::trailing, VerticalAlignment::bottom}; }
    friend constexpr bool operator==(const Alignment&, const Alignment&) = default;
};

struct EdgeInsets {
    double top = 0;
    double leading = 0;
    double bottom = 0;
    double trailing = 0;
    friend constexpr bool operator==(const EdgeInsets&, const EdgeInsets&) = default;
};

// A set of edges, for padding and margins.
struct Edges {
    // One bit per edge: top 1, leading 2, bottom 4, trailing 8. The values must stay distinct
    // powers of two, because the combined sets are spelled out from them: horizontal is 2 | 8 =
    // 10, vertical is 1 | 4 = 5 and all is 15.
    unsigned bits = 0;
    static constexpr Edges top() { return {1}; }
    static constexpr Edges leading() { return {2}; }
    static constexpr Edges bottom() { return {4}; }
    static constexpr Edges trailing() { return {8}; }
    static constexpr Edges horizontal() { return {2 | 8}; }
    static constexpr Edges vertical() { return {1 | 4}; }
    static constexpr Edges all() { return {15}; }
    constexpr Edges operator|(Edges other) const { return {bits | other.bits}; }
    // True only when every edge of `e` is in this set. With horizontal (10), leading gives 10 & 2
    // = 2 and is found, while all gives 10 & 15 = 10, not 15, and is not. An empty `e` is
    // contained in every set, unlike in `EventModifiers::has`.
    constexpr bool has(Edges e) const { return (bits & e.bits) == e.bits; }
};

// Where a flexible frame's limits lie; every field is optional.
struct Frame {
    // An empty limit means the caller set none, which is different from a limit of zero. The
    // trailing underscores leave the plain names free for the setters below.
    std::optional<double> minWidth_, idealWidth_, maxWidth_;
    std::optional<double> minHeight_, idealHeight_, maxHeight_;
    Alignment alignment_ = Alignment::center();

    // Each setter assigns in place and then, through the comma operator, yields the same object,
    // so calls can be chained on a temporary, as in `Frame().minWidth(100).maxWidth(infinity)`.
    // The result is a reference: pass it on within the same expression or copy it, since a
    // reference kept to a temporary would dangle.
    Frame& minWidth(double v) { return minWidth_ = v, *this; }
    Frame& idealWidth(double v) { return idealWidth_ = v, *this; }
    Frame& maxWidth(double v) { return maxWidth_ = v, *this; }
    Frame& minHeight(double v) { return minHeight_ = v, *this; }
    Frame& idealHeight(double v) { return idealHeight_ = v, *this; }
    Frame& maxHeight(double v) { return maxHeight_ = v, *this; }
    Frame& alignment(Alignment a) { return alignment_ = a, *this; }
};

// The sizing rule of one grid column. The factories below fill the fields by position, so their
// values must follow the order of declaration: kind, minimum, maximum, spacing, alignment.
struct GridItem {
    enum class Kind { fixed, flexible };
    Kind kind = Kind::flexible;
    double minimum = 10;
    double maximum = infinity;
    std::optional<double> spacing;
    Alignment alignment = Alignment::center();

    static GridItem fixed(double size, std::optional<double> spacing = std::nullopt) {
        // A fixed item carries its size as both minimum and maximum, so `fixed(40)` has the range
        // 40 to 40 and a reader can use the two limits without looking at the kind.
        return {Kind::fixed, size, size, spacing, Alignment::center()};
    }
    // These defaults repeat the field initialisers above, so that `GridItem{}` and
    // `GridItem::flexible()` describe the same column; change both together.
    static GridItem flexible(double minimum = 10, double maximum = infinity,
                             std::optional<double> spacing = std::nullopt) {
        return {Kind::flexible, minimum, maximum, spacing, Alignment::center()};
    }
};

// An image: a system symbol by name, an application's icon, or a bitmap.
struct Image {
    // The kind decides how `name` and `pixels` are to be read: a bitmap has an empty name, and
    // only `bitmap()` sets pixels.
    enum class Kind { symbol, appIcon, bitmap, named };
    Kind kind = Kind::symbol;
    std::string name;  // symbol or image name, or the application's bundle identifier
    Size intrinsicSize;
    // The pixel rows are const and shared, so copying an image, as each `with…` method does,
    // copies a pointer and not the bytes, and no copy can alter another's pixels.
    std::shared_ptr<const std::vector<unsigned char>> pixels;  // RGBA rows, for bitmaps
    bool resizable = false;
    bool templateRendering = false;
    enum class RenderingMode { monochrome, hierarchical, multicolor };
    RenderingMode renderingMode = RenderingMode::monochrome;

    static Image systemName(std::string name) { return make(Kind::symbol, std::move(name), {}); }
    static Image appIcon(std::string bundleID, Size size = {32, 32}) {
        return make(Kind::appIcon, std::move(bundleID), size);
    }
    // Pixels may be left out; the image then still has its kind and size, so a reader must test
    // the pointer before using it.
    static Image bitmap(Size size, std::shared_ptr<const std::vector<unsigned char>> pixels = nullptr) {
        Image i = make(Kind::bitmap, "", size);
        i.pixels = std::move(pixels);
        return i;
    }
    static Image named(std::string name, Size size) { return make(Kind::named, std::move(name), size); }
    // The name of the icon the workspace gives an application it cannot find.
    static constexpr const char* genericApplicationIconName = "GenericApplicationIcon";
    // Works on a copy and returns it, so the image it is called on keeps its mode and one image
    // can serve as the base of several variants.
    Image withRenderingMode(RenderingMode mode) const {
        Image i = *this;
        i.renderingMode = mode;
        return i;
    }
    // The common path of the factories. It sets only kind, name and size, leaving pixels null and
    // the resizable and rendering settings at their defaults.
    static Image make(Kind kind, std::string name, Size size) {
        Image i;
        i.kind = kind;
        i.name = std::move(name);
        i.intrinsicSize = size;
        return i;
    }
    Image withResizable() const {
        Image i = *this;
        i.resizable = true;
        return i;
    }
};

// A bit set written as an enum. The underlying type is fixed as unsigned, so a combination such as
// button | selected = 3 is a valid value although no enumerator names it; test it with `hasTrait`
// and not with `==` or a switch.
enum class AccessibilityTrait : unsigned {
    none = 0,
    button = 1,
    selected = 2,
    header = 4,
    image = 8,
    staticText = 16,
    toggle = 32,
    link = 64,
    adjustable = 128,
};
// A scoped enum has no built-in `|`, so both sides go through unsigned and the result is cast
// back.
inline AccessibilityTrait operator|(AccessibilityTrait a, AccessibilityTrait b) {
    return AccessibilityTrait(unsigned(a) | unsigned(b));
}
// True when the two share at least one bit, not when all of `t` is present: button | selected (3)
// tested against selected | header (6) gives 2, hence true. Pass one trait at a time to ask about
// exactly that trait. Testing for `none` is always false.
inline bool hasTrait(AccessibilityTrait set, AccessibilityTrait t) { return (unsigned(set) & unsigned(t)) != 0; }

enum class AccessibilityChildBehavior { contain, combine, ignore };
enum class AccessibilityAdjustment { increment, decrement };

enum class BlendMode { normal, destinationOut, multiply, screen, plusLighter };

// Keys and modifiers of keyboard events.
enum class Key {
    character,
    returnKey,
    escape,
    deleteKey,
    forwardDelete,
    tab,
    space,
    leftArrow,
    rightArrow,
    upArrow,
    downArrow,
    home,
    end
};

struct EventModifiers {
    unsigned bits = 0;
    static constexpr EventModifiers none() { return {0}; }
    static constexpr EventModifiers shift() { return {1}; }
    static constexpr EventModifiers control() { return {2}; }
    static constexpr EventModifiers option() { return {4}; }
    static constexpr EventModifiers command() { return {8}; }
    constexpr EventModifiers operator|(EventModifiers o) const { return {bits | o.bits}; }
    // True when all of `o` is held, whatever else is held too: command | shift (9) has command
    // (8). An empty `o` gives false, so asking for `none()` never succeeds; compare with `==` to
    // ask for an exact set, including an empty one.
    constexpr bool has(EventModifiers o) const { return (bits & o.bits) == o.bits && o.bits != 0; }
    friend constexpr bool operator==(const EventModifiers&, const EventModifiers&) = default;
};

struct KeyEvent {
    Key key = Key::character;
    std::string characters;
    EventModifiers modifiers;
};

struct KeyboardShortcut {
    Key key = Key::returnKey;
    std::string character;
    EventModifiers modifiers;
    // Return with no modifiers; the character stays empty because the key alone names the
    // shortcut. `cancelAction` does the same with Escape.
    static KeyboardShortcut defaultAction() { return {Key::returnKey, "", {}}; }
    static KeyboardShortcut cancelAction() { return {Key::escape, "", {}}; }
    bool matches(const KeyEvent& e) const;
};

struct DragValue {
    Point startLocation;
    Point location;
    // The signed distance from the start to the present location: a drag from (10, 20) to (4, 50)
    // gives (-6, 30).
    Vector translation() const { return {location.x - startLocation.x, location.y - startLocation.y}; }
};

enum class CoordinateSpace { local, global };

struct DragGesture {
    double minimumDistance = 10;
    CoordinateSpace coordinateSpace = CoordinateSpace::local;
    // Both callbacks start empty, and calling an empty `std::function` throws, so whoever runs the
    // gesture must test each one first.
    std::function<void(const DragValue&)> changed;
    std::function<void(const DragValue&)> ended;

    DragGesture(double minimumDistance = 10, CoordinateSpace space = CoordinateSpace::local)
        : minimumDistance(minimumDistance), coordinateSpace(space) {}
    // Replaces any earlier callback, so the last one set is kept, and returns the gesture itself
    // for chaining. `View::gesture` takes its argument by value, so a chain on a temporary can be
    // passed to it directly.
    DragGesture& onChanged(std::function<void(const DragValue&)> f) { return changed = std::move(f), *this; }
    DragGesture& onEnded(std::function<void(const DragValue&)> f) { return ended = std::move(f), *this; }
};

enum class HoverPhaseKind { active, ended };
struct HoverPhase {
    HoverPhaseKind kind = HoverPhaseKind::ended;
    Point location;  // in the view's own coordinates, while active
};

struct ScrollIndicatorVisibility {
    enum class Kind { automatic, visible, hidden, never };
    Kind kind = Kind::automatic;
};

enum class ContentMarginPlacement { automatic, scrollContent, scrollIndicators };

// Declared ahead because the `ViewValue` concept below names it before the class is defined. The
// two styles are declared ahead for the modifiers that take pointers to them.
class View;
struct ButtonStyle;
struct LabelStyle;

// Items of a button-style menu.
struct MenuItem {
    // One type serves all three kinds: a button uses the action and the checked mark, a section
    // uses `items`, and a divider uses neither. The factories fill the fields by position, so
    // adding or moving a field means changing all three of them.
    enum class Kind { button, section, divider };
    Kind kind = Kind::button;
    std::string title;
    std::function<void()> action;
    bool checked = false;
    bool enabled = true;
    // A vector of the enclosing type, which the standard library allows while that type is still
    // incomplete. It lets sections nest to any depth.
    std::vector<MenuItem> items;  // of a section

    // Items come out enabled; to make one that is disabled, clear `enabled` on the result.
    static MenuItem button(std::string title, std::function<void()> action, bool checked = false) {
        return {Kind::button, std::move(title), std::move(action), checked, true, {}};
    }
    static MenuItem section(std::string title, std::vector<MenuItem> items) {
        return {Kind::section, std::move(title), nullptr, false, true, std::move(items)};
    }
    static MenuItem divider() { return {Kind::divider, "", nullptr, false, true, {}}; }
};

enum class ButtonRole { none, cancel, destructive };
struct DialogButton {
    std::string title;
    ButtonRole role = ButtonRole::none;
    std::function<void()> action;
};

namespace detail {
struct Node;

// `v` is const here, so a type whose `body()` is not const does not qualify. Copying is required
// because the view keeps its own copy of the value. `View` has no `body()` and so does not match,
// which keeps the converting constructor away from plain copies of a view.
template <typename T>
concept ViewValue = requires(const T& v) {
    { v.body() } -> std::convertible_to<View>;
}
&&std::copy_constructible<T>;
}  // namespace detail

// Copying a view copies one shared pointer, so passing views by value and listing them in braces
// is cheap, and a subtree may appear in several places at once. This sharing depends on nodes
// being const once a view holds them: fill a node in first, then hand it over.
class View {
  public:
    View();  // nothing
    // Not explicit, so a function declared to return a `View` can return a const node pointer
    // directly. The view takes a share in the node's ownership.
    View(std::shared_ptr<const detail::Node> node) : node_(std::move(node)) {}
    template <detail::ViewValue T>
    View(const T& value);

    const std::shared_ptr<const detail::Node>& node() const { return node_; }
    bool isEmpty() const;

    // Layout.
    View frame(std::optional<double> width, std::optional<double> height,
               Alignment alignment = Alignment::center()) const;
    View frame(const Frame& frame) const;
    View fixedSize(bool horizontal = true, bool vertical = true) const;
    View fixedSize(Axis axis) const;
    View padding(double amount = 8) const;
    View padding(Edges edges, double amount = 8) const;
    View padding(EdgeInsets insets) const;
    View offset(double x, double y) const;
    View position(double x, double y) const;
    View layoutPriority(double priority) const;
    // Keeps width / height at `ratio` (none: the view's ideal ratio), fitting
    // inside the proposal or filling it.
    View aspectRatio(std::optional<double> ratio, ContentMode mode = ContentMode::fit) const;
    // Takes its room but draws nothing and takes no hits.
    View hidden(bool hidden = true) const;
    View background(View view, Alignment alignment = Alignment::center()) const;
    View background(ShapeStyle style) const;
    View overlay(View view, Alignment alignment = Alignment::center()) const;
    View id(std::string identity) const;

    // Text and colour, handed down to every view inside.
    View font(Font font) const;
    View fontWeight(Font::Weight weight) const;
    View monospacedDigit() const;
    View tracking(double amount) const;
    View lineSpacing(double amount) const;
    View lineLimit(std::optional<int> lines) const;
    View minimumScaleFactor(double factor) const;
    View multilineTextAlignment(TextAlignment alignment) const;
    View truncationMode(TruncationMode mode) const;
    View textSelection(bool enabled) const;
    View foregroundStyle(ShapeStyle style) const;
    View foregroundColor(Color color) const { return foregroundStyle(std::move(color)); }
    View tint(Color color) const;
    View disabled(bool disabled = true) const;
    View labelsHidden() const;
    View environment(std::function<void(EnvironmentValues&)> change) const;
    // `T` is deduced from both the key and the value, and the two must agree: a key of double with
    // the value 1 does not compile, while 1.0 does. Both are captured by copy, so the resulting
    // view does not depend on the caller's variables staying alive, and applying the change again
    // sets the same value.
    template <typename T>
    View environment(const EnvironmentKey<T>& key, T value) const {
        return environment([key, value](EnvironmentValues& env) { env.set(key, value); });
    }
    View colorScheme(ColorScheme scheme) const;

    // Drawing effects.
    View opacity(double value) const;
    View shadow(Color color, double radius, double x = 0, double y = 0) const;
    View blur(double radius, bool opaque = false) const;
    View brightness(double amount) const;
    View saturation(double amount) const;
    View compositingGroup() const;
    View blendMode(BlendMode mode) const;
    View scaleEffect(double scale, UnitPoint anchor = UnitPoint::center()) const;
    View scaleEffect(double x, double y, UnitPoint anchor) const;
    View rotationEffect(double degrees, UnitPoint anchor = UnitPoint::center()) const;
    View clipShape(Shape shape, FillStyle style = {}) const;
    // Clipping to a plain rectangle is the general shape clip with a fixed shape, so it needs no
    // effect of its own. `cornerRadius` works the same way with circular corners.
    View clipped() const { return clipShape(Shape::rectangle()); }
    View cornerRadius(double radius) const {
        return clipShape(Shape::roundedRectangle(radius, RoundedCornerStyle::circular));
    }
    View mask(View mask, Alignment alignment = Alignment::center()) const;
    View zIndex(double value) const;

    // Hit testing and pointer, keyboard and scroll input.
    View contentShape(Shape shape) const;
    View allowsHitTesting(bool enabled) const;
    View onTapGesture(std::function<void()> action) const;
    View gesture(DragGesture gesture) const;
    View onHover(std::function<void(bool)> action) const;
    View onContinuousHover(std::function<void(HoverPhase)> action) const;
    View onScroll(std::function<void(double dx, double dy)> action) const;
    View onKeyPress(std::function<bool(const KeyEvent&)> action) const;
    View keyboardShortcut(KeyboardShortcut shortcut) const;
    View onSubmit(std::function<void()> action) const;
    View onCancel(std::function<void()> action) const;
    View focused(Binding<bool> isFocused) const;
    View focusable(bool focusable = true) const;
    View help(std::string text) const;
    View buttonStyle(std::shared_ptr<const ButtonStyle> style) const;
    View labelStyle(std::shared_ptr<const LabelStyle> style) const;

    // Accessibility.
    View accessibilityLabel(std::string label) const;
    View accessibilityValue(std::string value) const;
    View accessibilityHint(std::string hint) const;
    View accessibilityIdentifier(std::string identifier) const;
    View accessibilityAddTraits(AccessibilityTrait traits) const;
    View accessibilityRemoveTraits(AccessibilityTrait traits) const;
    View accessibilityHidden(bool hidden = true) const;
    View accessibilityElement(AccessibilityChildBehavior children = AccessibilityChildBehavior::ignore) const;
    View accessibilityAdjustableAction(std::function<void(AccessibilityAdjustment)> action) const;

    // Life and change.
    View onAppear(std::function<void()> action) const;
    View onDisappear(std::function<void()> action) const;
    // The action's type takes part in deducing `T`, and a lambda gives nothing to deduce from, so
    // name the type when passing one: `onChange<int>(count, [](const int& was, const int& now) { …
    // })`.
    template <typename T>
    View onChange(const T& value, std::function<void(const T& oldValue, const T& newValue)> action,
                  bool initial = false) const;
    View onSizeChange(std::function<void(Size)> action) const;

    // Animation.
    template <typename T>
    View animation(std::optional<Animation> animation, const T& value) const;
    View transition(Transition transition) const;
    View contentTransition(ContentTransition transition) const;

    // Scroll views.
    View contentMargins(Edges edges, double amount,
                        ContentMarginPlacement placement = ContentMarginPlacement::automatic) const;
    View scrollClipDisabled(bool disabled = true) const;
    View scrollBounceBasedOnSize(bool basedOnSize = true) const;

    // Presentation.
    View sheet(Binding<bool> isPresented, std::function<View()> content) const;
    View confirmationDialog(std::string title, Binding<bool> isPresented, std::vector<DialogButton> actions,
                            std::string message = "") const;

  private:
    View wrap(std::shared_ptr<detail::Node> node) const;
    // The untyped half of `onChange`. The template wraps the value, its comparison and the action
    // in `std::any` terms, so that this part can be compiled once instead of for each `T`. Both
    // functions expect the type that `value` holds.
    View changedValue(std::any value, std::function<bool(const std::any&, const std::any&)> equal,
                      std::function<void(const std::any&, const std::any&)> action, bool initial) const;
    // The untyped half of `animation`, split off in the same way. It takes a comparison but no
    // action, and the animation itself may be absent.
    View animatedValue(std::optional<Animation> animation, std::any value,
                       std::function<bool(const std::any&, const std::any&)> equal) const;

    std::shared_ptr<const detail::Node> node_;
};

// --- Primitives -------------------------------------------------------------

View EmptyView();
View Text(std::string text);
View Spacer(std::optional<double> minLength = std::nullopt);
View Divider();
View ColorView(Color color);
View ImageView(Image image);
inline View Symbol(std::string name) { return ImageView(Image::systemName(std::move(name))); }

// A shape drawn as a view: filled with the foreground style unless it says otherwise.
View ShapeView(Shape shape);
View fill(Shape shape, ShapeStyle style, FillStyle fillStyle = {});
View stroke(Shape shape, ShapeStyle style, StrokeStyle strokeStyle = {});
// A stroke that lies inside the shape's edge.
View strokeBorder(Shape shape, ShapeStyle style, StrokeStyle strokeStyle = {});
// Sets the width and leaves the other stroke settings at their defaults. Passing a `StrokeStyle`
// selects the overload above, so the call does not come back here; `stroke` below follows the same
// pattern.
inline View strokeBorder(Shape shape, ShapeStyle style, double lineWidth) {
    StrokeStyle s;
    s.lineWidth = lineWidth;
    return strokeBorder(std::move(shape), std::move(style), s);
}
inline View stroke(Shape shape, ShapeStyle style, double lineWidth) {
    StrokeStyle s;
    s.lineWidth = lineWidth;
    return stroke(std::move(shape), std::move(style), s);
}
View GradientView(LinearGradient gradient);

View VStack(HorizontalAlignment alignment, std::optional<double> spacing, std::vector<View> children);
View HStack(VerticalAlignment alignment, std::optional<double> spacing, std::vector<View> children);
View ZStack(Alignment alignment, std::vector<View> children);
// The short forms centre their children and pass no spacing, which is not the same as a spacing of
// 0: an empty optional leaves the choice open to whoever lays the stack out.
inline View VStack(std::vector<View> children) {
    return VStack(HorizontalAlignment::center, std::nullopt, std::move(children));
}
inline View HStack(std::vector<View> children) {
    return HStack(VerticalAlignment::center, std::nullopt, std::move(children));
}
inline View ZStack(std::vector<View> children) { return ZStack(Alignment::center(), std::move(children)); }
View LazyVStack(HorizontalAlignment alignment, std::optional<double> spacing, std::vector<View> children);
View LazyVGrid(std::vector<GridItem> columns, HorizontalAlignment alignment, std::optional<double> spacing,
               std::vector<View> children);
// Views side by side in a list: a stack's children, laid out by the stack.
View Group(std::vector<View> children);

View ScrollView(Axis axis, View content, bool showsIndicators = true);
View GeometryReader(std::function<View(Size)> content);

// One view per element, each keyed by `key(element)` so that a view keeps its
// state (and animates) as elements move, come and go.
template <typename Data, typename KeyFn, typename BuildFn>
View ForEach(const Data& data, KeyFn key, BuildFn build);

// --- Controls ---------------------------------------------------------------

// What a button style sees of the button it draws.
struct ButtonStyleConfiguration {
    View label;
    bool isPressed = false;
    ButtonRole role = ButtonRole::none;
};

// A style is held through a pointer to const and `makeBody` is const, so one object can be shared
// by many buttons. What differs from button to button arrives in the configuration. The virtual
// destructor lets a derived style be destroyed through this base.
struct ButtonStyle {
    virtual ~ButtonStyle() = default;
    virtual View makeBody(const ButtonStyleConfiguration& configuration) const = 0;
};
// The label alone, without the platform's chrome.
std::shared_ptr<const ButtonStyle> PlainButtonStyle();

// What a label style sees of the label it draws.
struct LabelStyleConfiguration {
    View title;
    View icon;
};

// The counterpart of `ButtonStyle` for labels: it receives title and icon as finished views and
// returns the view that arranges them, and it may leave one out.
struct LabelStyle {
    virtual ~LabelStyle() = default;
    virtual View makeBody(const LabelStyleConfiguration& configuration) const = 0;
};
std::shared_ptr<const LabelStyle> TitleAndIconLabelStyle();
std::shared_ptr<const LabelStyle> TitleOnlyLabelStyle();
std::shared_ptr<const LabelStyle> IconOnlyLabelStyle();

// A title with a system symbol, drawn by the label style of its place (title and icon by default).
View Label(std::string title, std::string systemImage);
View Label(View title, View icon);

View Button(View label, std::function<void()> action, ButtonRole role = ButtonRole::none);
View Button(std::string title, std::function<void()> action, ButtonRole role = ButtonRole::none);
// A switch-style toggle: its label, then a 38 × 22 switch.
View Toggle(std::string title, Binding<bool> isOn);
View TextField(std::string label, Binding<std::string> text, std::string prompt = "");
// A menu shown as a button; choosing an item runs its action.
View Menu(View label, std::vector<MenuItem> items);

// --- Description nodes (for the host; views are built with the functions above)

namespace detail {

// Tells a reader which kind of node it holds and so which payload to expect; whoever makes a node
// must set the two to match. The many effects share the single kind `effect` and are told apart
// inside the `Effect` variant.
enum class NodeKind {
    empty,
    list,
    text,
    shape,
    image,
    color,
    gradient,
    spacer,
    divider,
    vstack,
    hstack,
    zstack,
    grid,
    scroll,
    geometry,
    component,
    frame,
    flexFrame,
    fixedSize,
    padding,
    offset,
    position,
    background,
    overlay,
    layoutPriority,
    aspectRatio,
    environment,
    effect,
    identity,
    button,
    textField,
    menu,
    sheet,
};

struct TextData {
    std::string text;
};
// The mode says which fields count. With `implicitFill` the style may be empty, to be supplied by
// the surrounding foreground style.
struct ShapeData {
    enum class Mode { implicitFill, fill, stroke, strokeBorder };
    Shape shape;
    Mode mode = Mode::implicitFill;
    std::optional<ShapeStyle> style;
    StrokeStyle strokeStyle;
    FillStyle fillStyle;
};
struct ImageData {
    Image image;
};
struct ColorData {
    Color color;
};
struct GradientData {
    LinearGradient gradient;
};
struct SpacerData {
    std::optional<double> minLength;
};
// Shared by the stacks, which align differently: a vertical one by a horizontal alignment, a
// horizontal one by a vertical alignment, and a depth stack by both through `alignment`.
struct StackData {
    HorizontalAlignment horizontal = HorizontalAlignment::center;
    VerticalAlignment vertical = VerticalAlignment::center;
    Alignment alignment;
    std::optional<double> spacing;
    bool lazy = false;
};
struct GridData {
    std::vector<GridItem> columns;
    HorizontalAlignment alignment = HorizontalAlignment::center;
    std::optional<double> spacing;
};
struct ScrollData {
    Axis axis = Axis::vertical;
    bool showsIndicators = true;
};
// The content is kept as a function because it needs a size; its view cannot be built before one
// is given.
struct GeometryData {
    std::function<View(Size)> content;
};
struct ComponentData {
    // Points to the type's `type_info`, which lives as long as the program, so nothing owns it. It
    // identifies what the untyped pointers below refer to: pass the functions a value of this type
    // only, since they cast without checking.
    const std::type_info* type = nullptr;
    std::size_t size = 0;
    // Owns the copy of the caller's value. Although the type is erased to void, the shared pointer
    // remembers how to destroy the original type.
    std::shared_ptr<const void> value;
    // Makes a separate, mutable copy of a value, whereas `value` itself stays const and may be
    // shared between views.
    std::function<std::shared_ptr<void>(const void*)> clone;
    std::function<View(const void*)> body;
    // The type's own equality, where it offers one: a value read outside its
    // body (a backdrop the renderer draws) changes its element when it differs.
    bool (*equal)(const void*, const void*) = nullptr;
};
// A fixed frame. Each dimension is optional on its own, so a width can be set while the height is
// left alone.
struct FrameData {
    std::optional<double> width, height;
    Alignment alignment;
};
struct FlexFrameData {
    Frame frame;
};
struct FixedSizeData {
    bool horizontal = true, vertical = true;
};
struct PaddingData {
    EdgeInsets insets;
};
// Has the same fields as `PositionData` but is a type of its own, so the payload variant can tell
// the two apart by type.
struct OffsetData {
    double x = 0, y = 0;
};
struct PositionData {
    double x = 0, y = 0;
};
struct SecondaryData {
    Alignment alignment;
};  // background/overlay: children = {main, secondary}
struct AspectData {
    std::optional<double> ratio;
    ContentMode mode = ContentMode::fit;
};
struct PriorityData {
    double priority = 0;
};
struct EnvironmentData {
    std::function<void(EnvironmentValues&)> change;
};
struct IdentityData {
    std::string id;
};
struct ButtonData {
    std::function<void()> action;
    ButtonRole role = ButtonRole::none;
};
struct TextFieldData {
    std::string label;
    Binding<std::string> text;
    std::string prompt;
};
struct MenuData {
    std::vector<MenuItem> items;
};
// The content is stored as a function and not as a view, so holding this data builds nothing for a
// sheet that is not shown.
struct SheetData {
    Binding<bool> isPresented;
    std::function<View()> content;
};

// Effects leave layout alone.
struct OpacityEffect {
    double value = 1;
};
struct ShadowEffect {
    Color color;
    double radius = 0, x = 0, y = 0;
};
struct BlurEffect {
    double radius = 0;
    bool opaque = false;
};
struct BrightnessEffect {
    double amount = 0;
};
struct SaturationEffect {
    double amount = 1;
};
struct CompositingGroupEffect {};
struct BlendModeEffect {
    BlendMode mode = BlendMode::normal;
};
struct ScaleEffect {
    double x = 1, y = 1;
    UnitPoint anchor;
};
struct RotationEffect {
    double degrees = 0;
    UnitPoint anchor;
};
struct ClipEffect {
    Shape shape;
    FillStyle style;
};
// Holds a whole view inside a payload. This is possible because `View` is complete by now and
// contains only a pointer to its node, which breaks the circle between the two types.
struct MaskEffect {
    View mask;
    Alignment alignment;
};
struct ZIndexEffect {
    double value = 0;
};
struct ContentShapeEffect {
    Shape shape;
};
struct HitTestingEffect {
    bool enabled = true;
};
struct TapEffect {
    std::function<void()> action;
};
struct DragEffect {
    DragGesture gesture;
};
struct HoverEffect {
    std::function<void(bool)> action;
};
struct ContinuousHoverEffect {
    std::function<void(HoverPhase)> action;
};
struct ScrollWheelEffect {
    std::function<void(double, double)> action;
};
struct KeyPressEffect {
    std::function<bool(const KeyEvent&)> action;
};
struct KeyboardShortcutEffect {
    KeyboardShortcut shortcut;
};
struct FocusEffect {
    Binding<bool> isFocused;
    bool focusable = true;
};
struct HelpEffect {
    std::string text;
};
// One record for the accessibility modifiers. Empty optionals mean that nothing was said, so
// `hidden` can tell an explicit false from no setting at all, and an empty label can be told from
// a missing one.
struct AccessibilityEffect {
    std::optional<std::string> label, value, hint, identifier;
    AccessibilityTrait addTraits = AccessibilityTrait::none;
    AccessibilityTrait removeTraits = AccessibilityTrait::none;
    std::optional<bool> hidden;
    std::optional<AccessibilityChildBehavior> element;
    std::function<void(AccessibilityAdjustment)> adjust;
};
// Serves both `onAppear` and `onDisappear`; each modifier takes one callback, so test a callback
// before calling it.
struct AppearEffect {
    std::function<void()> onAppear, onDisappear;
};
// The value with the means to use it. `equal` and `action` cast both arguments to the type of
// `value`, and `std::any_cast` throws when handed another type, so compare only values that come
// from the same `onChange<T>`.
struct ChangeEffect {
    std::any value;
    std::function<bool(const std::any&, const std::any&)> equal;
    std::function<void(const std::any&, const std::any&)> action;
    bool initial = false;
};
struct SizeEffect {
    std::function<void(Size)> action;
};
struct AnimationEffect {
    std::optional<Animation> animation;
    std::any value;
    std::function<bool(const std::any&, const std::any&)> equal;
};
struct TransitionEffect {
    Transition transition;
};
struct ContentTransitionEffect {
    ContentTransition transition;
};

using Effect =
    std::variant<OpacityEffect, ShadowEffect, BlurEffect, BrightnessEffect, SaturationEffect, CompositingGroupEffect,
                 BlendModeEffect, ScaleEffect, RotationEffect, ClipEffect, MaskEffect, ZIndexEffect, ContentShapeEffect,
                 HitTestingEffect, TapEffect, DragEffect, HoverEffect, ContinuousHoverEffect, ScrollWheelEffect,
                 KeyPressEffect, KeyboardShortcutEffect, FocusEffect, HelpEffect, AccessibilityEffect, AppearEffect,
                 ChangeEffect, SizeEffect, AnimationEffect, TransitionEffect, ContentTransitionEffect>;

using Payload =
    std::variant<std::monostate, TextData, ShapeData, ImageData, ColorData, GradientData, SpacerData, StackData,
                 GridData, ScrollData, GeometryData, ComponentData, FrameData, FlexFrameData, FixedSizeData,
                 PaddingData, OffsetData, PositionData, SecondaryData, PriorityData, AspectData, EnvironmentData,
                 Effect, IdentityData, ButtonData, TextFieldData, MenuData, SheetData>;

// A node's children: most nodes have one to three, whose blocks are kept.
using NodeChildren = std::vector<View, KeptBlockAllocator<View>>;
// A vector with another allocator is another type and cannot take over the argument's buffer, so a
// conversion is needed to bring a caller's plain vector into a node.
NodeChildren nodeChildren(std::vector<View>&& views);

// The default payload is `std::monostate`, the first alternative of the variant, so a node without
// data is valid as it stands. A node is filled in while mutable and then handed to a `View` as
// const.
struct Node {
    NodeKind kind = NodeKind::empty;
    Payload payload;
    NodeChildren children;
    // Keys of a list's children (ForEach); empty: children are keyed by position.
    std::vector<std::string> keys;
};

// The payload and children are rvalue references, so a caller passes temporaries or moves its own
// objects in. Children may be left out for a leaf.
std::shared_ptr<Node> makeNode(NodeKind kind, Payload&& payload, NodeChildren&& children = {});

// The overloads turn whatever a key function returns into one form. The one for `const char*` is
// needed because a literal would otherwise convert equally well to a string and to a string view,
// which is ambiguous; its pointer must not be null.
inline std::string keyString(const std::string& s) { return s; }
inline std::string keyString(std::string_view s) { return std::string(s); }
inline std::string keyString(const char* s) { return s; }
template <typename T>
requires std::is_arithmetic_v<T> || std::is_enum_v<T> std::string keyString(T value) {
    // A scoped enum does not convert to a number by itself, so it is cast first: an enumerator
    // with the value 3 becomes "3". Two enumerators with the same value give the same key.
    if constexpr (std::is_enum_v<T>) {
        return std::to_string(static_cast<long long>(value));
    } else {
        // Characters and booleans are promoted to int here, so 'a' becomes "97" and true becomes
        // "1".
        return std::to_string(value);
    }
}

}  // namespace detail

// --- Templates ----------------------------------------------------------------

template <detail::ViewValue T>
View::View(const T& value) {
    // One allocation holds both the node and its reference count, and it comes from the kept
    // blocks, as does the copy of the value below.
    auto node = std::allocate_shared<detail::Node>(KeptBlockAllocator<detail::Node>());
    node->kind = detail::NodeKind::component;
    detail::ComponentData data;
    // Type, size, value and functions are all set from the same `T`, and this is the point where
    // the type is erased. The casts in the lambdas below rely on that agreement.
    data.type = &typeid(T);
    data.size = sizeof(T);
    // Copies the value, so a temporary such as `View(MyView{…})` may be passed. Pointers and
    // references inside it are copied as they are, and what they refer to must outlive the view.
    data.value = std::allocate_shared<const T>(KeptBlockAllocator<T>(), value);
    data.clone = [](const void* p) -> std::shared_ptr<void> {
        return std::allocate_shared<T>(KeptBlockAllocator<T>(), *static_cast<const T*>(p));
    };
    // Only stores how to get the body; nothing is evaluated here, so making a component view costs
    // a copy and not the building of its subtree.
    data.body = [](const void* p) -> View { return static_cast<const T*>(p)->body(); };
    // Checked at compile time, so a type without `==` still works as a view and leaves `equal`
    // null; test it before calling. The lambda captures nothing, which is what lets it convert to
    // a plain function pointer.
    if constexpr (std::equality_comparable<T>)
        data.equal = [](const void* a, const void* b) {
            return *static_cast<const T*>(a) == *static_cast<const T*>(b);
        };
    node->payload = std::move(data);
    node_ = std::move(node);
}

template <typename T>
View View::onChange(const T& value, std::function<void(const T&, const T&)> action, bool initial) const {
    // `T` is needed up to this point only: both lambdas carry it inside them and recover the value
    // by `any_cast` to a const reference, which avoids a copy. `T` must have `==`, and the action
    // is captured by copy so that it outlives this call.
    return changedValue(
        std::any(value),
        [](const std::any& a, const std::any& b) { return std::any_cast<const T&>(a) == std::any_cast<const T&>(b); },
        [action](const std::any& a, const std::any& b) {
            action(std::any_cast<const T&>(a), std::any_cast<const T&>(b));
        },
        initial);
}

template <typename T>
View View::animation(std::optional<Animation> animation, const T& value) const {
    // The value serves only as something to compare: the lambda reports whether two recorded
    // values are equal, using the type's own `==`.
    return animatedValue(animation, std::any(value), [](const std::any& a, const std::any& b) {
        return std::any_cast<const T&>(a) == std::any_cast<const T&>(b);
    });
}

// Returns a single view of kind `list` and not a vector, so it can stand among other children of a
// stack. Empty data gives a list without children.
template <typename Data, typename KeyFn, typename BuildFn>
View ForEach(const Data& data, KeyFn key, BuildFn build) {
    auto node = std::allocate_shared<detail::Node>(KeptBlockAllocator<detail::Node>());
    node->kind = detail::NodeKind::list;
    // `build` and `key` run here, once per element, and `data` itself is not kept. A closure made
    // in `build` that holds an element by reference therefore needs the data to outlive the view;
    // capture by value otherwise.
    for (const auto& element : data) {
        // The explicit `View(…)` lets `build` return either a `View` or a view value of the
        // caller's own type. A child and its key are pushed together, so index i in `keys` belongs
        // to index i in `children`.
        node->children.push_back(View(build(element)));
        // Keys should be unique within one list, since they are what identifies a child;
        // duplicates are stored as they come, without a check. Position is not part of the key, so
        // reordered data yields the same keys in a new order.
        node->keys.push_back(detail::keyString(key(element)));
    }
    return View(std::shared_ptr<const detail::Node>(std::move(node)));
}

}  // namespace pellucor::platform::ui
