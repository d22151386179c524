/*
 * Turns view nodes into elements, either making a subtree outright or walking an existing one and
 * keeping the elements that still match. Making recurses through evaluateInto, evaluateNode and
 * makeElement, which runs bodies and styles under the environment of their place. The walk in
 * reevaluateNode plans an element's children first, then either descends into them or has the
 * element remade from that plan. Identity strings grow along the way and are the keys under which
 * records hold storage and watched values between evaluations. Replaced subtrees go back to the
 * caller, while values given up by kept elements wait for releaseRetired.
 */
#include "platform/ui/evaluator.h"

#include <cxxabi.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <utility>

#include "platform/ui/default_button_style.h"
#include "platform/ui/environment_scope.h"
#include "platform/ui/node_equality.h"

namespace pellucor::platform::ui {

using namespace detail;

namespace {

std::string demangle(const std::type_info& type) {
    int status = 0;
    char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    // Copied out because the buffer comes from malloc and is freed next; free also accepts the
    // null of a failed call, for which the mangled name is used.
    std::string out = status == 0 && name ? name : type.name();
    std::free(name);
    // Only the part after the last scope mark is kept: app::ui::Row becomes Row.
    auto colon = out.rfind("::");
    return colon == std::string::npos ? out : out.substr(colon + 2);
}

// A view type's name, demangled once per type (per thread, so hosts on
// other threads need no lock).
const std::string& componentNameOf(const std::type_info& type) {
    thread_local std::unordered_map<std::type_index, std::string> names;
    // Hashing a type hashes its mangled name: the usual few types are found
    // by the address of their description first.
    thread_local std::unordered_map<const std::type_info*, const std::string*> seen;
    if (auto known = seen.find(&type); known != seen.end()) return *known->second;
    auto [it, fresh] = names.try_emplace(type);
    if (fresh) it->second = demangle(type);
    // Elements of an unordered_map stay where they are when it rehashes, so the pointer holds as
    // names grows. Two descriptions of one type get an entry each here but share the name.
    seen.emplace(&type, &it->second);
    return it->second;
}

// Room for the suffix an identity may still take (a view type's name, an
// id) without growing again.
constexpr std::size_t identityHeadroom = 32;

// `base`, `separator` and `key` in one string, allocated once.
std::string joinedIdentity(const std::string& base, std::string_view separator, std::string_view key = {}) {
    std::string out;
    out.reserve(base.size() + separator.size() + key.size() + identityHeadroom);
    out.append(base).append(separator).append(key);
    return out;
}

std::string joinedIdentity(const std::string& base, std::size_t position) {
    // A 64-bit position has at most 20 digits. to_chars writes no terminator, so the length comes
    // from the end it returns. Position 3 under "/b" gives "/b/3".
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, position).ptr;
    return joinedIdentity(base, "/", std::string_view(digits, std::size_t(end - digits)));
}

std::shared_ptr<const ButtonStyle> buttonStyleOf(const EnvironmentValues& env) {
    if (auto it = env.custom.find("ui.buttonStyle"); it != env.custom.end()) {
        // The pointer form of any_cast answers null for a value of another type, so a wrong type
        // ends up at the default style just as a missing key does.
        if (auto s = std::any_cast<std::shared_ptr<const ButtonStyle>>(&it->second)) return *s;
    }
    return DefaultButtonStyle::shared();
}

// Whether `identity` is `outer` or lies inside it.
bool isWithin(const std::string& identity, const std::string& outer) {
    // The slash keeps siblings apart: "/1" covers "/1/0" but not "/10". The index is in range,
    // since compare differs from zero when identity is the shorter one.
    return identity.compare(0, outer.size(), outer) == 0 &&
           (identity.size() == outer.size() || identity[outer.size()] == '/');
}

}  // namespace

// The records are held by reference and must outlive the evaluator.
Evaluator::Evaluator(IdentityRecords& records, std::weak_ptr<bool> hostAlive,
                     std::function<void(const std::string&, std::optional<Animation>)> invalidate,
                     std::function<bool(const std::string&)> isPressed)
    : records_(records),
      hostAlive_(std::move(hostAlive)),
      invalidate_(std::move(invalidate)),
      isPressed_(std::move(isPressed)) {}

std::unique_ptr<Element> Evaluator::evaluateRoot(const View& root, std::shared_ptr<const EnvironmentValues> env,
                                                 const std::optional<Animation>& animation) {
    // The root's base identity is empty, so a root component of type App is ":App" and any other
    // plain root is the empty string.
    return evaluateNode(root.node(), "", std::move(env), nullptr, std::nullopt, animation);
}

std::vector<Evaluator::Replacement> Evaluator::evaluateChanged(ElementTree& tree, const std::set<std::string>& changed,
                                                               const std::optional<Animation>& animation) {
    std::vector<std::string> ids(changed.begin(), changed.end());
    // An outer identity is a prefix of those inside it and so shorter; going by length, it is
    // evaluated before they are looked at, and they are then skipped as covered.
    std::sort(ids.begin(), ids.end(), [](auto& a, auto& b) { return a.size() < b.size(); });
    std::vector<std::string> done;
    std::vector<Replacement> replaced;
    for (auto& id : ids) {
        if (std::any_of(done.begin(), done.end(), [&](auto& d) { return isWithin(id, d); })) continue;
        Element* old = tree.find(id);
        // A view may have left the tree since its change was noted; there is nothing to evaluate
        // then.
        if (!old) continue;
        Element* parent = old->parent;
        // evaluateNode adds the type's name again, so a component's identity is passed without it:
        // "/0:Row" goes in as "/0". The old element's node, environment and axis are reused,
        // because nothing outside it is evaluated here.
        auto fresh = evaluateNode(old->node, old->identity.substr(0, old->identity.rfind(':')), old->env, parent,
                                  old->stackAxis, animation);
        Element* freshRaw = fresh.get();
        if (!parent) {
            replaced.push_back({std::move(tree.root), freshRaw});
            tree.root = std::move(fresh);
        } else {
            for (auto& slot : parent->children) {
                if (slot.get() == old) {
                    // The old subtree is moved out before its slot is filled, so it lives on in
                    // the result instead of being destroyed by the assignment.
                    replaced.push_back({std::move(slot), freshRaw});
                    slot = std::move(fresh);
                    break;
                }
            }
            markChanged(*parent);
        }
        done.push_back(id);
    }
    return replaced;
}

// Runs once layout knows the size, and may run again for another: the children of the last run are
// destroyed first, and are not handed back as replacements.
void Evaluator::evaluateGeometry(Element& e, Size size) {
    e.children.clear();
    const auto& d = std::get<GeometryData>(e.node->payload);
    if (!d.content) return;
    View content;
    {
        // The scope covers only the call that builds the content. Bodies inside it set up their
        // own scopes when they are evaluated below.
        EnvironmentScope scope(e.env.get());
        content = d.content(size);
    }
    evaluateInto(content, joinedIdentity(e.identity, "/g"), e.env, &e, std::nullopt, e.animation, e.children);
    markChanged(e);
}

// Appends what a view makes to the parent's children: nothing for an empty view, one element for a
// plain node, and for a list whatever its members make. A list has no element of its own but does
// add a step to the identities.
void Evaluator::evaluateInto(const View& view, std::string identity,
                             const std::shared_ptr<const EnvironmentValues>& env, Element* parent,
                             std::optional<Axis> axis, const std::optional<Animation>& animation,
                             std::vector<std::unique_ptr<Element>>& out) {
    const auto& node = view.node();
    if (!node || node->kind == NodeKind::empty) return;
    if (node->kind == NodeKind::list) {
        // When keys are given there must be one per child. In a list at "/2", a child keyed a is
        // "/2/#a" wherever it moves, while the third child of an unkeyed list is "/2/2" and takes
        // another identity when it moves.
        for (std::size_t i = 0; i < node->children.size(); ++i)
            evaluateInto(
                node->children[i],
                node->keys.empty() ? joinedIdentity(identity, i) : joinedIdentity(identity, "/#", node->keys[i]), env,
                parent, axis, animation, out);
        return;
    }
    out.push_back(evaluateNode(node, std::move(identity), env, parent, axis, animation));
}

// Makes the storage on the first evaluation of an identity and answers the same one afterwards,
// which is how a component's state outlives its elements.
std::shared_ptr<ComponentStorage> Evaluator::storageFor(const std::string& identity, IdentityRecord& record) {
    auto& storage = record.storage;
    if (!storage) {
        storage = std::make_shared<ComponentStorage>();
        // A change may arrive after the host is gone.
        storage->invalidate = [this, alive = hostAlive_, identity](std::optional<Animation> a) {
            if (alive.lock()) invalidate_(identity, a);
        };
    }
    // Cleared on each call, before the component is registered and its body runs, so that
    // subscriptions of an earlier run don't pile up.
    storage->subscriptions.clear();
    return storage;
}

// With keepValue the element must already hold a registered value from an earlier run; otherwise a
// fresh clone is made and registered. The environment scope lasts until the body has been
// returned.
View Evaluator::runBody(Element& e, const std::shared_ptr<const EnvironmentValues>& env, bool keepValue) {
    const auto& data = std::get<ComponentData>(e.node->payload);
    e.storage = storageFor(e.identity, e.record ? *e.record : records_[e.identity]);
    if (!keepValue) {
        // The body gets a clone because the node is shared and constant. Registration goes by the
        // clone's address, so it has to follow the cloning and come before the body runs.
        e.componentValue = data.clone(data.value.get());
        registerComponent(e.componentValue.get(), data.size, e.storage);
    }
    // Put back afterwards rather than set to null, so a caller that already had a current storage
    // gets it again.
    auto savedStorage = currentStorage();
    setCurrentStorage(e.storage.get());
    EnvironmentScope scope(env.get());
    View body = data.body(e.componentValue.get());
    setCurrentStorage(savedStorage);
    return body;
}

View Evaluator::buttonBody(const Element& e, const std::shared_ptr<const EnvironmentValues>& childEnv) {
    // The style is looked up where the button stands, while its body is made under the environment
    // its children get. A button without a label hands the style an empty view.
    const auto style = buttonStyleOf(*e.env);
    // A menu's button opens it on the press, so it never shows pressed.
    const bool menu = e.node->kind == NodeKind::menu;
    ButtonStyleConfiguration config{e.node->children.empty() ? View() : e.node->children.front(),
                                    !menu && isPressed_(e.identity),
                                    menu ? ButtonRole::none : std::get<ButtonData>(e.node->payload).role};
    EnvironmentScope scope(childEnv.get());
    return style->makeBody(config);
}

std::shared_ptr<const EnvironmentValues> Evaluator::changedEnvironment(const Node& node, const EnvironmentValues& env) {
    // Works on a copy, since the element itself and its siblings go on using the one passed in.
    auto changed = std::make_shared<EnvironmentValues>(env);
    std::get<EnvironmentData>(node.payload).change(*changed);
    return changed;
}

// Replaces the animation only if a recorded value exists and differs: the first evaluation just
// records. Going from 1 to 2 takes the modifier's animation and records 2. Because of that
// recording, a second call in the same update would find 2 equal to 2 and miss the change.
void Evaluator::noteAnimationValue(const Element& e, std::optional<Animation>& animation) {
    if (auto a = std::get_if<AnimationEffect>(&std::get<Effect>(e.node->payload))) {
        // Changes inside animate when the watched value differs from the last evaluation's.
        auto& seen = (e.record ? *e.record : records_[e.identity]).animationValue;
        if (seen && !a->equal(*seen, a->value)) animation = a->animation;
        seen = a->value;
    }
}

// The identity of an element made from `node` at `base`: an id or a view
// type's name is part of it.
static std::string& completeIdentity(std::string& base, const Node& node) {
    // With id x, "/0" becomes "/0=x"; for a component Row it becomes "/0:Row". Another id or view
    // type at the same place thus gets another record, and doesn't inherit the state of the one
    // before. The string passed in is changed itself.
    if (node.kind == NodeKind::identity) base.append("=").append(std::get<IdentityData>(node.payload).id);
    if (node.kind == NodeKind::component)
        base.append(":").append(componentNameOf(*std::get<ComponentData>(node.payload).type));
    return base;
}

// For callers that have only the base of an identity. Those that already have the whole of it call
// makeElement directly, as the suffix would otherwise be added twice.
std::unique_ptr<Element> Evaluator::evaluateNode(const std::shared_ptr<const Node>& node, std::string identity,
                                                 std::shared_ptr<const EnvironmentValues> env, Element* parent,
                                                 std::optional<Axis> axis, std::optional<Animation> animation) {
    completeIdentity(identity, *node);
    return makeElement(node, std::move(identity), std::move(env), parent, axis, std::move(animation));
}

// Makes an element and everything below it, running each body on the way. The identity must be
// complete. The result is not yet in a parent's children; the caller puts it there.
std::unique_ptr<Element> Evaluator::makeElement(const std::shared_ptr<const Node>& node, std::string identity,
                                                std::shared_ptr<const EnvironmentValues> env, Element* parent,
                                                std::optional<Axis> axis, std::optional<Animation> animation) {
    auto e = std::make_unique<Element>();
    e->changedAt = e->subtreeChangedAt = takeChangeStamp();
    e->kind = node->kind;
    e->node = node;
    e->parent = parent;
    e->stackAxis = axis;
    if (node->kind == NodeKind::component)
        e->componentName = componentNameOf(*std::get<ComponentData>(node->payload).type);
    e->identity = std::move(identity);
    // Refers to the element's own string, because the parameter has just been moved from.
    const std::string& id = e->identity;
    // Taken before noteAnimationValue may replace the local one: the modifier's element keeps the
    // inherited animation, and only what is inside it gets the new one.
    e->animation = animation;
    auto childEnv = env;
    std::optional<Axis> childAxis;
    if (node->kind == NodeKind::hstack) childAxis = Axis::horizontal;
    if (node->kind == NodeKind::vstack) childAxis = Axis::vertical;
    if (node->kind == NodeKind::environment) childEnv = changedEnvironment(*node, *env);
    // An element holds the environment it stands in, not the one it hands down. reevaluateNode
    // relies on this when it finds the earlier changed environment on a child.
    e->env = env;
    if (node->kind == NodeKind::effect) noteAnimationValue(*e, animation);
    Element* raw = e.get();
    switch (node->kind) {
        case NodeKind::component:
            // The stack's axis passes through a component, so its body is laid out as if it stood
            // in the stack directly.
            evaluateInto(runBody(*e, env, false), joinedIdentity(id, "/b"), env, raw, axis, animation, e->children);
            break;
        case NodeKind::button:
        case NodeKind::menu:
            evaluateInto(buttonBody(*e, childEnv), joinedIdentity(id, "/s"), childEnv, raw, std::nullopt, animation,
                         e->children);
            break;
        case NodeKind::sheet: {
            if (!node->children.empty())
                evaluateInto(node->children.front(), joinedIdentity(id, "/0"), childEnv, raw, std::nullopt, animation,
                             e->children);
            const auto& d = std::get<SheetData>(node->payload);
            if (d.isPresented.get() && d.content) {
                // Content may be a list and make several elements, or none, so all those added
                // from here on are marked as outside the flow, and the view below the sheet is
                // not.
                const std::size_t before = e->children.size();
                View content;
                {
                    EnvironmentScope scope(childEnv.get());
                    content = d.content();
                }
                evaluateInto(content, joinedIdentity(id, "/sheet"), childEnv, raw, std::nullopt, animation,
                             e->children);
                for (std::size_t i = before; i < e->children.size(); ++i)
                    e->children[i]->outOfFlow = true;
            }
            break;
        }
        case NodeKind::geometry:
            break;  // its content is made during layout, once its size is known
        default:
            e->children.reserve(node->children.size());
            for (std::size_t i = 0; i < node->children.size(); ++i) {
                // A modifier's main view still sits in the stack around it, so a
                // framed divider or spacer keeps the stack's orientation.
                const bool inStack = i == 0 && raw->isWrapper();
                evaluateInto(node->children[i], joinedIdentity(id, i), childEnv, raw, inStack ? axis : childAxis,
                             animation, e->children);
            }
            break;
    }
    // Made before its children: it covers their stamps.
    for (const auto& c : e->children)
        e->subtreeChangedAt = std::max(e->subtreeChangedAt, c->subtreeChangedAt);
    return e;
}

// Expects a tree that already has a root. Null from reevaluateNode means the root was kept, and
// the result then lists only the subtrees replaced inside it.
std::vector<Evaluator::Replacement> Evaluator::reevaluateRoot(ElementTree& tree, const View& root,
                                                              std::shared_ptr<const EnvironmentValues> env,
                                                              const std::optional<Animation>& animation) {
    std::vector<Replacement> replaced;
    Element& old = *tree.root;
    // Equal values take over the old pointer, because reevaluateNode compares environments by
    // pointer and would otherwise make the whole tree afresh.
    if (old.env && sameEnvironment(*old.env, *env)) env = old.env;
    std::string identity;
    completeIdentity(identity, *root.node());
    // A root of another type or id is another view, so nothing of the old one is compared. The
    // identity is complete in both cases.
    auto fresh = identity == old.identity
                     ? reevaluateNode(old, root.node(), env, std::nullopt, animation, replaced)
                     : makeElement(root.node(), std::move(identity), env, nullptr, std::nullopt, animation);
    if (fresh) {
        Element* freshRaw = fresh.get();
        replaced.push_back({std::move(tree.root), freshRaw});
        tree.root = std::move(fresh);
    }
    return replaced;
}

void Evaluator::releaseRetired() {
    // Unregistering goes by address, so it has to come before the values are let go and their
    // addresses can be used again.
    for (auto& value : retired_)
        if (value) unregisterComponent(value.get());
    retired_.clear();
}

std::string_view Evaluator::Planned::keyText() const {
    // The view may point into this entry's own digits, so it holds only while the entry stays in
    // place and isn't refilled.
    return key.empty() ? std::string_view(position, positionLength) : key;
}

namespace {

// Short parts of identities, compared in line.
bool sameChars(const char* a, std::string_view b) {
    for (char c : b)
        if (*a++ != c) return false;
    return true;
}

}  // namespace

// Compares piece by piece without building a string. Base ":App", separator "/", position 3 and
// type Row need 4+1+1+1+3 = 10 characters, as ":App/3:Row" has. The known part must not be longer
// than the base.
bool Evaluator::Planned::names(const Element& child, std::size_t known) const {
    const Node& n = **node;
    std::string_view suffix;  // after its mark, '=' or ':'
    bool suffixKnown = false;
    if (n.kind == NodeKind::identity) {
        suffix = std::get<IdentityData>(n.payload).id;
    } else if (n.kind == NodeKind::component) {
        const std::type_info* type = std::get<ComponentData>(n.payload).type;
        // A child made from the same type ends in that type's name.
        const auto* before = child.kind == NodeKind::component && child.node
                                 ? std::get_if<ComponentData>(&child.node->payload)
                                 : nullptr;
        // With the same type, the child's stored name serves as the suffix, which saves the lookup
        // and the last comparison. Another description object for that type only costs the slower
        // way.
        suffixKnown = before && before->type == type;
        suffix = suffixKnown ? std::string_view(child.componentName) : std::string_view(componentNameOf(*type));
    }
    const std::string_view keyPart = keyText();
    const std::string& identity = child.identity;
    const std::size_t marked = n.kind == NodeKind::identity || n.kind == NodeKind::component ? 1 : 0;
    // Lengths first: most identities that differ differ there.
    if (identity.size() != base->size() + separator.size() + keyPart.size() + marked + suffix.size()) return false;
    const char* at = identity.data() + known;
    if (!sameChars(at, std::string_view(*base).substr(known))) return false;
    at += base->size() - known;
    if (!sameChars(at, separator)) return false;
    at += separator.size();
    if (!sameChars(at, keyPart)) return false;
    at += keyPart.size();
    // Nothing can be left over, as the lengths agree. The child may still be of another kind with
    // the same identity; reevaluateNode checks for that.
    if (!marked) return true;
    if (*at++ != (n.kind == NodeKind::identity ? '=' : ':')) return false;
    return suffixKnown || suffix == std::string_view(at, suffix.size());
}

std::string Evaluator::Planned::identity() const {
    std::string out = joinedIdentity(*base, separator, keyText());
    return completeIdentity(out, **node);
}

// Collects children without making elements. Entries point to the view's node and to the base
// string, so both must stay alive and in place until the plan has been used.
void Evaluator::plan(const View& view, const std::string& base, std::string_view separator, std::string_view key,
                     std::size_t position, std::optional<Axis> axis, Plan& out) {
    const auto& node = view.node();
    if (!node || node->kind == NodeKind::empty) return;
    if (node->kind == NodeKind::list) {
        // Kept with the plan, room and all, from walk to walk.
        if (out.listCount == out.lists.size()) out.lists.emplace_back();
        std::string& listIdentity = out.lists[out.listCount++];
        listIdentity.assign(base).append(separator);
        if (key.empty()) {
            char digits[24];
            const auto end = std::to_chars(digits, digits + sizeof digits, position).ptr;
            listIdentity.append(digits, end);
        } else {
            listIdentity.append(key);
        }
        for (std::size_t i = 0; i < node->children.size(); ++i)
            plan(node->children[i], listIdentity, node->keys.empty() ? "/" : "/#",
                 node->keys.empty() ? std::string_view() : std::string_view(node->keys[i]), i, axis, out);
        return;
    }
    // Entries are reused and only count tells which are current, so each field that is read later
    // has to be set again here.
    if (out.count == out.entries.size()) out.entries.emplace_back();
    Planned& entry = out.entries[out.count++];
    entry.node = &node;
    entry.base = &base;
    entry.separator = separator;
    entry.key = key;
    entry.positionLength = 0;
    // Digits follow only a plain slash. A single body planned with "/b" or "/s" has none, and its
    // identity is the base and separator plus what its node adds.
    if (key.empty() && separator == "/")
        entry.positionLength = std::uint8_t(
            std::to_chars(entry.position, entry.position + sizeof entry.position, position).ptr - entry.position);
    entry.axis = axis;
}

namespace {

// The old element's children are the ones planned, in order, none leaving.
// Every child's identity starts with its parent's, and so does every base
// planned: that much is not compared again.
bool samePlaces(const Element& old, const Evaluator::Plan& planned) {
    // Equal counts also make it valid to index both sides with one counter below.
    if (old.children.size() != planned.count) return false;
    const std::size_t known = old.identity.size();
    for (std::size_t i = 0; i < planned.count; ++i) {
        const Element& c = *old.children[i];
        if (c.removing || c.outOfFlow || !planned.entries[i].names(c, known)) return false;
    }
    return true;
}

}  // namespace

std::unique_ptr<Element> Evaluator::reevaluateNode(Element& old, const std::shared_ptr<const Node>& node,
                                                   const std::shared_ptr<const EnvironmentValues>& env,
                                                   std::optional<Axis> axis, const std::optional<Animation>& inherited,
                                                   std::vector<Replacement>& replaced) {
    // The environment is compared by address, which is quick and works because unchanged
    // environments keep their pointer on the way down.
    const bool keep = old.kind == node->kind && !old.removing && !old.outOfFlow && old.env == env &&
                      old.stackAxis == axis && sameDescription(*old.node, *node);
    // The old identity is already complete and known to be the new one's too, so this skips
    // evaluateNode.
    if (!keep) return makeElement(node, old.identity, env, old.parent, axis, inherited);
    // The node it was made from lives until its value is compared.
    const std::shared_ptr<const Node> previous = std::exchange(old.node, node);
    old.animation = inherited;
    // What is inside animates as this element does, unless an animation
    // modifier's watched value changed.
    std::optional<Animation> watched;
    const std::optional<Animation>* animation = &inherited;
    auto childEnv = env;
    std::optional<Axis> childAxis;
    if (node->kind == NodeKind::hstack) childAxis = Axis::horizontal;
    if (node->kind == NodeKind::vstack) childAxis = Axis::vertical;
    if (node->kind == NodeKind::environment) {
        // Changed in a scratch copy first (its map nodes and custom values
        // reused where they are the same): the same
        // values as before keep the same pointer, so what is inside compares
        // by pointer and nothing is allocated.
        assignEnvironment(scratchEnvironment_, *env);
        std::get<EnvironmentData>(node->payload).change(scratchEnvironment_);
        // The first child still holds the environment handed down last time, so it serves as the
        // record of it. Without children there is nothing to compare.
        if (!old.children.empty() && sameEnvironment(*old.children.front()->env, scratchEnvironment_))
            childEnv = old.children.front()->env;
        else
            childEnv = std::make_shared<const EnvironmentValues>(scratchEnvironment_);
    }
    if (node->kind == NodeKind::effect && std::holds_alternative<AnimationEffect>(std::get<Effect>(node->payload))) {
        watched = inherited;
        noteAnimationValue(old, watched);
        animation = &watched;
    }
    // Its offset may have moved: it is placed again, and so is the way to it.
    if (node->kind == NodeKind::scroll)
        for (Element* x = &old; x; x = x->parent)
            x->placedWith.reset();

    if (plans_.size() <= depth_) plans_.push_back(std::make_unique<Plan>());
    Plan& planned = *plans_[depth_];
    // Only the counts go back to zero; the entries and strings keep their memory for this walk.
    planned.count = 0;
    planned.listCount = 0;
    // Only components and buttons make a body; the rest plan their node's children.
    std::optional<View> body;
    switch (node->kind) {
        case NodeKind::component: {
            // A value equal to the one the host holds keeps the host's copy;
            // one of a type with an equality that differs changes the element.
            const auto& now = std::get<ComponentData>(node->payload);
            const auto& before = std::get<ComponentData>(previous->payload);
            // Compared with the value in the previous node, not with the clone that bodies have
            // run on. A type without an equality never counts as the same, so its value is cloned
            // again on each walk.
            const bool sameValue = now.equal && before.value && now.equal(before.value.get(), now.value.get());
            if (!sameValue) {
                // Set aside before runBody overwrites the pointer, so the old value stays alive
                // and registered until releaseRetired.
                retired_.push_back(std::move(old.componentValue));
                if (now.equal) markChanged(old);
            }
            body = runBody(old, env, sameValue);
            plan(*body, old.identity, "/b", {}, 0, axis, planned);
            break;
        }
        case NodeKind::button:
        case NodeKind::menu:
            body = buttonBody(old, childEnv);
            plan(*body, old.identity, "/s", {}, 0, std::nullopt, planned);
            break;
        default:
            for (std::size_t i = 0; i < node->children.size(); ++i) {
                const bool inStack = i == 0 && old.isWrapper();
                plan(node->children[i], old.identity, "/", {}, i, inStack ? axis : childAxis, planned);
            }
            break;
    }
    // The body has already run and the watched value is already recorded, so the element is built
    // from the plan; makeElement would do both a second time. Nothing has been added to replaced
    // for this subtree yet, as that happens only after descending.
    if (!samePlaces(old, planned)) return remade(old, planned, childEnv, *animation);
    // The children use the next plan, so the entries read in this loop aren't overwritten by the
    // calls made from it.
    ++depth_;
    for (std::size_t i = 0; i < planned.count; ++i) {
        const Planned& p = planned.entries[i];
        auto fresh = reevaluateNode(*old.children[i], *p.node, childEnv, p.axis, *animation, replaced);
        if (!fresh) continue;
        // The new child already has this element as its parent, because it was made with the old
        // child's. The old one moves to the result before its slot is filled.
        replaced.push_back({std::move(old.children[i]), fresh.get()});
        old.children[i] = std::move(fresh);
        markChanged(old);
    }
    --depth_;
    return nullptr;
}

// Makes a new element for the same node and identity, with all its children made afresh, even
// those whose places agree. Their storage is found again through their identities. The old element
// keeps its old children for the caller.
std::unique_ptr<Element> Evaluator::remade(Element& old, const Plan& planned,
                                           const std::shared_ptr<const EnvironmentValues>& childEnv,
                                           const std::optional<Animation>& animation) {
    auto e = std::make_unique<Element>();
    e->changedAt = e->subtreeChangedAt = takeChangeStamp();
    e->kind = old.kind;
    e->node = old.node;
    e->env = old.env;
    e->parent = old.parent;
    e->stackAxis = old.stackAxis;
    // Copied, not moved: planned entries point to the old string as their base and read it when
    // the children's identities are spelled out below.
    e->identity = old.identity;
    e->componentName = old.componentName;
    e->animation = old.animation;
    // Moving the pointer leaves the value at its address, so its registration still holds and the
    // body doesn't have to run again.
    e->componentValue = std::move(old.componentValue);
    e->storage = old.storage;
    e->children.reserve(planned.count);
    for (std::size_t i = 0; i < planned.count; ++i) {
        const Planned& p = planned.entries[i];
        e->children.push_back(makeElement(*p.node, p.identity(), childEnv, e.get(), p.axis, animation));
    }
    for (const auto& c : e->children)
        e->subtreeChangedAt = std::max(e->subtreeChangedAt, c->subtreeChangedAt);
    return e;
}

}  // namespace pellucor::platform::ui
