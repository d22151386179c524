#include "platform/ui/view_host.h"

#include <cxxabi.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <string_view>

#include "platform/foundation/run_loop.h"
#include "platform/ui/environment_scope.h"
#include "platform/ui/layout_engine.h"
#include "platform/ui/node_kind_traits.h"

namespace pellucor::platform::ui {

using namespace detail;

namespace {

std::string demangle(const std::type_info& type) {
    int status = 0;
    char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string out = status == 0 && name ? name : type.name();
    std::free(name);
    auto colon = out.rfind("::");
    return colon == std::string::npos ? out : out.substr(colon + 2);
}

struct DefaultButtonStyle : ButtonStyle {
    View makeBody(const ButtonStyleConfiguration& c) const override {
        return c.label.padding(EdgeInsets{3, 8, 3, 8})
            .background(fill(RoundedRectangle(5), Color::dynamic(Color::black().opacity(c.isPressed ? 0.16 : 0.08),
                                                                 Color::white().opacity(c.isPressed ? 0.22 : 0.14))));
    }
};

std::vector<double> rectValues(const Rect& r) { return {r.minX(), r.minY(), r.width(), r.height()}; }
std::vector<double> rgbaValues(const RGBA& c) { return {c.red, c.green, c.blue, c.alpha}; }

const Transition* transitionOf(const Element& e) {
    for (const Element* x = &e; x; x = x->children.empty() ? nullptr : x->children.front().get()) {
        if (auto t = x->effectAs<TransitionEffect>()) return &t->transition;
        if (!traitsOf(x->kind).passesTransition) break;
    }
    return nullptr;
}

void markRemoving(Element& e) {
    e.removing = true;
    for (auto& c : e.children)
        markRemoving(*c);
}

template <typename F>
void walk(Element& e, F&& f) {
    f(e);
    for (auto& c : e.children)
        walk(*c, f);
}
template <typename F>
void walk(const Element& e, F&& f) {
    f(e);
    for (auto& c : e.children)
        walk(static_cast<const Element&>(*c), f);
}

bool isInside(const Element* e, const std::string& ancestor) {
    for (; e; e = e->parent) {
        if (e->identity == ancestor) return true;
    }
    return false;
}

}  // namespace

// --- Host

struct ViewHost::Impl {
    ViewHost* self = nullptr;
    View rootView;
    std::optional<Size> size;
    Clock* clock = nullptr;
    std::function<void(EnvironmentValues&)> envChange;
    std::unique_ptr<Element> root;
    std::unordered_map<std::string, Element*> index;
    std::unordered_map<std::string, std::shared_ptr<ComponentStorage>> storages;
    std::set<std::string> dirty;
    bool rootDirty = true;
    bool notified = false;
    std::optional<std::optional<Animation>> pendingAnimation;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);

    struct Track {
        std::vector<double> target;
        std::optional<AnimatedValue> run;
    };
    // The animated properties of one element.
    struct Props {
        std::array<Track, 7> slots;
        static std::size_t slot(std::string_view name) {
            static constexpr std::string_view names[] = {"frame",    "opacity",    "color",  "scale",
                                                         "rotation", "transition", "content"};
            for (std::size_t i = 0; i < 7; ++i) {
                if (names[i] == name) return i;
            }
            return 0;
        }
        Track& operator[](std::string_view name) { return slots[slot(name)]; }
        Track* find(std::string_view name) {
            auto& t = slots[slot(name)];
            return t.target.empty() && !t.run ? nullptr : &t;
        }
    };
    std::unordered_map<std::string, Props> tracks;
    bool presentationStale = true;
    double presentedAt = -1;
    std::unordered_map<std::string, Animation> lastAnimation;
    std::unordered_map<std::string, std::any> animationValues;
    std::unordered_map<std::string, std::any> changeValues;
    std::unordered_map<std::string, Size> reportedSizes;
    std::unordered_map<std::string, Point> scrollOffsets;
    std::unordered_map<std::string, std::string> texts;  // last text per identity, for content transitions
    std::set<std::string> pressedButtons;
    std::set<std::string> hovered;

    struct Press {
        std::string identity;
        enum class Kind { button, tap, drag } kind;
        Point start;
        bool dragging = false;
    };
    std::optional<Press> press;

    double now() const { return clock ? clock->uptime() : Clock::current().uptime(); }

    void markDirty(const std::string& identity, std::optional<Animation> animation) {
        dirty.insert(identity);
        if (inTransaction()) pendingAnimation = animation;
        notify();
    }
    void notify() {
        if (!notified && self->onNeedsUpdate) {
            notified = true;
            self->onNeedsUpdate();
        }
    }

    std::shared_ptr<const EnvironmentValues> rootEnvironment() const {
        auto env = std::make_shared<EnvironmentValues>();
        if (envChange) envChange(*env);
        return env;
    }

    // --- Evaluation

    void resolveInto(const View& view, const std::string& identity, const std::shared_ptr<const EnvironmentValues>& env,
                     Element* parent, std::optional<Axis> axis, const std::optional<Animation>& animation,
                     std::vector<std::unique_ptr<Element>>& out) {
        const auto& node = view.node();
        if (!node || node->kind == NodeKind::empty) return;
        if (node->kind == NodeKind::list) {
            for (std::size_t i = 0; i < node->children.size(); ++i) {
                const std::string key = node->keys.empty() ? std::to_string(i) : "#" + node->keys[i];
                resolveInto(node->children[i], identity + "/" + key, env, parent, axis, animation, out);
            }
            return;
        }
        out.push_back(resolveNode(node, identity, env, parent, axis, animation));
    }

    std::unique_ptr<Element> resolveNode(const std::shared_ptr<const Node>& node, std::string identity,
                                         std::shared_ptr<const EnvironmentValues> env, Element* parent,
                                         std::optional<Axis> axis, std::optional<Animation> animation) {
        auto e = std::make_unique<Element>();
        e->kind = node->kind;
        e->node = node;
        e->parent = parent;
        e->stackAxis = axis;
        if (node->kind == NodeKind::identity) identity += "=" + std::get<IdentityData>(node->payload).id;
        e->identity = identity;
        e->animation = animation;
        auto childEnv = env;
        std::optional<Axis> childAxis;
        if (node->kind == NodeKind::hstack) childAxis = Axis::horizontal;
        if (node->kind == NodeKind::vstack) childAxis = Axis::vertical;
        if (node->kind == NodeKind::environment) {
            auto changed = std::make_shared<EnvironmentValues>(*env);
            std::get<EnvironmentData>(node->payload).change(*changed);
            childEnv = changed;
        }
        e->env = env;
        if (node->kind == NodeKind::effect) {
            if (auto a = std::get_if<AnimationEffect>(&std::get<Effect>(node->payload))) {
                auto it = animationValues.find(identity);
                if (it != animationValues.end() && !a->equal(it->second, a->value)) animation = a->animation;
                animationValues[identity] = a->value;
            }
        }
        Element* raw = e.get();
        switch (node->kind) {
            case NodeKind::component: {
                const auto& data = std::get<ComponentData>(node->payload);
                e->componentName = demangle(*data.type);
                identity += ":" + e->componentName;
                e->identity = identity;
                e->componentValue = data.clone(data.value.get());
                auto& storage = storages[identity];
                if (!storage) {
                    storage = std::make_shared<ComponentStorage>();
                    std::weak_ptr<bool> alive = this->alive;
                    storage->invalidate = [this, alive, identity](std::optional<Animation> a) {
                        if (alive.lock()) markDirty(identity, a);
                    };
                }
                storage->subscriptions.clear();
                e->storage = storage;
                registerComponent(e->componentValue.get(), data.size, storage);
                View body;
                {
                    auto savedStorage = currentStorage();
                    setCurrentStorage(storage.get());
                    EnvironmentScope scope(env.get());
                    body = data.body(e->componentValue.get());
                    setCurrentStorage(savedStorage);
                }
                resolveInto(body, identity + "/b", env, raw, axis, animation, e->children);
                break;
            }
            case NodeKind::button: {
                std::shared_ptr<const ButtonStyle> style;
                if (auto it = env->custom.find("ui.buttonStyle"); it != env->custom.end()) {
                    if (auto s = std::any_cast<std::shared_ptr<const ButtonStyle>>(&it->second)) style = *s;
                }
                static const auto fallback = std::make_shared<const DefaultButtonStyle>();
                if (!style) style = fallback;
                ButtonStyleConfiguration config{node->children.empty() ? View() : node->children.front(),
                                                pressedButtons.count(identity) > 0,
                                                std::get<ButtonData>(node->payload).role};
                View body;
                {
                    EnvironmentScope scope(childEnv.get());
                    body = style->makeBody(config);
                }
                resolveInto(body, identity + "/s", childEnv, raw, std::nullopt, animation, e->children);
                break;
            }
            case NodeKind::sheet: {
                if (!node->children.empty())
                    resolveInto(node->children.front(), identity + "/0", childEnv, raw, std::nullopt, animation,
                                e->children);
                const auto& d = std::get<SheetData>(node->payload);
                if (d.isPresented.get() && d.content) {
                    const std::size_t before = e->children.size();
                    View content;
                    {
                        EnvironmentScope scope(childEnv.get());
                        content = d.content();
                    }
                    resolveInto(content, identity + "/sheet", childEnv, raw, std::nullopt, animation, e->children);
                    for (std::size_t i = before; i < e->children.size(); ++i)
                        e->children[i]->outOfFlow = true;
                }
                break;
            }
            case NodeKind::geometry:
                break;  // its content is made during layout, once its size is known
            default:
                for (std::size_t i = 0; i < node->children.size(); ++i) {
                    // A modifier's main view still sits in the stack around it, so a
                    // framed divider or spacer keeps the stack's orientation.
                    const bool inStack = i == 0 && raw->isWrapper() && node->kind != NodeKind::menu;
                    resolveInto(node->children[i], identity + "/" + std::to_string(i), childEnv, raw,
                                inStack ? axis : childAxis, animation, e->children);
                }
                break;
        }
        return e;
    }

    void resolveGeometry(Element& e, Size size) {
        e.children.clear();
        const auto& d = std::get<GeometryData>(e.node->payload);
        if (d.content) {
            View content;
            {
                EnvironmentScope scope(e.env.get());
                content = d.content(size);
            }
            resolveInto(content, e.identity + "/g", e.env, &e, std::nullopt, e.animation, e.children);
        }
    }

    LayoutEngine makeEngine() {
        return LayoutEngine(
            *self->measurer_, [this](Element& e, Size s) { resolveGeometry(e, s); },
            [this](const Element& e, Size viewport, Size content) {
                auto& off = scrollOffsets[e.identity];
                const auto* d = e.data<ScrollData>();
                if (d->axis == Axis::vertical) {
                    off.x = 0;
                    off.y = std::clamp(off.y, 0.0, std::max(0.0, content.height - viewport.height));
                } else {
                    off.y = 0;
                    off.x = std::clamp(off.x, 0.0, std::max(0.0, content.width - viewport.width));
                }
                return off;
            });
    }

    // --- Render

    void render() {
        notified = false;
        presentationStale = true;
        std::optional<Animation> txn;
        if (auto p = takePendingTransaction()) txn = *p;
        if (pendingAnimation) txn = *pendingAnimation;
        pendingAnimation.reset();

        std::vector<std::pair<std::unique_ptr<Element>, Element*>> replaced;  // old subtree, new subtree
        std::unique_ptr<Element> oldRoot;
        if (rootDirty || !root) {
            oldRoot = std::move(root);
            root = resolveNode(rootNode(), "", rootEnvironment(), nullptr, std::nullopt, txn);
        } else {
            // Evaluate again only the views whose state or observed values changed.
            std::vector<std::string> ids(dirty.begin(), dirty.end());
            std::sort(ids.begin(), ids.end(), [](auto& a, auto& b) { return a.size() < b.size(); });
            std::vector<std::string> done;
            for (auto& id : ids) {
                bool covered = false;
                for (auto& d : done) {
                    if (id.compare(0, d.size(), d) == 0 && (id.size() == d.size() || id[d.size()] == '/'))
                        covered = true;
                }
                if (covered) continue;
                auto it = index.find(id);
                if (it == index.end()) continue;
                Element* old = it->second;
                Element* parent = old->parent;
                auto fresh = resolveNode(old->node, old->identity.substr(0, old->identity.rfind(':')), old->env, parent,
                                         old->stackAxis, txn);
                Element* freshRaw = fresh.get();
                if (!parent) {
                    replaced.emplace_back(std::move(root), freshRaw);
                    root = std::move(fresh);
                } else {
                    for (auto& slot : parent->children) {
                        if (slot.get() == old) {
                            replaced.emplace_back(std::move(slot), freshRaw);
                            slot = std::move(fresh);
                            break;
                        }
                    }
                }
                done.push_back(id);
            }
        }
        rootDirty = false;
        dirty.clear();

        layout();

        std::unordered_map<std::string, Element*> oldIndex;
        std::vector<std::pair<Element*, Element*>> pairs;
        if (oldRoot) pairs.emplace_back(oldRoot.get(), root.get());
        for (auto& [old, fresh] : replaced)
            pairs.emplace_back(old.get(), fresh);
        std::vector<std::function<void()>> disappear;
        for (auto& [old, fresh] : pairs)
            reconcile(*old, *fresh, disappear);
        rebuildIndex();
        forgetDeparted();
        updateTracks();
        afterRender(disappear, oldRoot.get(), pairs);
    }

    std::shared_ptr<const Node> rootNode() { return rootView.node(); }

    void layout() {
        if (!root) return;
        walk(*root, [](Element& e) { e.sizeCache.clear(); });
        LayoutEngine engine = makeEngine();
        Size s = size ? *size : engine.sizeThatFits(*root, ProposedSize{});
        const Size chosen = engine.sizeThatFits(*root, ProposedSize{s.width, s.height});
        engine.place(*root,
                     Rect((s.width - chosen.width) / 2, (s.height - chosen.height) / 2, chosen.width, chosen.height),
                     ProposedSize{s.width, s.height});
    }

    // A view that left the tree takes its state with it: coming back, it starts afresh.
    void forgetDeparted() {
        auto prune = [this](auto& map) {
            for (auto it = map.begin(); it != map.end();) {
                it = index.count(it->first) ? std::next(it) : map.erase(it);
            }
        };
        prune(storages);
        prune(tracks);
        prune(animationValues);
        prune(changeValues);
        prune(reportedSizes);
        prune(scrollOffsets);
        prune(texts);
        prune(lastAnimation);
    }

    void rebuildIndex() {
        index.clear();
        if (root) walk(*root, [this](Element& e) { index[e.identity] = &e; });
    }

    void reconcile(Element& oldTree, Element& newTree, std::vector<std::function<void()>>& disappear) {
        std::unordered_map<std::string, Element*> olds, news;
        walk(oldTree, [&](Element& e) { olds[e.identity] = &e; });
        walk(newTree, [&](Element& e) { news[e.identity] = &e; });
        const double t = now();
        // Insertions: the topmost new element of a subtree that was not there.
        for (auto& [id, e] : news) {
            if (olds.count(id) || !e->parent || !olds.count(e->parent->identity) || e->outOfFlow) continue;
            const Transition* tr = transitionOf(*e);
            std::optional<Animation> anim = e->animation;
            if (tr && tr->insertionAnimation()) anim = tr->insertionAnimation();
            if (!anim) continue;
            const Transition transition = tr ? *tr : Transition::opacity();
            const auto& from = transition.insertion();
            auto& track = tracks[id]["transition"];
            track.target = {1, 0, 0, 1};
            track.run =
                AnimatedValue{{from.opacity, from.offsetX, from.offsetY, from.scale}, track.target, {}, t, *anim};
            lastAnimation.insert_or_assign(id, *anim);
        }
        // Removals: the topmost old element whose parent is still there.
        for (auto& [id, o] : olds) {
            if (news.count(id) || !o->parent) continue;
            auto parentIt = news.find(o->parent->identity);
            if (parentIt == news.end()) continue;
            if (o->removing) {
                // A removal already running: it goes on in the new tree unless finished.
                moveGhost(*o, *parentIt->second);
                continue;
            }
            const Transition* tr = transitionOf(*o);
            std::optional<Animation> anim = parentIt->second->animation;
            if (tr && tr->removalAnimation()) anim = tr->removalAnimation();
            if (!anim || o->outOfFlow) {
                collectDisappear(*o, disappear);
                continue;
            }
            const Transition transition = tr ? *tr : Transition::opacity();
            const auto& to = transition.removal();
            auto& track = tracks[id]["transition"];
            const std::vector<double> start = track.run ? track.run->valueAt(t) : std::vector<double>{1, 0, 0, 1};
            track.target = {to.opacity, to.offsetX, to.offsetY, to.scale};
            track.run = AnimatedValue{start, track.target, {}, t, *anim};
            lastAnimation.insert_or_assign(id, *anim);
            moveGhost(*o, *parentIt->second);
        }
    }

    void moveGhost(Element& ghost, Element& newParent) {
        Element* oldParent = ghost.parent;
        for (auto it = oldParent->children.begin(); it != oldParent->children.end(); ++it) {
            if (it->get() == &ghost) {
                const std::size_t at =
                    std::min<std::size_t>(it - oldParent->children.begin(), newParent.children.size());
                auto owned = std::move(*it);
                oldParent->children.erase(it);
                markRemoving(*owned);
                owned->parent = &newParent;
                newParent.children.insert(newParent.children.begin() + at, std::move(owned));
                return;
            }
        }
    }

    void collectDisappear(Element& e, std::vector<std::function<void()>>& out) {
        walk(e, [&](Element& x) {
            if (auto a = x.effectAs<AppearEffect>(); a && a->onDisappear) out.push_back(a->onDisappear);
        });
    }

    void updateTracks() {
        if (!root) return;
        const double t = now();
        walk(*root, [&](Element& e) {
            if (e.removing) return;
            auto update = [&](const std::string& prop, std::vector<double> value) {
                auto& track = tracks[e.identity][prop];
                if (track.target.empty()) {
                    track.target = std::move(value);
                    return;
                }
                if (track.target == value) return;
                if (e.animation) {
                    std::vector<double> from = track.run ? track.run->valueAt(t) : track.target;
                    std::vector<double> velocity = track.run && e.animation->kind() == Animation::Kind::spring
                                                       ? track.run->velocityAt(t)
                                                       : std::vector<double>(value.size(), 0.0);
                    track.run = AnimatedValue{from, value, velocity, t, *e.animation};
                    lastAnimation.insert_or_assign(e.identity, *e.animation);
                } else {
                    track.run.reset();
                }
                track.target = std::move(value);
            };
            update("frame", rectValues(e.frame));
            if (auto o = e.effectAs<OpacityEffect>()) update("opacity", {o->value});
            if (auto sc = e.effectAs<ScaleEffect>()) update("scale", {sc->x, sc->y});
            if (auto r = e.effectAs<RotationEffect>()) update("rotation", {r->degrees});
            if (traitsOf(e.kind).isLeaf) {
                if (auto c = e.foreground()) update("color", rgbaValues(*c));
            }
            if (e.kind == NodeKind::text) {
                auto& last = texts[e.identity];
                if (!last.empty() && last != *e.text() && e.animation) {
                    auto& track = tracks[e.identity]["content"];
                    track.target = {1};
                    track.run = AnimatedValue{{0}, {1}, {0}, t, *e.animation};
                    contentFrom[e.identity] = last;
                }
                last = *e.text();
            }
        });
    }
    std::unordered_map<std::string, std::string> contentFrom;

    void afterRender(std::vector<std::function<void()>>& disappear, Element* oldRoot,
                     const std::vector<std::pair<Element*, Element*>>& pairs) {
        std::vector<std::function<void()>> calls;
        // Appearances: elements new in this evaluation.
        for (auto& [old, fresh] : pairs) {
            std::set<std::string> olds;
            walk(*old, [&](Element& e) { olds.insert(e.identity); });
            walk(*fresh, [&](Element& e) {
                if (e.removing || olds.count(e.identity)) return;
                if (auto a = e.effectAs<AppearEffect>(); a && a->onAppear) calls.push_back(a->onAppear);
            });
        }
        if (!oldRoot && pairs.empty() && root && firstRender) {
            walk(*root, [&](Element& e) {
                if (auto a = e.effectAs<AppearEffect>(); a && a->onAppear) calls.push_back(a->onAppear);
            });
        }
        firstRender = false;
        walk(*root, [&](Element& e) {
            if (e.removing) return;
            if (auto c = e.effectAs<ChangeEffect>()) {
                auto it = changeValues.find(e.identity);
                if (it == changeValues.end()) {
                    if (c->initial) {
                        auto action = c->action;
                        auto v = c->value;
                        calls.push_back([action, v] { action(v, v); });
                    }
                } else if (!c->equal(it->second, c->value)) {
                    auto action = c->action;
                    auto before = it->second;
                    auto after = c->value;
                    calls.push_back([action, before, after] { action(before, after); });
                }
                changeValues[e.identity] = c->value;
            }
            if (auto s = e.effectAs<SizeEffect>()) {
                const Size size = e.frame.size;
                auto it = reportedSizes.find(e.identity);
                if (it == reportedSizes.end() || !(it->second == size)) {
                    auto action = s->action;
                    calls.push_back([action, size] { action(size); });
                    reportedSizes[e.identity] = size;
                }
            }
            if (auto f = e.effectAs<FocusEffect>(); f && f->isFocused) {
                const bool inside =
                    self->focused_ && index.count(*self->focused_) && isInside(index[*self->focused_], e.identity);
                const bool want = f->isFocused.get();
                if (want && !inside) {
                    walk(e, [&](Element& x) {
                        if (x.kind == NodeKind::textField &&
                            (!self->focused_ || !isInside(index[*self->focused_], e.identity)))
                            self->focused_ = x.identity;
                    });
                } else if (!want && inside) {
                    self->focused_.reset();
                }
            }
        });
        if (self->focused_ && !index.count(*self->focused_)) self->focused_.reset();
        for (auto& d : disappear)
            calls.push_back(d);
        // Handlers run after the tree is consistent; what they change is evaluated next time.
        for (auto& c : calls)
            c();
    }
    bool firstRender = true;

    // --- Presentation

    void present() {
        if (!root) return;
        const double t = now();
        // Nothing changed since the last presentation at this time.
        if (!presentationStale && t == presentedAt) return;
        presentationStale = false;
        presentedAt = t;
        std::vector<std::pair<Element*, std::string>> finished;
        std::function<void(Element&, double, double)> visit = [&](Element& e, double dx, double dy) {
            auto found = tracks.find(e.identity);
            Props* props = found == tracks.end() ? nullptr : &found->second;
            auto value = [&](std::string_view prop) -> std::optional<std::vector<double>> {
                Track* it = props ? props->find(prop) : nullptr;
                if (!it) return std::nullopt;
                auto& tr = *it;
                if (tr.run) {
                    if (tr.run->finishedAt(t)) {
                        tr.run.reset();
                        if (prop == "transition" && e.removing) finished.emplace_back(&e, e.identity);
                    } else {
                        return tr.run->valueAt(t);
                    }
                }
                return tr.target.empty() ? std::nullopt : std::optional(tr.target);
            };
            Rect f = e.frame;
            if (!e.removing) {
                if (auto v = value("frame")) f = Rect((*v)[0], (*v)[1], (*v)[2], (*v)[3]);
            }
            auto tr = value("transition");
            e.presented.transition = TransitionState{};
            if (tr) {
                e.presented.transition.opacity = (*tr)[0];
                e.presented.transition.offsetX = (*tr)[1];
                e.presented.transition.offsetY = (*tr)[2];
                e.presented.transition.scale = (*tr)[3];
                dx += (*tr)[1];
                dy += (*tr)[2];
            } else if (e.removing) {
                // A leaving element whose run ended this time.
            }
            e.presented.frame = f.offsetBy(dx, dy);
            e.presented.opacity = 1;
            if (auto o = e.effectAs<OpacityEffect>()) {
                auto v = value("opacity");
                e.presented.opacity = v ? (*v)[0] : o->value;
            }
            e.presented.scaleX = e.presented.scaleY = 1;
            if (auto sc = e.effectAs<ScaleEffect>()) {
                auto v = value("scale");
                e.presented.scaleX = v ? (*v)[0] : sc->x;
                e.presented.scaleY = v ? (*v)[1] : sc->y;
            }
            e.presented.rotation = 0;
            if (auto r = e.effectAs<RotationEffect>()) {
                auto v = value("rotation");
                e.presented.rotation = v ? (*v)[0] : r->degrees;
            }
            e.presented.color.reset();
            if (auto c = value("color")) e.presented.color = RGBA{(*c)[0], (*c)[1], (*c)[2], (*c)[3]};
            e.presented.outgoingText.reset();
            e.presented.contentProgress = 1;
            if (Track* c = props ? props->find("content") : nullptr; c && c->run && !c->run->finishedAt(t)) {
                e.presented.contentProgress = c->run->valueAt(t)[0];
                e.presented.outgoingText = contentFrom[e.identity];
            }
            for (auto& c : e.children)
                visit(*c, dx, dy);
        };
        visit(*root, 0, 0);
        std::vector<std::function<void()>> disappear;
        for (auto& [e, id] : finished) {
            Element* parent = e->parent;
            if (!parent) continue;
            collectDisappear(*e, disappear);
            auto& kids = parent->children;
            kids.erase(std::remove_if(kids.begin(), kids.end(), [&](auto& k) { return k.get() == e; }), kids.end());
        }
        if (!finished.empty()) rebuildIndex();
        for (auto& d : disappear)
            d();
    }

    bool animating() {
        const double t = now();
        for (auto& [id, props] : tracks) {
            for (auto& tr : props.slots) {
                if (tr.run && !tr.run->finishedAt(t)) return true;
            }
        }
        return false;
    }

    // --- Hit testing

    const Element* hit(const Element& e, Point p) {
        if (e.removing) return nullptr;
        if (auto h = e.effectAs<HitTestingEffect>(); h && !h->enabled) return nullptr;
        const Rect f = e.presented.frame;
        if (auto c = e.effectAs<ClipEffect>(); c && !c->shape.contains(f, p)) return nullptr;
        if (e.kind == NodeKind::scroll && !e.env->scrollClipDisabled && !f.containsInclusive(p)) return nullptr;
        auto order = e.drawOrder();
        for (auto it = order.rbegin(); it != order.rend(); ++it) {
            if ((*it)->outOfFlow) continue;
            if (auto h = hit(**it, p)) return h;
        }
        if (auto s = e.effectAs<ContentShapeEffect>()) {
            if (!s->shape.contains(f, p)) return nullptr;
            // The shape stands for the view it wraps: report the innermost of it.
            const Element* inner = &e;
            while (inner->isWrapper() && !inner->children.empty())
                inner = inner->children.front().get();
            return inner;
        }
        if (e.kind == NodeKind::shape) {
            const auto& d = *e.data<ShapeData>();
            return d.shape.contains(f, p) ? &e : nullptr;
        }
        if (traitsOf(e.kind).isLeaf && f.containsInclusive(p)) return &e;
        return nullptr;
    }

    const Element* hitTest(Point p) {
        if (!root) return nullptr;
        // A presented sheet takes every event.
        const Element* modal = nullptr;
        walk(static_cast<const Element&>(*root), [&](const Element& e) {
            if (e.outOfFlow && !e.removing) modal = &e;
        });
        if (modal) return hit(*modal, p);
        return hit(*root, p);
    }

    // --- Input

    template <typename Pred>
    const Element* innermost(const Element* from, Pred&& pred) {
        for (auto e = from; e; e = e->parent) {
            if (pred(*e)) return e;
        }
        return nullptr;
    }

    Point local(const std::string& identity, Point p) {
        auto it = index.find(identity);
        if (it == index.end()) return p;
        return Point(p.x - it->second->presented.frame.minX(), p.y - it->second->presented.frame.minY());
    }

    // A drag's start and current points in the coordinate space its gesture asks for.
    DragValue dragValue(const DragGesture& g, const std::string& identity, Point start, Point current) {
        if (g.coordinateSpace != CoordinateSpace::local) return DragValue{start, current};
        return DragValue{local(identity, start), local(identity, current)};
    }

    void afterEvent() {
        rootDirty = true;
        self->update();
    }
};

ViewHost::ViewHost(View root, std::optional<Size> size, Clock* clock)
    : impl_(std::make_unique<Impl>()), measurer_(std::make_shared<FixedAdvanceTextMeasurer>()) {
    impl_->self = this;
    impl_->rootView = std::move(root);
    impl_->size = size;
    impl_->clock = clock;
}

ViewHost::~ViewHost() {
    *impl_->alive = false;
    impl_->root.reset();
}

void ViewHost::setRoot(View root) {
    impl_->rootView = std::move(root);
    impl_->rootDirty = true;
}
void ViewHost::setSize(std::optional<Size> size) {
    impl_->size = size;
    impl_->rootDirty = true;
}
Size ViewHost::size() {
    update();
    return impl_->size ? *impl_->size : (impl_->root ? impl_->root->frame.size : Size());
}
Size ViewHost::fittingSize() {
    update();
    if (!impl_->root) return Size();
    walk(*impl_->root, [](Element& e) { e.sizeCache.clear(); });
    auto engine = impl_->makeEngine();
    return engine.sizeThatFits(*impl_->root, ProposedSize{});
}
void ViewHost::setEnvironment(std::function<void(EnvironmentValues&)> change) {
    impl_->envChange = std::move(change);
    impl_->rootDirty = true;
}
void ViewHost::setTextMeasurer(std::shared_ptr<const TextMeasurer> measurer) {
    measurer_ = std::move(measurer);
    impl_->rootDirty = true;
}

bool ViewHost::needsUpdate() const { return impl_->rootDirty || !impl_->dirty.empty() || !impl_->root; }

void ViewHost::update() {
    if (needsUpdate()) impl_->render();
    impl_->present();
}

bool ViewHost::isAnimating() {
    update();
    return impl_->animating();
}

double ViewHost::now() const { return impl_->now(); }

const Element* ViewHost::root() {
    update();
    return impl_->root.get();
}

NodeRef ViewHost::rootRef() { return ref(root()); }

const Element* ViewHost::element(const std::string& identity) {
    update();
    auto it = impl_->index.find(identity);
    return it == impl_->index.end() ? nullptr : it->second;
}

std::vector<NodeRef> ViewHost::findAll(const std::function<bool(const Element&)>& predicate) {
    std::vector<NodeRef> out;
    if (auto r = root()) {
        walk(*r, [&](const Element& e) {
            if (predicate(e)) out.emplace_back(this, e.identity);
        });
    }
    return out;
}

namespace {
NodeRef firstOf(std::vector<NodeRef> v) { return v.empty() ? NodeRef() : v.front(); }
}  // namespace

NodeRef ViewHost::findText(const std::string& text) {
    return firstOf(
        findAll([&](const Element& e) { return e.kind == NodeKind::text && *e.text() == text && !e.removing; }));
}
NodeRef ViewHost::findLabel(const std::string& label) { return rootRef().findLabel(label); }
NodeRef ViewHost::findIdentifier(const std::string& identifier) {
    return firstOf(findAll([&](const Element& e) {
        auto a = e.effectAs<AccessibilityEffect>();
        return a && a->identifier == identifier;
    }));
}
NodeRef ViewHost::findKind(const std::string& kind) { return rootRef().findKind(kind); }
NodeRef ViewHost::find(const View& view) {
    const auto& node = view.node();
    if (node && node->kind == NodeKind::text) return findText(std::get<TextData>(node->payload).text);
    return NodeRef();
}

const Element* ViewHost::hitTest(Point p) {
    update();
    return impl_->hitTest(p);
}

std::optional<Animation> ViewHost::runningAnimation(const std::string& identity) {
    update();
    auto it = impl_->tracks.find(identity);
    if (it == impl_->tracks.end()) return std::nullopt;
    const double t = now();
    for (auto& tr : it->second.slots) {
        if (tr.run && !tr.run->finishedAt(t)) return tr.run->animation;
    }
    return std::nullopt;
}

void ViewHost::scheduleUpdatesOnMainLoop() {
    std::weak_ptr<bool> alive = impl_->alive;
    onNeedsUpdate = [this, alive] {
        RunLoop::main().async([this, alive] {
            if (alive.lock()) update();
        });
    };
}

void ViewHost::invalidate() {
    impl_->rootDirty = true;
    impl_->notify();
}

void ViewHost::mouseDown(Point p) {
    update();
    auto& im = *impl_;
    const Element* target = im.hitTest(p);
    const Element* handler = im.innermost(target, [](const Element& e) {
        return e.kind == NodeKind::button || e.effectAs<TapEffect>() || e.effectAs<DragEffect>() ||
               e.kind == NodeKind::textField;
    });
    im.press.reset();
    if (!handler || !handler->env->isEnabled) return;
    if (handler->kind == NodeKind::textField) {
        focus(handler->identity);
        return;
    }
    Impl::Press press{handler->identity, Impl::Press::Kind::tap, p, false};
    if (handler->kind == NodeKind::button) {
        press.kind = Impl::Press::Kind::button;
        im.pressedButtons.insert(handler->identity);
    } else if (auto d = handler->effectAs<DragEffect>()) {
        press.kind = Impl::Press::Kind::drag;
        if (d->gesture.minimumDistance <= 0) {
            press.dragging = true;
            const Point start =
                d->gesture.coordinateSpace == CoordinateSpace::local ? im.local(handler->identity, p) : p;
            if (d->gesture.changed) d->gesture.changed(DragValue{start, start});
        }
    }
    im.press = press;
    im.afterEvent();
}

void ViewHost::mouseDragged(Point p) {
    update();
    auto& im = *impl_;
    if (!im.press) return;
    auto& press = *im.press;
    auto it = im.index.find(press.identity);
    if (it == im.index.end()) return;
    const Element* e = it->second;
    if (press.kind == Impl::Press::Kind::button) {
        const bool inside = isInside(im.hitTest(p), press.identity);
        if (inside) {
            im.pressedButtons.insert(press.identity);
        } else {
            im.pressedButtons.erase(press.identity);
        }
    } else if (press.kind == Impl::Press::Kind::drag) {
        const auto& g = e->effectAs<DragEffect>()->gesture;
        const double distance = std::hypot(p.x - press.start.x, p.y - press.start.y);
        if (!press.dragging && distance >= g.minimumDistance) press.dragging = true;
        if (press.dragging && g.changed) g.changed(im.dragValue(g, press.identity, press.start, p));
    }
    im.afterEvent();
}

void ViewHost::mouseUp(Point p) {
    update();
    auto& im = *impl_;
    if (!im.press) return;
    auto press = *im.press;
    im.press.reset();
    im.pressedButtons.erase(press.identity);
    auto it = im.index.find(press.identity);
    if (it == im.index.end()) {
        im.afterEvent();
        return;
    }
    const Element* e = it->second;
    const bool inside = isInside(im.hitTest(p), press.identity);
    if (press.kind == Impl::Press::Kind::button) {
        if (inside && e->env->isEnabled) {
            if (auto action = e->data<ButtonData>()->action) action();
        }
    } else if (press.kind == Impl::Press::Kind::tap) {
        if (inside) {
            if (auto action = e->effectAs<TapEffect>()->action) action();
        }
    } else if (press.dragging) {
        const auto& g = e->effectAs<DragEffect>()->gesture;
        if (g.ended) g.ended(im.dragValue(g, press.identity, press.start, p));
    }
    im.afterEvent();
}

void ViewHost::mouseMoved(Point p) {
    update();
    auto& im = *impl_;
    std::set<std::string> now;
    bool delivered = false;
    for (auto e = im.hitTest(p); e; e = e->parent) {
        if (e->effectAs<HoverEffect>() || e->effectAs<ContinuousHoverEffect>()) now.insert(e->identity);
    }
    auto previous = im.hovered;
    for (auto& id : previous) {
        if (!now.count(id)) delivered = deliverHover(id, false) || delivered;
    }
    for (auto& id : now) {
        if (!previous.count(id)) {
            im.hovered.insert(id);
            if (auto h = im.index[id]->effectAs<HoverEffect>(); h && h->action) h->action(true);
            delivered = true;
        }
        auto it = im.index.find(id);
        if (it == im.index.end()) continue;
        if (auto c = it->second->effectAs<ContinuousHoverEffect>(); c && c->action) {
            c->action(HoverPhase{HoverPhaseKind::active, im.local(id, p)});
            delivered = true;
        }
    }
    // A move that changes no hover state changes nothing else either.
    if (delivered) im.afterEvent();
}

void ViewHost::mouseExited() {
    update();
    auto previous = impl_->hovered;
    bool delivered = false;
    for (auto& id : previous)
        delivered = deliverHover(id, false) || delivered;
    if (delivered) impl_->afterEvent();
}

void ViewHost::hoverEnter(const std::string& identity) {
    update();
    if (deliverHover(identity, true)) impl_->afterEvent();
}

void ViewHost::hoverLeave(const std::string& identity) {
    update();
    if (deliverHover(identity, false)) impl_->afterEvent();
}

bool ViewHost::deliverHover(const std::string& identity, bool inside) {
    auto& im = *impl_;
    auto it = im.index.find(identity);
    if (it == im.index.end()) {
        if (!inside) im.hovered.erase(identity);
        return false;
    }
    const Element* target = it->second->locate([inside](const Element& e) {
        return e.effectAs<HoverEffect>() != nullptr || (!inside && e.effectAs<ContinuousHoverEffect>() != nullptr);
    });
    if (!target) return false;
    if (inside) {
        im.hovered.insert(target->identity);
    } else {
        im.hovered.erase(target->identity);
    }
    if (auto h = target->effectAs<HoverEffect>(); h && h->action) h->action(inside);
    if (auto c = target->effectAs<ContinuousHoverEffect>(); c && c->action && !inside) c->action(HoverPhase{});
    return true;
}

void ViewHost::scrollWheel(Point p, double dx, double dy) {
    update();
    auto& im = *impl_;
    // The innermost scroll view (or scroll handler) under the pointer, whether or not content is there.
    const Element* target = nullptr;
    walk(static_cast<const Element&>(*im.root), [&](const Element& e) {
        if (!e.removing && (e.kind == NodeKind::scroll || e.effectAs<ScrollWheelEffect>()) &&
            e.presented.frame.containsInclusive(p))
            target = &e;
    });
    if (target) {
        if (auto s = target->effectAs<ScrollWheelEffect>(); s && s->action) {
            s->action(dx, dy);
        } else if (target->kind == NodeKind::scroll) {
            auto& off = im.scrollOffsets[target->identity];
            off.x += dx;
            off.y += dy;
        }
    }
    im.afterEvent();
}

void ViewHost::focus(const std::string& identity) {
    update();
    auto& im = *impl_;
    auto it = im.index.find(identity);
    if (it == im.index.end()) return;
    const Element* field = nullptr;
    walk(static_cast<const Element&>(*it->second), [&](const Element& e) {
        if (!field && e.kind == NodeKind::textField) field = &e;
    });
    if (!field) field = it->second;
    if (!field->env->isEnabled) return;
    focused_ = field->identity;
    // Tell the focus bindings around and elsewhere.
    walk(static_cast<const Element&>(*im.root), [&](const Element& e) {
        if (auto f = e.effectAs<FocusEffect>(); f && f->isFocused) f->isFocused.set(isInside(field, e.identity));
    });
    im.afterEvent();
}

void ViewHost::keyDown(const KeyEvent& event) {
    update();
    auto& im = *impl_;
    const Element* focusedElement = nullptr;
    if (focused_) {
        auto it = im.index.find(*focused_);
        if (it != im.index.end()) focusedElement = it->second;
    }
    if (focusedElement && focusedElement->kind == NodeKind::textField &&
        !event.modifiers.has(EventModifiers::command())) {
        const auto& d = *focusedElement->data<TextFieldData>();
        bool handled = true;
        switch (event.key) {
            case Key::character:
            case Key::space:
                d.text.set(d.text.get() + (event.key == Key::space ? " " : event.characters));
                break;
            case Key::deleteKey: {
                auto cps = codePoints(d.text.get());
                if (!cps.empty()) cps.pop_back();
                std::string s;
                for (auto& c : cps)
                    s += c;
                d.text.set(s);
                break;
            }
            case Key::returnKey:
                if (focusedElement->env->onSubmit) focusedElement->env->onSubmit();
                break;
            case Key::escape:
                if (focusedElement->env->onCancel) {
                    focusedElement->env->onCancel();
                } else {
                    handled = false;
                }
                break;
            default:
                handled = false;
        }
        if (handled) {
            im.afterEvent();
            return;
        }
    }
    // Key handlers, from the focused view outwards, then anywhere.
    for (auto e = focusedElement; e; e = e->parent) {
        if (auto k = e->effectAs<KeyPressEffect>(); k && k->action && k->action(event)) {
            im.afterEvent();
            return;
        }
    }
    bool handled = false;
    if (!focusedElement && im.root) {
        for (auto& r : findAll([](const Element& e) { return e.effectAs<KeyPressEffect>() != nullptr; })) {
            auto& fn = r.element().effectAs<KeyPressEffect>()->action;
            if (fn && fn(event)) {
                handled = true;
                break;
            }
        }
    }
    if (!handled) {
        for (auto& r : findAll([&](const Element& e) {
                 auto s = e.effectAs<KeyboardShortcutEffect>();
                 return s && s->shortcut.matches(event) && !e.removing;
             })) {
            activate(r.identity());
            handled = true;
            break;
        }
    }
    im.afterEvent();
}

void ViewHost::typeText(const std::string& text) {
    for (auto& cp : codePoints(text)) {
        KeyEvent e;
        e.key = cp == " " ? Key::space : Key::character;
        e.characters = cp;
        keyDown(e);
    }
}

void ViewHost::activate(const std::string& identity) {
    update();
    auto& im = *impl_;
    auto it = im.index.find(identity);
    if (it == im.index.end()) return;
    const Element* button = im.innermost(it->second, [](const Element& e) { return e.kind == NodeKind::button; });
    if (!button) {
        walk(static_cast<const Element&>(*it->second), [&](const Element& e) {
            if (!button && e.kind == NodeKind::button) button = &e;
        });
    }
    if (button && button->env->isEnabled) {
        if (auto action = button->data<ButtonData>()->action) action();
    }
    im.afterEvent();
}

void ViewHost::adjust(const std::string& identity, AccessibilityAdjustment direction) {
    update();
    auto& im = *impl_;
    auto it = im.index.find(identity);
    if (it == im.index.end()) return;
    const Element* found = nullptr;
    for (auto e = it->second; e && !found; e = e->parent) {
        if (auto a = e->effectAs<AccessibilityEffect>(); a && a->adjust) found = e;
    }
    if (!found) {
        walk(static_cast<const Element&>(*it->second), [&](const Element& e) {
            if (auto a = e.effectAs<AccessibilityEffect>(); !found && a && a->adjust) found = &e;
        });
    }
    if (found) found->effectAs<AccessibilityEffect>()->adjust(direction);
    im.afterEvent();
}

std::vector<MenuItem> ViewHost::menuItemsOf(const std::string& identity) {
    const Element* e = element(identity);
    const Element* menu = nullptr;
    for (auto x = e; x && !menu; x = x->parent) {
        if (x->kind == NodeKind::menu) menu = x;
    }
    if (!menu && e) {
        walk(*e, [&](const Element& x) {
            if (!menu && x.kind == NodeKind::menu) menu = &x;
        });
    }
    return menu ? menu->data<MenuData>()->items : std::vector<MenuItem>{};
}

}  // namespace pellucor::platform::ui
