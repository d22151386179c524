/*
 * Builds the node trees that describe an interface. Free functions make leaves and containers. A
 * modifier usually returns a new view whose node holds the old one as its first child, so the
 * modifier applied last is the root. Layout modifiers go through wrap and visual or event ones
 * through effect, while inherited settings are stored as functions that edit the environment.
 * Controls, labels and dialogs are put together from the same pieces. Making a node lays nothing
 * out and calls none of the closures given to it; they stay in the node for later.
 */
#include "platform/ui/view.h"

#include "platform/ui/window_presenter.h"

#include <algorithm>
#include <cmath>

namespace pellucor::platform::ui {

using namespace detail;

namespace detail {
// Moves each view out of the vector, so the caller must not read the views again afterwards.
NodeChildren nodeChildren(std::vector<View>&& views) {
    return NodeChildren(std::make_move_iterator(views.begin()), std::make_move_iterator(views.end()));
}

// The node comes back mutable so that wrap can still insert a child. Callers turn it into a
// pointer to const before a View holds it, and from then on it can be shared freely between views.
std::shared_ptr<Node> makeNode(NodeKind kind, Payload&& payload, NodeChildren&& children) {
    // Made in place: the payload is moved once, not built empty and assigned.
    return std::allocate_shared<Node>(KeptBlockAllocator<Node>(), kind, std::move(payload), std::move(children));
}
}  // namespace detail

// The modifiers must be equal, not merely included: a shortcut with command does not match command
// together with shift. The typed character is compared only for Key::character, and other keys are
// settled by the key alone.
bool KeyboardShortcut::matches(const KeyEvent& e) const {
    if (e.modifiers.bits != modifiers.bits) return false;
    if (key != e.key) return false;
    return key != Key::character || character == e.characters;
}

namespace {
// Nodes never change once made, so every empty view shares one.
const std::shared_ptr<const Node>& emptyNode() {
    // A local static is made on first use, so a View built while another file's globals are being
    // initialised still finds its node.
    static const std::shared_ptr<const Node> node = makeNode(NodeKind::empty, std::monostate{});
    return node;
}
}  // namespace

View::View() : node_(emptyNode()) {}

// Only the root node counts: an empty view with padding around it is not empty by this test, since
// its root is the padding node.
bool View::isEmpty() const { return !node_ || node_->kind == NodeKind::empty; }

namespace {
// Sizes computed from outside values: a number that is not finite means "not given".
std::optional<double> finite(std::optional<double> v) { return v && !std::isnan(*v) ? v : std::nullopt; }
// Infinity is replaced here as well as NaN, and zero leaves an inset or a shift without effect.
// Negative amounts pass through.
double finiteOrZero(double v) { return std::isfinite(v) ? v : 0; }
}  // namespace

// Puts this view in front of any children the node already has. For background and overlay this
// makes the content child 0 and the added view child 1, an order that code reading the node
// depends on. The node must be freshly made, because it is changed here before it becomes const.
View View::wrap(std::shared_ptr<Node> node) const {
    node->children.reserve(node->children.size() + 1);
    node->children.insert(node->children.begin(), *this);
    return View(std::shared_ptr<const Node>(std::move(node)));
}

namespace {
View effect(const View& self, Effect e);
}

View View::frame(std::optional<double> width, std::optional<double> height, Alignment alignment) const {
    // An infinite fixed size is no size at all.
    auto fixed = [](std::optional<double> v) {
        // NaN and infinity leave the axis unset, and a negative size becomes 0: frame(-5,
        // infinity) fixes the width at 0 and gives no height.
        return v && std::isfinite(*v) ? std::optional(std::max(0.0, *v)) : std::nullopt;
    };
    return wrap(makeNode(NodeKind::frame, FrameData{fixed(width), fixed(height), alignment}));
}
// Works on a copy in which NaN limits become "not given". Infinity is kept, unlike in the fixed
// frame above, because a maximum may be unbounded, as in the maxWidth(infinity) of the
// confirmation buttons below.
View View::frame(const Frame& frame) const {
    Frame f = frame;
    for (auto* v : {&f.minWidth_, &f.idealWidth_, &f.maxWidth_, &f.minHeight_, &f.idealHeight_, &f.maxHeight_})
        *v = finite(*v);
    return wrap(makeNode(NodeKind::flexFrame, FlexFrameData{f}));
}
View View::fixedSize(bool horizontal, bool vertical) const {
    return wrap(makeNode(NodeKind::fixedSize, FixedSizeData{horizontal, vertical}));
}
View View::fixedSize(Axis axis) const { return fixedSize(axis == Axis::horizontal, axis == Axis::vertical); }
// The padding overloads all end in the one that takes EdgeInsets, so the check for numbers that
// are not finite stands there once.
View View::padding(double amount) const { return padding(EdgeInsets{amount, amount, amount, amount}); }
View View::padding(Edges edges, double amount) const {
    EdgeInsets in;
    if (edges.has(Edges::top())) in.top = amount;
    if (edges.has(Edges::leading())) in.leading = amount;
    if (edges.has(Edges::bottom())) in.bottom = amount;
    if (edges.has(Edges::trailing())) in.trailing = amount;
    return padding(in);
}
View View::padding(EdgeInsets insets) const {
    insets = {finiteOrZero(insets.top), finiteOrZero(insets.leading), finiteOrZero(insets.bottom),
              finiteOrZero(insets.trailing)};
    return wrap(makeNode(NodeKind::padding, PaddingData{insets}));
}
View View::offset(double x, double y) const {
    return wrap(makeNode(NodeKind::offset, OffsetData{finiteOrZero(x), finiteOrZero(y)}));
}
View View::position(double x, double y) const {
    return wrap(makeNode(NodeKind::position, PositionData{finiteOrZero(x), finiteOrZero(y)}));
}
View View::layoutPriority(double priority) const {
    return wrap(makeNode(NodeKind::layoutPriority, PriorityData{priority}));
}
View View::aspectRatio(std::optional<double> ratio, ContentMode mode) const {
    // A ratio of zero, below zero or not finite is dropped, and the node then carries only the
    // mode.
    if (ratio && !(std::isfinite(*ratio) && *ratio > 0)) ratio.reset();
    return wrap(makeNode(NodeKind::aspectRatio, AspectData{ratio, mode}));
}
View View::hidden(bool hidden) const {
    // Hidden content stays in the tree under three effects: it is drawn with opacity 0, takes no
    // hits and is left out of accessibility. With false no node is added at all, so the two cases
    // differ in how deeply the view is nested.
    if (!hidden) return *this;
    return opacity(0).allowsHitTesting(false).accessibilityHidden();
}
View View::background(View view, Alignment alignment) const {
    return wrap(makeNode(NodeKind::background, SecondaryData{alignment}, {std::move(view)}));
}
// A plain style becomes a filled rectangle, so both kinds of background end in the same node.
View View::background(ShapeStyle style) const { return background(fill(Shape::rectangle(), std::move(style))); }
View View::overlay(View view, Alignment alignment) const {
    return wrap(makeNode(NodeKind::overlay, SecondaryData{alignment}, {std::move(view)}));
}
// The name becomes part of the identity of what lies inside. The same view under another name
// counts as a different view and starts with fresh state.
View View::id(std::string identity) const {
    return wrap(makeNode(NodeKind::identity, IdentityData{std::move(identity)}));
}

// The change is stored and runs later on the values it is handed, after this call has returned.
// That is why the modifiers below capture their arguments by value; a reference to a parameter
// would dangle.
View View::environment(std::function<void(EnvironmentValues&)> change) const {
    return wrap(makeNode(NodeKind::environment, EnvironmentData{std::move(change)}));
}
View View::font(Font font) const {
    return environment([font](EnvironmentValues& e) { e.font = font; });
}
// Edits one field of the inherited font, so the size and the rest stay as they were. font replaces
// the whole font, weight included.
View View::fontWeight(Font::Weight weight) const {
    return environment([weight](EnvironmentValues& e) { e.font.weight = weight; });
}
View View::monospacedDigit() const {
    return environment([](EnvironmentValues& e) { e.font.monospacedDigits = true; });
}
View View::tracking(double amount) const {
    return environment([amount](EnvironmentValues& e) { e.tracking = amount; });
}
View View::lineSpacing(double amount) const {
    return environment([amount](EnvironmentValues& e) { e.lineSpacing = amount; });
}
View View::lineLimit(std::optional<int> lines) const {
    return environment([lines](EnvironmentValues& e) { e.lineLimit = lines; });
}
View View::minimumScaleFactor(double factor) const {
    return environment([factor](EnvironmentValues& e) { e.minimumScaleFactor = factor; });
}
View View::multilineTextAlignment(TextAlignment alignment) const {
    return environment([alignment](EnvironmentValues& e) { e.multilineTextAlignment = alignment; });
}
View View::truncationMode(TruncationMode mode) const {
    return environment([mode](EnvironmentValues& e) { e.truncationMode = mode; });
}
View View::textSelection(bool enabled) const {
    return environment([enabled](EnvironmentValues& e) { e.textSelectionEnabled = enabled; });
}
View View::foregroundStyle(ShapeStyle style) const {
    return environment([style](EnvironmentValues& e) { e.foregroundStyle = style; });
}
View View::tint(Color color) const {
    return environment([color](EnvironmentValues& e) { e.tint = color; });
}
View View::disabled(bool disabled) const {
    // Disabling is inherited and cannot be undone further in.
    return environment([disabled](EnvironmentValues& e) { e.isEnabled = e.isEnabled && !disabled; });
}
View View::labelsHidden() const {
    return environment([](EnvironmentValues& e) { e.labelsHidden = true; });
}
View View::colorScheme(ColorScheme scheme) const {
    return environment([scheme](EnvironmentValues& e) { e.setColorScheme(scheme); });
}
View View::onSubmit(std::function<void()> action) const {
    return environment([action](EnvironmentValues& e) { e.onSubmit = action; });
}
View View::onCancel(std::function<void()> action) const {
    return environment([action](EnvironmentValues& e) { e.onCancel = action; });
}
namespace {
// Null means that no style was chosen, so whoever reads these keys has to supply a default.
// LabelView looks the label style up by this very name, so the name must change in both places.
const EnvironmentKey<std::shared_ptr<const LabelStyle>> labelStyleKey{"ui.labelStyle", nullptr};
const EnvironmentKey<std::shared_ptr<const ButtonStyle>> buttonStyleKey{"ui.buttonStyle", nullptr};
}  // namespace

View View::labelStyle(std::shared_ptr<const LabelStyle> style) const {
    return environment([style](EnvironmentValues& e) { e.set(labelStyleKey, style); });
}
View View::buttonStyle(std::shared_ptr<const ButtonStyle> style) const {
    return environment([style](EnvironmentValues& e) { e.set(buttonStyleKey, style); });
}

namespace {
// Gives the node this view as its only child. Copying the view shares its node, so the tree below
// is not duplicated.
View effect(const View& self, Effect e) {
    auto node = makeNode(NodeKind::effect, std::move(e), {self});
    return View(std::shared_ptr<const Node>(std::move(node)));
}
}  // namespace

// Effect values go into the node just as they are given, without the checks that frame, padding
// and offset make.
View View::opacity(double value) const { return effect(*this, OpacityEffect{value}); }
View View::shadow(Color color, double radius, double x, double y) const {
    return effect(*this, ShadowEffect{std::move(color), radius, x, y});
}
View View::blur(double radius, bool opaque) const { return effect(*this, BlurEffect{radius, opaque}); }
View View::brightness(double amount) const { return effect(*this, BrightnessEffect{amount}); }
View View::saturation(double amount) const { return effect(*this, SaturationEffect{amount}); }
View View::compositingGroup() const { return effect(*this, CompositingGroupEffect{}); }
View View::blendMode(BlendMode mode) const { return effect(*this, BlendModeEffect{mode}); }
View View::scaleEffect(double scale, UnitPoint anchor) const {
    return effect(*this, ScaleEffect{scale, scale, anchor});
}
View View::scaleEffect(double x, double y, UnitPoint anchor) const { return effect(*this, ScaleEffect{x, y, anchor}); }
View View::rotationEffect(double degrees, UnitPoint anchor) const {
    return effect(*this, RotationEffect{degrees, anchor});
}
View View::clipShape(Shape shape, FillStyle style) const { return effect(*this, ClipEffect{std::move(shape), style}); }
// Made without effect because this node has two children. The view inside MaskEffect itself stays
// empty, so the mask has to be read from the children.
View View::mask(View mask, Alignment alignment) const {
    // The mask is laid out like an overlay: it is the second child.
    auto node = makeNode(NodeKind::effect, MaskEffect{View(), alignment}, {*this, std::move(mask)});
    return View(std::shared_ptr<const Node>(std::move(node)));
}
View View::zIndex(double value) const { return effect(*this, ZIndexEffect{value}); }
View View::contentShape(Shape shape) const { return effect(*this, ContentShapeEffect{std::move(shape)}); }
View View::allowsHitTesting(bool enabled) const { return effect(*this, HitTestingEffect{enabled}); }
View View::onTapGesture(std::function<void()> action) const { return effect(*this, TapEffect{std::move(action)}); }
View View::gesture(DragGesture gesture) const { return effect(*this, DragEffect{std::move(gesture)}); }
View View::onHover(std::function<void(bool)> action) const { return effect(*this, HoverEffect{std::move(action)}); }
View View::onContinuousHover(std::function<void(HoverPhase)> action) const {
    return effect(*this, ContinuousHoverEffect{std::move(action)});
}
View View::onScroll(std::function<void(double, double)> action) const {
    return effect(*this, ScrollWheelEffect{std::move(action)});
}
View View::onKeyPress(std::function<bool(const KeyEvent&)> action) const {
    return effect(*this, KeyPressEffect{std::move(action)});
}
View View::keyboardShortcut(KeyboardShortcut shortcut) const {
    return effect(*this, KeyboardShortcutEffect{std::move(shortcut)});
}
// focused and focusable make the same kind of effect. focused ties the view to a binding and
// always marks it focusable, while focusable passes a default-made binding and only sets the flag.
View View::focused(Binding<bool> isFocused) const { return effect(*this, FocusEffect{std::move(isFocused), true}); }
View View::focusable(bool focusable) const { return effect(*this, FocusEffect{Binding<bool>(), focusable}); }
View View::help(std::string text) const { return effect(*this, HelpEffect{std::move(text)}); }

// Each accessibility modifier fills its own part of an otherwise default effect. Several on one
// view therefore give nested nodes, each holding one part of the description, rather than one node
// with everything.
View View::accessibilityLabel(std::string label) const {
    AccessibilityEffect a;
    a.label = std::move(label);
    return effect(*this, a);
}
View View::accessibilityValue(std::string value) const {
    AccessibilityEffect a;
    a.value = std::move(value);
    return effect(*this, a);
}
View View::accessibilityHint(std::string hint) const {
    AccessibilityEffect a;
    a.hint = std::move(hint);
    return effect(*this, a);
}
View View::accessibilityIdentifier(std::string identifier) const {
    AccessibilityEffect a;
    a.identifier = std::move(identifier);
    return effect(*this, a);
}
View View::accessibilityAddTraits(AccessibilityTrait traits) const {
    AccessibilityEffect a;
    a.addTraits = traits;
    return effect(*this, a);
}
View View::accessibilityRemoveTraits(AccessibilityTrait traits) const {
    AccessibilityEffect a;
    a.removeTraits = traits;
    return effect(*this, a);
}
View View::accessibilityHidden(bool hidden) const {
    AccessibilityEffect a;
    a.hidden = hidden;
    return effect(*this, a);
}
View View::accessibilityElement(AccessibilityChildBehavior children) const {
    AccessibilityEffect a;
    a.element = children;
    return effect(*this, a);
}
View View::accessibilityAdjustableAction(std::function<void(AccessibilityAdjustment)> action) const {
    AccessibilityEffect a;
    a.adjust = std::move(action);
    // The trait goes in with the action, so callers need not add it. Without it the view would
    // have an adjust action but not be marked as adjustable.
    a.addTraits = AccessibilityTrait::adjustable;
    return effect(*this, a);
}

// onAppear and onDisappear share one effect type and fill one slot each. The other slot is null,
// so code that runs them has to check before calling.
View View::onAppear(std::function<void()> action) const {
    return effect(*this, AppearEffect{std::move(action), nullptr});
}
View View::onDisappear(std::function<void()> action) const {
    return effect(*this, AppearEffect{nullptr, std::move(action)});
}
// The value is erased to std::any so that one effect type serves values of any type. `equal` and
// `action` must cast back to exactly the type that was stored. Nothing is compared here; the
// functions are only kept in the node.
View View::changedValue(std::any value, std::function<bool(const std::any&, const std::any&)> equal,
                        std::function<void(const std::any&, const std::any&)> action, bool initial) const {
    return effect(*this, ChangeEffect{std::move(value), std::move(equal), std::move(action), initial});
}
View View::onSizeChange(std::function<void(Size)> action) const { return effect(*this, SizeEffect{std::move(action)}); }
View View::animatedValue(std::optional<Animation> animation, std::any value,
                         std::function<bool(const std::any&, const std::any&)> equal) const {
    return effect(*this, AnimationEffect{animation, std::move(value), std::move(equal)});
}
View View::transition(Transition transition) const { return effect(*this, TransitionEffect{std::move(transition)}); }
View View::contentTransition(ContentTransition transition) const {
    return effect(*this, ContentTransitionEffect{transition});
}
View View::contentMargins(Edges edges, double amount, ContentMarginPlacement placement) const {
    return environment([edges, amount, placement](EnvironmentValues& e) {
        // Writes only the named sides, so the others keep what they inherited: a top margin of 10
        // set outside and a leading margin of 4 set further in give both together.
        auto apply = [&](EnvironmentValues::Insets& in) {
            if (edges.has(Edges::top())) in.top = amount;
            if (edges.has(Edges::leading())) in.leading = amount;
            if (edges.has(Edges::bottom())) in.bottom = amount;
            if (edges.has(Edges::trailing())) in.trailing = amount;
        };
        // scrollContent changes only the content margins and scrollIndicators only the indicator
        // margins. Any other placement passes both tests and changes both.
        if (placement != ContentMarginPlacement::scrollIndicators) apply(e.scrollContentMargins);
        if (placement != ContentMarginPlacement::scrollContent) apply(e.scrollIndicatorMargins);
    });
}
View View::scrollClipDisabled(bool disabled) const {
    return environment([disabled](EnvironmentValues& e) { e.scrollClipDisabled = disabled; });
}
View View::scrollBounceBasedOnSize(bool basedOnSize) const {
    return environment([basedOnSize](EnvironmentValues& e) { e.scrollBouncesOnlyWhenLarger = basedOnSize; });
}

// The content is kept as a function, so calling sheet does not build it. What the function reads,
// such as the environment, is read when it runs.
View View::sheet(Binding<bool> isPresented, std::function<View()> content) const {
    return wrap(makeNode(NodeKind::sheet, SheetData{std::move(isPresented), std::move(content)}));
}

namespace {

// A confirmation the window shows as its alert: present while in the tree.
struct PresentedConfirmation {
    // Not null: confirmationDialog makes this view only after it has found a presenter.
    std::shared_ptr<WindowPresenter> presenter;
    ConfirmationPresentation confirmation;

    View body() const {
        // The handlers below outlive this call and may outlive this value, so they capture local
        // copies and not `this`. The view draws nothing and has no size; it exists for the two
        // moments at which it enters and leaves the tree.
        auto presenter = this->presenter;
        auto confirmation = this->confirmation;
        return ColorView(Color::clear())
            .frame(0, 0)
            .onAppear([presenter, confirmation] { presenter->presentConfirmation(confirmation); })
            .onDisappear([presenter] { presenter->dismissConfirmation(); });
    }
};

// A confirmation drawn in the tree where no window shows it: a card over
// the page, its destructive choice in red, Cancel last.
View drawnConfirmation(const ConfirmationPresentation& confirmation) {
    std::vector<View> rows;
    rows.push_back(Text(confirmation.title).font(Font::system(13, Font::Weight::bold)));
    // An empty message gets no row, because even an empty text would add a line and another gap of
    // 8 to the card.
    if (!confirmation.message.empty()) rows.push_back(Text(confirmation.message).font(Font::system(11)));
    for (const auto& button : confirmation.buttons) {
        // The wide frame goes around the title inside the button, so the button itself spans the
        // card and not just the words.
        View label = Text(button.title).frame(Frame().maxWidth(infinity));
        if (button.role == ButtonRole::destructive) label = label.foregroundStyle(Color::hex(0xFF3B30));
        rows.push_back(Button(label, button.action, button.role));
    }
    // The order of the modifiers counts. The padding comes after the frame, so the card is 240 + 2
    // × 16 = 272 wide. The background comes after the padding and fills all of it, and the shadow
    // comes last so that it falls from the card as a whole.
    return VStack(HorizontalAlignment::center, 8, std::move(rows))
        .frame(240, std::nullopt)
        .padding(16)
        .background(fill(RoundedRectangle(10), Color::dynamic(Color::white(), Color::hex(0x323232))))
        .shadow(Color::black().opacity(0.25), 12, 0, 4)
        .accessibilityElement(AccessibilityChildBehavior::contain);
}

}  // namespace

// Prepares the confirmation once and shows it through a sheet. Whether the window or the tree
// presents it is decided later, when the sheet's content is built. Each button is wrapped so that
// pressing it also closes the dialog.
View View::confirmationDialog(std::string title, Binding<bool> isPresented, std::vector<DialogButton> actions,
                              std::string message) const {
    ConfirmationPresentation confirmation{std::move(title), std::move(message), {}};
    for (auto& a : actions) {
        // Each button needs its own copy of the binding, since the original is moved into the
        // sheet at the end.
        auto presented = isPresented;
        confirmation.buttons.push_back({a.title, a.role, [action = a.action, presented] {
                                            // Closes first and acts second. An action that sets
                                            // the same binding to true, to ask again, would
                                            // otherwise have that undone at once. A button without
                                            // an action simply closes the dialog.
                                            presented.set(false);
                                            if (action) action();
                                        }});
    }
    // The platform's confirmation always has Cancel, last.
    const bool hasCancel =
        std::any_of(actions.begin(), actions.end(), [](const DialogButton& b) { return b.role == ButtonRole::cancel; });
    // A cancel button among the actions takes the place of this one and stays where the caller put
    // it.
    if (!hasCancel) {
        auto presented = isPresented;
        confirmation.buttons.push_back({"Cancel", ButtonRole::cancel, [presented] { presented.set(false); }});
    }
    auto content = [confirmation]() -> View {
        // The presenter is looked up when the content is built, so the environment in force at
        // that time decides. The name has to be qualified, because inside a member of View a plain
        // environment would mean the modifier.
        if (auto presenter = ui::environment().get(windowPresenterKey))
            return View(PresentedConfirmation{presenter, confirmation});
        return drawnConfirmation(confirmation);
    };
    return sheet(std::move(isPresented), std::move(content));
}

// --- Primitives

View EmptyView() { return View(); }
View Text(std::string text) {
    return View(std::shared_ptr<const Node>(makeNode(NodeKind::text, TextData{std::move(text)})));
}
View Spacer(std::optional<double> minLength) {
    return View(std::shared_ptr<const Node>(makeNode(NodeKind::spacer, SpacerData{minLength})));
}
View Divider() { return View(std::shared_ptr<const Node>(makeNode(NodeKind::divider, std::monostate{}))); }
View ColorView(Color color) {
    return View(std::shared_ptr<const Node>(makeNode(NodeKind::color, ColorData{std::move(color)})));
}
View ImageView(Image image) {
    return View(std::shared_ptr<const Node>(makeNode(NodeKind::image, ImageData{std::move(image)})));
}
View GradientView(LinearGradient gradient) {
    return View(std::shared_ptr<const Node>(makeNode(NodeKind::gradient, GradientData{std::move(gradient)})));
}
// Leaves mode and style at the defaults of ShapeData, while the three functions below set them
// explicitly.
View ShapeView(Shape shape) {
    ShapeData d;
    d.shape = std::move(shape);
    return View(std::shared_ptr<const Node>(makeNode(NodeKind::shape, std::move(d))));
}
View fill(Shape shape, ShapeStyle style, FillStyle fillStyle) {
    ShapeData d;
    d.shape = std::move(shape);
    d.mode = ShapeData::Mode::fill;
    d.style = std::move(style);
    d.fillStyle = fillStyle;
    return View(std::shared_ptr<const Node>(makeNode(NodeKind::shape, std::move(d))));
}
View stroke(Shape shape, ShapeStyle style, StrokeStyle strokeStyle) {
    ShapeData d;
    d.shape = std::move(shape);
    d.mode = ShapeData::Mode::stroke;
    d.style = std::move(style);
    d.strokeStyle = std::move(strokeStyle);
    return View(std::shared_ptr<const Node>(makeNode(NodeKind::shape, std::move(d))));
}
// Carries the same data as stroke, and only the mode tells the two apart.
View strokeBorder(Shape shape, ShapeStyle style, StrokeStyle strokeStyle) {
    ShapeData d;
    d.shape = std::move(shape);
    d.mode = ShapeData::Mode::strokeBorder;
    d.style = std::move(style);
    d.strokeStyle = std::move(strokeStyle);
    return View(std::shared_ptr<const Node>(makeNode(NodeKind::shape, std::move(d))));
}

// One StackData serves all the stacks, and the node's kind tells which alignment counts: vertical
// stacks set `horizontal`, horizontal ones set `vertical` and ZStack sets `alignment`. The other
// fields keep their defaults.
View VStack(HorizontalAlignment alignment, std::optional<double> spacing, std::vector<View> children) {
    StackData d;
    d.horizontal = alignment;
    d.spacing = spacing;
    return View(std::shared_ptr<const Node>(makeNode(NodeKind::vstack, d, nodeChildren(std::move(children)))));
}
View LazyVStack(HorizontalAlignment alignment, std::optional<double> spacing, std::vector<View> children) {
    StackData d;
    d.horizontal = alignment;
    d.spacing = spacing;
    // A lazy stack has the same node kind as VStack, so code that looks only at the kind treats
    // them alike. This flag is the sole difference.
    d.lazy = true;
    return View(std::shared_ptr<const Node>(makeNode(NodeKind::vstack, d, nodeChildren(std::move(children)))));
}
View HStack(VerticalAlignment alignment, std::optional<double> spacing, std::vector<View> children) {
    StackData d;
    d.vertical = alignment;
    d.spacing = spacing;
    return View(std::shared_ptr<const Node>(makeNode(NodeKind::hstack, d, nodeChildren(std::move(children)))));
}
View ZStack(Alignment alignment, std::vector<View> children) {
    StackData d;
    d.alignment = alignment;
    return View(std::shared_ptr<const Node>(makeNode(NodeKind::zstack, d, nodeChildren(std::move(children)))));
}
View LazyVGrid(std::vector<GridItem> columns, HorizontalAlignment alignment, std::optional<double> spacing,
               std::vector<View> children) {
    return View(std::shared_ptr<const Node>(
        makeNode(NodeKind::grid, GridData{std::move(columns), alignment, spacing}, nodeChildren(std::move(children)))));
}
// A list node has no stack data, so a group brings no alignment or spacing of its own.
View Group(std::vector<View> children) {
    return View(
        std::shared_ptr<const Node>(makeNode(NodeKind::list, std::monostate{}, nodeChildren(std::move(children)))));
}
View ScrollView(Axis axis, View content, bool showsIndicators) {
    return View(std::shared_ptr<const Node>(
        makeNode(NodeKind::scroll, ScrollData{axis, showsIndicators}, {std::move(content)})));
}
// The content depends on a size that is not known yet, so the node holds the function and has no
// children.
View GeometryReader(std::function<View(Size)> content) {
    return View(std::shared_ptr<const Node>(makeNode(NodeKind::geometry, GeometryData{std::move(content)})));
}

// --- Controls

namespace {
struct Plain : ButtonStyle {
    View makeBody(const ButtonStyleConfiguration& c) const override { return c.label; }
};
}  // namespace

// The style has no state, so one instance can serve every button, and each call returns the same
// pointer.
std::shared_ptr<const ButtonStyle> PlainButtonStyle() {
    static const auto style = std::make_shared<const Plain>();
    return style;
}

View Button(View label, std::function<void()> action, ButtonRole role) {
    return View(std::shared_ptr<const Node>(
        makeNode(NodeKind::button, ButtonData{std::move(action), role}, {std::move(label)})));
}
View Button(std::string title, std::function<void()> action, ButtonRole role) {
    return Button(Text(std::move(title)), std::move(action), role);
}

namespace {
// A switch put together from a button and two shapes. The state is read from the binding each time
// body runs and is not stored here, so the picture changes only when body runs again.
struct SwitchToggle {
    std::string title;
    Binding<bool> isOn;

    View body() const {
        const bool on = isOn.get();
        const bool hidden = environment().labelsHidden;
        auto binding = isOn;
        // The knob is 18 wide with 2 of padding on each side, 22 in all, which is exactly the
        // height of the track. Changing the alignment therefore moves it by 38 − 22 = 16.
        View track = fill(Capsule(), on ? Color::hex(0x0A6FE8) : Color::black().opacity(0.12))
                         .frame(38, 22)
                         .overlay(fill(Circle(), Color::white()).frame(18, 18).padding(2),
                                  on ? Alignment::trailing() : Alignment::leading());
        // With labels hidden only the track is left, though the title still serves as the
        // accessibility label below. Otherwise the rectangle as content shape lets the empty space
        // between title and track take clicks as well.
        View label = hidden ? track : HStack({Text(title), Spacer(), track}).contentShape(Shape::rectangle());
        // The click flips the value the binding has at that moment, not the `on` read when the
        // body ran, so two clicks before the next update cancel out. The plain style is set right
        // at the button so that a style inherited from outside does not draw around the switch.
        return Button(label, [binding] { binding.set(!binding.get()); })
            .buttonStyle(PlainButtonStyle())
            .accessibilityElement()
            .accessibilityLabel(title)
            .accessibilityValue(on ? "On" : "Off")
            .accessibilityAddTraits(AccessibilityTrait::toggle);
    }
};
}  // namespace

View Toggle(std::string title, Binding<bool> isOn) { return View(SwitchToggle{std::move(title), std::move(isOn)}); }

namespace {
struct TitleAndIcon : LabelStyle {
    View makeBody(const LabelStyleConfiguration& c) const override { return HStack({c.icon, c.title}); }
};
struct TitleOnly : LabelStyle {
    View makeBody(const LabelStyleConfiguration& c) const override { return c.title; }
};
struct IconOnly : LabelStyle {
    View makeBody(const LabelStyleConfiguration& c) const override { return c.icon; }
};

// Keeps title and icon as separate views, so the style in force decides which of them appear and
// how they are arranged.
struct LabelView {
    View title;
    View icon;
    View body() const {
        std::shared_ptr<const LabelStyle> style = TitleAndIconLabelStyle();
        const auto& custom = environment().custom;
        // The lookup goes by name, and the cast succeeds only for exactly the type that labelStyle
        // stores, a shared pointer to const LabelStyle. With a missing entry, another type or a
        // null pointer, the style with title and icon remains.
        if (auto it = custom.find("ui.labelStyle"); it != custom.end()) {
            if (auto s = std::any_cast<std::shared_ptr<const LabelStyle>>(&it->second); s && *s) style = *s;
        }
        return style->makeBody({title, icon});
    }
};
}  // namespace

std::shared_ptr<const LabelStyle> TitleAndIconLabelStyle() {
    static const auto style = std::make_shared<const TitleAndIcon>();
    return style;
}
std::shared_ptr<const LabelStyle> TitleOnlyLabelStyle() {
    static const auto style = std::make_shared<const TitleOnly>();
    return style;
}
std::shared_ptr<const LabelStyle> IconOnlyLabelStyle() {
    static const auto style = std::make_shared<const IconOnly>();
    return style;
}

View Label(View title, View icon) { return View(LabelView{std::move(title), std::move(icon)}); }
View Label(std::string title, std::string systemImage) {
    return Label(Text(std::move(title)), Symbol(std::move(systemImage)));
}

// The binding goes into the node's data. TextFieldEditor reads the text from there and writes each
// edit back through it, so the field keeps no text of its own.
View TextField(std::string label, Binding<std::string> text, std::string prompt) {
    return View(std::shared_ptr<const Node>(
        makeNode(NodeKind::textField, TextFieldData{std::move(label), std::move(text), std::move(prompt)})));
}

// Only the label is a child view; the items stay plain data in the node.
View Menu(View label, std::vector<MenuItem> items) {
    return View(std::shared_ptr<const Node>(makeNode(NodeKind::menu, MenuData{std::move(items)}, {std::move(label)})));
}

}  // namespace pellucor::platform::ui
