/*
 * Answers whether two nodes, or two environments, can be told apart, leaning towards "different"
 * where equality cannot be shown. sameDescription compares the kinds and then visits both payloads
 * together with SamePayload, which uses the same() overloads for types that need a field-by-field
 * look. sameEnvironment does the like for the environment's fields and hands the type-erased
 * custom map to sameCustomValues, which assignEnvironment shares to spare a needless map copy.
 * Children are not looked at, and some effects count as equal whatever they hold, so a true answer
 * covers the description and not the subtree or its handlers.
 */
#include "platform/ui/node_equality.h"

#include <memory>
#include <optional>
#include <type_traits>
#include <typeinfo>

#include "platform/ui/window_presenter.h"

namespace pellucor::platform::ui {

using namespace detail;

namespace {

// Shapes built from a path function cannot be told apart.
bool same(const Shape& a, const Shape& b) {
    // Testing one side for a path is enough, since the kinds must then match. A path shape
    // therefore differs even from itself, and so does each payload that compares its shape here,
    // such as a clip.
    return a.kind() != Shape::Kind::path && a.kind() == b.kind() && a.cornerRadius() == b.cornerRadius() &&
           a.cornerStyle() == b.cornerStyle() && a.insetAmount() == b.insetAmount();
}

// Stops count in order, so the same stops listed the other way round make a different gradient.
// The sizes are compared first because the loop uses the indices of `a` on both lists.
bool same(const LinearGradient& a, const LinearGradient& b) {
    if (a.stops.size() != b.stops.size() || !(a.startPoint == b.startPoint) || !(a.endPoint == b.endPoint))
        return false;
    for (std::size_t i = 0; i < a.stops.size(); ++i) {
        if (!(a.stops[i].color == b.stops[i].color) || a.stops[i].location != b.stops[i].location) return false;
    }
    return true;
}

// A colour on either side settles the answer: both must have one and the two must be equal, so a
// colour never matches a gradient. A style with neither a colour nor a gradient is not the same as
// anything, itself included.
bool same(const ShapeStyle& a, const ShapeStyle& b) {
    if (a.color() || b.color()) return a.color() && b.color() && *a.color() == *b.color();
    return a.gradient() && b.gradient() && same(*a.gradient(), *b.gradient());
}

// Two empty values are the same, and an empty one differs from a set one. Past the first check
// both sides are in the same state, so testing `a` alone makes it valid to read `*b`.
template <typename T>
bool same(const std::optional<T>& a, const std::optional<T>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || same(*a, *b);
}

bool same(const Frame& a, const Frame& b) {
    return a.minWidth_ == b.minWidth_ && a.idealWidth_ == b.idealWidth_ && a.maxWidth_ == b.maxWidth_ &&
           a.minHeight_ == b.minHeight_ && a.idealHeight_ == b.idealHeight_ && a.maxHeight_ == b.maxHeight_ &&
           a.alignment_ == b.alignment_;
}

bool same(const GridItem& a, const GridItem& b) {
    return a.kind == b.kind && a.minimum == b.minimum && a.maximum == b.maximum && a.spacing == b.spacing &&
           a.alignment == b.alignment;
}

bool same(const Image& a, const Image& b) {
    return a.kind == b.kind && a.name == b.name && a.intrinsicSize == b.intrinsicSize && a.pixels == b.pixels &&
           a.resizable == b.resizable && a.templateRendering == b.templateRendering &&
           a.renderingMode == b.renderingMode;
}

// Both directions count, along with the animation of each, so changing just the removal animation
// makes a different transition.
bool same(const Transition& a, const Transition& b) {
    return a.insertion() == b.insertion() && a.removal() == b.removal() &&
           a.insertionAnimation() == b.insertionAnimation() && a.removalAnimation() == b.removalAnimation();
}

// A watched value, compared by the equality its modifier was made with.
bool sameWatched(const std::any& a, const std::any& b,
                 const std::function<bool(const std::any&, const std::any&)>& equal) {
    // The types are matched before `equal` runs, so it gets two values of one type: an int 3
    // against a double 3.0 stops here. Two empty values have matching types as well, hence
    // has_value(), and testing `a` covers `b`. Without an `equal` function the answer is false.
    return a.type() == b.type() && a.has_value() && equal && equal(a, b);
}

// Each payload type: what of it tells two nodes apart. Types that are not
// listed (bindings, content made by a function, menus) are never the same.
struct SamePayload {
    // Takes each pair that has no overload of its own below, which includes two payloads of
    // different types. A non-template overload wins when both match exactly, so a new payload type
    // compares as different until it gets its own operator.
    template <typename T, typename U>
    bool operator()(const T&, const U&) const {
        return false;
    }

    bool operator()(const std::monostate&, const std::monostate&) const { return true; }
    bool operator()(const TextData& a, const TextData& b) const { return a.text == b.text; }
    bool operator()(const ShapeData& a, const ShapeData& b) const {
        return a.mode == b.mode && same(a.shape, b.shape) && same(a.style, b.style) && a.strokeStyle == b.strokeStyle &&
               a.fillStyle == b.fillStyle;
    }
    bool operator()(const ImageData& a, const ImageData& b) const { return same(a.image, b.image); }
    bool operator()(const ColorData& a, const ColorData& b) const { return a.color == b.color; }
    bool operator()(const GradientData& a, const GradientData& b) const { return same(a.gradient, b.gradient); }
    bool operator()(const SpacerData& a, const SpacerData& b) const { return a.minLength == b.minLength; }
    bool operator()(const StackData& a, const StackData& b) const {
        return a.horizontal == b.horizontal && a.vertical == b.vertical && a.alignment == b.alignment &&
               a.spacing == b.spacing && a.lazy == b.lazy;
    }
    bool operator()(const GridData& a, const GridData& b) const {
        // Checked ahead of the loop, which indexes both column lists by the length of `a`. Columns
        // are compared in order, so swapping two unlike columns makes a different grid.
        if (a.columns.size() != b.columns.size() || a.alignment != b.alignment || a.spacing != b.spacing) return false;
        for (std::size_t i = 0; i < a.columns.size(); ++i) {
            if (!same(a.columns[i], b.columns[i])) return false;
        }
        return true;
    }
    bool operator()(const ScrollData& a, const ScrollData& b) const {
        return a.axis == b.axis && a.showsIndicators == b.showsIndicators;
    }
    // The body runs again in any case: the component stands for its body.
    bool operator()(const ComponentData& a, const ComponentData& b) const { return a.type == b.type; }
    bool operator()(const FrameData& a, const FrameData& b) const {
        return a.width == b.width && a.height == b.height && a.alignment == b.alignment;
    }
    bool operator()(const FlexFrameData& a, const FlexFrameData& b) const { return same(a.frame, b.frame); }
    bool operator()(const FixedSizeData& a, const FixedSizeData& b) const {
        return a.horizontal == b.horizontal && a.vertical == b.vertical;
    }
    bool operator()(const PaddingData& a, const PaddingData& b) const { return a.insets == b.insets; }
    bool operator()(const OffsetData& a, const OffsetData& b) const { return a.x == b.x && a.y == b.y; }
    bool operator()(const PositionData& a, const PositionData& b) const { return a.x == b.x && a.y == b.y; }
    bool operator()(const SecondaryData& a, const SecondaryData& b) const { return a.alignment == b.alignment; }
    bool operator()(const PriorityData& a, const PriorityData& b) const { return a.priority == b.priority; }
    bool operator()(const AspectData& a, const AspectData& b) const { return a.ratio == b.ratio && a.mode == b.mode; }
    // What the change makes is compared where it is made: the environment inside.
    bool operator()(const EnvironmentData&, const EnvironmentData&) const { return true; }
    bool operator()(const IdentityData& a, const IdentityData& b) const { return a.id == b.id; }
    // The role alone decides: two buttons of one role count as the same whatever else they carry.
    bool operator()(const ButtonData& a, const ButtonData& b) const { return a.role == b.role; }
    // An effect is a variant inside the payload variant, so the same visitor runs a second time on
    // what it holds. Two different effects, say an opacity and a blur, land in the template above
    // and give false.
    bool operator()(const Effect& a, const Effect& b) const { return std::visit(*this, a, b); }

    bool operator()(const OpacityEffect& a, const OpacityEffect& b) const { return a.value == b.value; }
    bool operator()(const ShadowEffect& a, const ShadowEffect& b) const {
        return a.color == b.color && a.radius == b.radius && a.x == b.x && a.y == b.y;
    }
    bool operator()(const BlurEffect& a, const BlurEffect& b) const {
        return a.radius == b.radius && a.opaque == b.opaque;
    }
    bool operator()(const BrightnessEffect& a, const BrightnessEffect& b) const { return a.amount == b.amount; }
    bool operator()(const SaturationEffect& a, const SaturationEffect& b) const { return a.amount == b.amount; }
    bool operator()(const CompositingGroupEffect&, const CompositingGroupEffect&) const { return true; }
    bool operator()(const BlendModeEffect& a, const BlendModeEffect& b) const { return a.mode == b.mode; }
    bool operator()(const ScaleEffect& a, const ScaleEffect& b) const {
        return a.x == b.x && a.y == b.y && a.anchor == b.anchor;
    }
    bool operator()(const RotationEffect& a, const RotationEffect& b) const {
        return a.degrees == b.degrees && a.anchor == b.anchor;
    }
    bool operator()(const ClipEffect& a, const ClipEffect& b) const {
        return same(a.shape, b.shape) && a.style == b.style;
    }
    // The mask view is the element's second child and is compared there.
    bool operator()(const MaskEffect& a, const MaskEffect& b) const { return a.alignment == b.alignment; }
    bool operator()(const ZIndexEffect& a, const ZIndexEffect& b) const { return a.value == b.value; }
    bool operator()(const ContentShapeEffect& a, const ContentShapeEffect& b) const { return same(a.shape, b.shape); }
    bool operator()(const HitTestingEffect& a, const HitTestingEffect& b) const { return a.enabled == b.enabled; }
    // Two tap effects are the same without a look inside, as are two hover, scroll wheel, key
    // press or size effects below. A true answer says nothing about whether their contents match,
    // so a caller that needs the newer contents has to take them from the newer node.
    bool operator()(const TapEffect&, const TapEffect&) const { return true; }
    // Two of the gesture's settings are compared; anything else in the effect can change without
    // making the nodes differ.
    bool operator()(const DragEffect& a, const DragEffect& b) const {
        return a.gesture.minimumDistance == b.gesture.minimumDistance &&
               a.gesture.coordinateSpace == b.gesture.coordinateSpace;
    }
    bool operator()(const HoverEffect&, const HoverEffect&) const { return true; }
    bool operator()(const ContinuousHoverEffect&, const ContinuousHoverEffect&) const { return true; }
    bool operator()(const ScrollWheelEffect&, const ScrollWheelEffect&) const { return true; }
    bool operator()(const KeyPressEffect&, const KeyPressEffect&) const { return true; }
    bool operator()(const KeyboardShortcutEffect& a, const KeyboardShortcutEffect& b) const {
        return a.shortcut.key == b.shortcut.key && a.shortcut.character == b.shortcut.character &&
               a.shortcut.modifiers == b.shortcut.modifiers;
    }
    bool operator()(const HelpEffect& a, const HelpEffect& b) const { return a.text == b.text; }
    // `adjust` counts by whether it is set, not by which one it is: adding or removing it makes a
    // difference, swapping one for another does not.
    bool operator()(const AccessibilityEffect& a, const AccessibilityEffect& b) const {
        return a.label == b.label && a.value == b.value && a.hint == b.hint && a.identifier == b.identifier &&
               a.addTraits == b.addTraits && a.removeTraits == b.removeTraits && a.hidden == b.hidden &&
               a.element == b.element && bool(a.adjust) == bool(b.adjust);
    }
    // Handlers are compared by presence. With onAppear set on both sides and onDisappear on one,
    // the second test gives false; two different onAppear handlers still match.
    bool operator()(const AppearEffect& a, const AppearEffect& b) const {
        return bool(a.onAppear) == bool(b.onAppear) && bool(a.onDisappear) == bool(b.onDisappear);
    }
    // A changed value runs the handler: the element must be met again.
    bool operator()(const ChangeEffect& a, const ChangeEffect& b) const {
        return a.initial == b.initial && sameWatched(a.value, b.value, b.equal);
    }
    bool operator()(const SizeEffect&, const SizeEffect&) const { return true; }
    // Both parts must match: an equal animation whose watched value goes from 1 to 2 gives false,
    // and so does a changed animation over an unchanged value.
    bool operator()(const AnimationEffect& a, const AnimationEffect& b) const {
        return a.animation == b.animation && sameWatched(a.value, b.value, b.equal);
    }
    bool operator()(const TransitionEffect& a, const TransitionEffect& b) const {
        return same(a.transition, b.transition);
    }
    bool operator()(const ContentTransitionEffect& a, const ContentTransitionEffect& b) const {
        return a.transition == b.transition;
    }
};

// The environment's own values of the types the layer and its users keep
// there; any other type counts as different.
bool sameCustomValue(const std::any& a, const std::any& b) {
    // An empty std::any reports the type void, which matches no branch below, so two empty values
    // count as different.
    const std::type_info& type = a.type();
    if (type != b.type()) return false;
    // The pointer argument only carries the type T and is never read, so null will do. Each call
    // below follows a check of `type`, which `b` shares by then, so neither any_cast returns null.
    auto equalAs = [&]<typename T>(T*) { return *std::any_cast<T>(&a) == *std::any_cast<T>(&b); };
    // The styles first: every button and label is inside one.
    if (type == typeid(std::shared_ptr<const ButtonStyle>))
        return equalAs(static_cast<std::shared_ptr<const ButtonStyle>*>(nullptr));
    // As with the button style above, shared pointers are equal when they point at the same
    // object: two styles made separately differ even if their fields match.
    if (type == typeid(std::shared_ptr<const LabelStyle>))
        return equalAs(static_cast<std::shared_ptr<const LabelStyle>*>(nullptr));
    // typeid matches exact types: a float or a const char* has no branch and falls through to
    // false even when both sides are equal. A type added here needs an operator==.
    if (type == typeid(double)) return equalAs(static_cast<double*>(nullptr));
    if (type == typeid(bool)) return equalAs(static_cast<bool*>(nullptr));
    if (type == typeid(int)) return equalAs(static_cast<int*>(nullptr));
    if (type == typeid(std::string)) return equalAs(static_cast<std::string*>(nullptr));
    if (type == typeid(std::optional<Color>)) return equalAs(static_cast<std::optional<Color>*>(nullptr));
    if (type == typeid(std::shared_ptr<WindowPresenter>))
        return equalAs(static_cast<std::shared_ptr<WindowPresenter>*>(nullptr));
    return false;
}

// Maps of the same size with the same keys and values.
bool sameCustomValues(const std::map<std::string, std::any>& a, const std::map<std::string, std::any>& b) {
    // Both maps are sorted by key, so stepping them together pairs equal keys: keys {a, b} against
    // {a, c} fail at the second step. The loop watches the end of `a` alone, so the sizes must
    // match before the call; both callers check that first.
    for (auto x = a.begin(), y = b.begin(); x != a.end(); ++x, ++y) {
        if (x->first != y->first || !sameCustomValue(x->second, y->second)) return false;
    }
    return true;
}

bool same(const EnvironmentValues::Insets& a, const EnvironmentValues::Insets& b) {
    return a.top == b.top && a.leading == b.leading && a.bottom == b.bottom && a.trailing == b.trailing;
}

}  // namespace

bool sameDescription(const Node& a, const Node& b) {
    // The kind has to be tested on its own, since payloads can match without it: two
    // std::monostate payloads are equal whatever the kinds are.
    return a.kind == b.kind && std::visit(SamePayload{}, a.payload, b.payload);
}

// An environment holding a submit or cancel handler is not the same even as itself.
bool sameEnvironment(const EnvironmentValues& a, const EnvironmentValues& b) {
    // Submit and cancel handlers are closures kept in the environment itself.
    if (a.onSubmit || b.onSubmit || a.onCancel || b.onCancel) return false;
    // The size of the custom map is part of this test because sameCustomValues relies on it when
    // it walks both maps in step.
    if (!(a.isEnabled == b.isEnabled && a.appearance == b.appearance && a.reduceMotion == b.reduceMotion &&
          a.font == b.font && same(a.foregroundStyle, b.foregroundStyle) && a.tint == b.tint &&
          a.tracking == b.tracking && a.lineSpacing == b.lineSpacing && a.lineLimit == b.lineLimit &&
          a.minimumScaleFactor == b.minimumScaleFactor && a.multilineTextAlignment == b.multilineTextAlignment &&
          a.truncationMode == b.truncationMode && a.textSelectionEnabled == b.textSelectionEnabled &&
          a.labelsHidden == b.labelsHidden && same(a.scrollContentMargins, b.scrollContentMargins) &&
          same(a.scrollIndicatorMargins, b.scrollIndicatorMargins) && a.scrollClipDisabled == b.scrollClipDisabled &&
          a.scrollBouncesOnlyWhenLarger == b.scrollBouncesOnlyWhenLarger && a.custom.size() == b.custom.size()))
        return false;
    return sameCustomValues(a.custom, b.custom);
}

void assignEnvironment(EnvironmentValues& to, const EnvironmentValues& from) {
    // The cast limits the assignment to the EnvironmentFields part and leaves the custom map to
    // the next line; assigning the whole object would copy the map each time.
    static_cast<EnvironmentFields&>(to) = from;
    // An equal map stays in place, so its entries are not rebuilt and references into it stay
    // valid. Values of a type that sameCustomValue does not know count as different, so such a map
    // is copied each time. With 2 entries against 3, the size test decides and the maps are not
    // walked.
    if (to.custom.size() != from.custom.size() || !sameCustomValues(to.custom, from.custom)) to.custom = from.custom;
}

}  // namespace pellucor::platform::ui
