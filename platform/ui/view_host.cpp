#include "platform/ui/view_host.h"

#include <algorithm>

#include "platform/foundation/run_loop.h"
#include "platform/ui/animator.h"
#include "platform/ui/element_tree.h"
#include "platform/ui/evaluator.h"
#include "platform/ui/hit_tester.h"
#include "platform/ui/identity_records.h"
#include "platform/ui/input_router.h"
#include "platform/ui/layout_engine.h"
#include "platform/ui/reconciler.h"
#include "platform/ui/window_presenter.h"

namespace pellucor::platform::ui {

using namespace detail;

// The phases share the tree and the identity records; the host runs them in
// order: evaluate what changed, lay out, reconcile, retarget animations,
// call handlers, and present at the clock's now.
struct ViewHost::Impl {
    explicit Impl(ViewHost& host)
        : self(host),
          evaluator(
              records, alive,
              [this](const std::string& identity, std::optional<Animation> a) { markDirty(identity, a); },
              [this](const std::string& identity) { return input.isPressed(identity); }),
          input(host, tree, records, [this](bool onlyState) { afterEvent(onlyState); }) {}

    ViewHost& self;
    View rootView;
    std::optional<Size> size;
    Clock* clock = nullptr;
    std::function<void(EnvironmentValues&)> envChange;
    std::shared_ptr<WindowPresenter> presenter;
    std::set<std::string> dirty;
    bool rootDirty = true;
    // What the tree was made with changed (root, size, environment, text
    // measuring): the next update makes every element afresh instead of
    // keeping those whose node is the same.
    bool freshTree = true;
    bool notified = false;
    bool layoutAll = false;
    std::optional<std::optional<Animation>> pendingAnimation;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);

    IdentityRecords records;
    ElementTree tree{records};
    // The fresh subtrees of a partial evaluation until they are indexed: a
    // geometry reader placed again drops the one evaluated inside it.
    std::vector<const Element*> unindexedFresh;
    Animator animator{records};
    Reconciler reconciler{records, animator};
    Evaluator evaluator;
    InputRouter input;

    double now() const { return clock ? clock->uptime() : Clock::current().uptime(); }

    void markDirty(const std::string& identity, std::optional<Animation> animation) {
        dirty.insert(identity);
        if (inTransaction()) pendingAnimation = animation;
        notify();
    }
    void notify() {
        if (!notified && self.onNeedsUpdate) {
            notified = true;
            self.onNeedsUpdate();
        }
    }
    // What a hover handler changes is state, which marks its own views and
    // asks for an update: hovers in a row are evaluated once, on the next
    // update. Other events change what the router keeps (presses, scrolling)
    // as well and are evaluated at once.
    void afterEvent(bool onlyState) {
        if (onlyState) return;
        rootDirty = true;
        self.update();
    }

    std::shared_ptr<const EnvironmentValues> rootEnvironment() const {
        auto env = std::make_shared<EnvironmentValues>();
        if (presenter) env->set(windowPresenterKey, presenter);
        if (envChange) envChange(*env);
        return env;
    }

    LayoutEngine makeEngine() {
        return LayoutEngine(
            *self.measurer_, [this](Element& e, Size s) { resolveGeometry(e, s); },
            [this](const Element& e, Size viewport, Size content) {
                auto& off = (e.record ? *e.record : records[e.identity]).scrollOffset;
                if (e.data<ScrollData>()->axis == Axis::vertical) {
                    off.x = 0;
                    off.y = std::clamp(off.y, 0.0, std::max(0.0, content.height - viewport.height));
                } else {
                    off.y = 0;
                    off.x = std::clamp(off.x, 0.0, std::max(0.0, content.width - viewport.width));
                }
                return off;
            });
    }

    // A geometry reader's content is made again at its size: the old content
    // leaves the index, the new enters it (with the reader, when the reader
    // is not yet indexed).
    void resolveGeometry(Element& e, Size size) {
        for (auto& child : e.children) {
            tree.detach(*child);
            if (!unindexedFresh.empty())
                walk(*child, [&](const Element& x) {
                    std::replace(unindexedFresh.begin(), unindexedFresh.end(), &x,
                                 static_cast<const Element*>(nullptr));
                });
        }
        evaluator.evaluateGeometry(e, size);
        if (e.record)
            for (auto& child : e.children)
                tree.attach(*child);
    }

    // Lays the tree out. After a partial evaluation only the fresh subtrees
    // and the ancestors around them are measured and placed again: the rest
    // keep their sizes, and stop the placing where frame and proposal are
    // the same as before.
    void layout(const std::vector<Evaluator::Replacement>& replaced, bool whole) {
        SharedChangeStamps sharing;
        Element& root = *tree.root;
        if (whole) {
            walk(root, [](Element& e) {
                e.sizeCache.clear();
                e.placedWith.reset();
            });
        } else {
            for (const auto& r : replaced)
                for (Element* e = r.fresh->parent; e; e = e->parent) {
                    e->sizeCache.clear();
                    e->placedWith.reset();
                }
        }
        LayoutEngine engine = makeEngine();
        Size s = size ? *size : engine.sizeThatFits(root, ProposedSize{});
        const Size chosen = engine.sizeThatFits(root, ProposedSize{s.width, s.height});
        engine.place(root,
                     Rect((s.width - chosen.width) / 2, (s.height - chosen.height) / 2, chosen.width, chosen.height),
                     ProposedSize{s.width, s.height});
    }

    void render() {
        notified = false;
        animator.markStale();
        std::optional<Animation> transaction;
        if (auto p = takePendingTransaction()) transaction = *p;
        if (pendingAnimation) transaction = *pendingAnimation;
        pendingAnimation.reset();

        // The old trees live until the handlers have run.
        std::unique_ptr<Element> oldRoot;
        std::vector<Evaluator::Replacement> replaced;
        // A whole evaluation keeps the elements that did not change, unless
        // what the tree was made with did.
        const bool keeping = rootDirty && tree.root && !freshTree;
        const bool afresh = (rootDirty && !keeping) || !tree.root;
        const bool whole = afresh || layoutAll;
        layoutAll = false;
        // What this update changes is stamped after `since`.
        const std::uint64_t since = afresh ? 0 : latestChangeStamp();
        if (afresh) {
            oldRoot = std::move(tree.root);
            tree.root = evaluator.evaluateRoot(rootView, rootEnvironment(), transaction);
        } else if (keeping) {
            replaced = evaluator.reevaluateRoot(tree, rootView, rootEnvironment(), transaction);
        } else {
            replaced = evaluator.evaluateChanged(tree, dirty, transaction);
        }
        rootDirty = false;
        freshTree = false;
        dirty.clear();

        for (const auto& r : replaced)
            unindexedFresh.push_back(r.fresh);
        layout(replaced, whole);

        std::vector<Reconciler::Pair> pairs;
        if (oldRoot) pairs.emplace_back(oldRoot.get(), tree.root.get());
        for (std::size_t i = 0; i < replaced.size(); ++i) {
            // Layout makes a geometry reader's content again: a view evaluated
            // inside one is then gone, and only its successor is there.
            if (unindexedFresh[i]) pairs.emplace_back(replaced[i].old.get(), replaced[i].fresh);
        }
        unindexedFresh.clear();
        // The fresh subtrees enter the index before the reconciler compares
        // them with the old ones; leaving elements it moves into them stay
        // indexed. A view that left the tree takes its state with it: coming
        // back, it starts afresh.
        if (since == 0 && !oldRoot) tree.attach(*tree.root);
        for (auto& [old, fresh] : pairs)
            tree.attach(*fresh, old);
        Reconciler::Calls disappeared;
        for (auto& [old, fresh] : pairs)
            reconciler.reconcile(*old, *fresh, now(), disappeared);
        if (oldRoot) tree.detach(*oldRoot);
        for (auto& r : replaced)
            tree.detach(*r.old);
        tree.settle(since == 0 || keeping);
        animator.retarget(*tree.root, now(), since);
        auto calls = reconciler.handlersAfter(pairs, *tree.root, since);
        input.followFocusBindings(*tree.root, since);
        for (auto& d : disappeared)
            calls.push_back(std::move(d));
        // Handlers run after the tree is consistent; what they change is evaluated next time.
        for (auto& c : calls)
            c();
        evaluator.releaseRetired();
    }

    void present() {
        if (!tree.root) return;
        auto finished = animator.present(*tree.root, now());
        if (finished.empty()) return;
        // In tree order: one inside another that ended too goes with it.
        std::vector<Element*> leaving;
        for (Element* e : finished) {
            if (!e->record) continue;
            tree.detach(*e);
            leaving.push_back(e);
        }
        auto disappeared = reconciler.dropFinished(leaving);
        tree.settle();
        // What left may have held its parent's size: the next layout is whole.
        layoutAll = true;
        for (auto& d : disappeared)
            d();
    }
};

ViewHost::ViewHost(View root, std::optional<Size> size, Clock* clock)
    : impl_(std::make_unique<Impl>(*this)), measurer_(std::make_shared<FixedAdvanceTextMeasurer>()) {
    impl_->rootView = std::move(root);
    impl_->size = size;
    impl_->clock = clock;
}

ViewHost::~ViewHost() {
    *impl_->alive = false;
    impl_->tree.root.reset();
}

void ViewHost::setRoot(View root) {
    impl_->rootView = std::move(root);
    impl_->freshTree = true;
    impl_->rootDirty = true;
}
void ViewHost::setSize(std::optional<Size> size) {
    // A window sets its size again whenever it moves: the same size keeps the tree.
    if (!(impl_->size == size)) impl_->freshTree = true;
    impl_->size = size;
    impl_->rootDirty = true;
}
Size ViewHost::size() {
    update();
    return impl_->size ? *impl_->size : (impl_->tree.root ? impl_->tree.root->frame.size : Size());
}
Size ViewHost::fittingSize() {
    update();
    if (!impl_->tree.root) return Size();
    walk(*impl_->tree.root, [](Element& e) { e.sizeCache.clear(); });
    auto engine = impl_->makeEngine();
    return engine.sizeThatFits(*impl_->tree.root, ProposedSize{});
}
void ViewHost::setEnvironment(std::function<void(EnvironmentValues&)> change) {
    impl_->envChange = std::move(change);
    impl_->freshTree = true;
    impl_->rootDirty = true;
}
void ViewHost::setPresenter(std::shared_ptr<WindowPresenter> presenter) {
    impl_->presenter = std::move(presenter);
    impl_->freshTree = true;
    impl_->rootDirty = true;
}
void ViewHost::setTextMeasurer(std::shared_ptr<const TextMeasurer> measurer) {
    measurer_ = std::move(measurer);
    impl_->freshTree = true;
    impl_->rootDirty = true;
}

bool ViewHost::needsUpdate() const { return impl_->rootDirty || !impl_->dirty.empty() || !impl_->tree.root; }

void ViewHost::update() {
    if (needsUpdate()) impl_->render();
    impl_->present();
}

bool ViewHost::isAnimating() {
    update();
    return impl_->animator.isAnimating(now());
}

double ViewHost::now() const { return impl_->now(); }

std::size_t ViewHost::identityRecordCount() const { return impl_->records.size(); }

const Element* ViewHost::root() {
    update();
    return impl_->tree.root.get();
}

NodeRef ViewHost::rootRef() { return ref(root()); }

const Element* ViewHost::element(const std::string& identity) {
    update();
    return impl_->tree.find(identity);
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
    return HitTester::hitTest(impl_->tree.root.get(), p);
}

std::optional<Animation> ViewHost::runningAnimation(const std::string& identity) {
    update();
    return impl_->animator.runningAnimation(identity, now());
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

void ViewHost::mouseDown(Point p) { impl_->input.mouseDown(p); }
void ViewHost::mouseDragged(Point p) { impl_->input.mouseDragged(p); }
void ViewHost::mouseUp(Point p) { impl_->input.mouseUp(p); }
void ViewHost::mouseMoved(Point p) { impl_->input.mouseMoved(p); }
void ViewHost::mouseExited() { impl_->input.mouseExited(); }
void ViewHost::hoverEnter(const std::string& identity) { impl_->input.hoverEnter(identity); }
void ViewHost::hoverLeave(const std::string& identity) { impl_->input.hoverLeave(identity); }
void ViewHost::scrollWheel(Point p, double dx, double dy) { impl_->input.scrollWheel(p, dx, dy); }
void ViewHost::focus(const std::string& identity) { impl_->input.focus(identity); }
void ViewHost::keyDown(const KeyEvent& event) { impl_->input.keyDown(event); }
void ViewHost::activate(const std::string& identity) { impl_->input.activate(identity); }
void ViewHost::adjust(const std::string& identity, AccessibilityAdjustment direction) {
    impl_->input.adjust(identity, direction);
}
std::optional<std::string> ViewHost::focusedIdentity() const { return impl_->input.focused(); }

void ViewHost::typeText(const std::string& text) {
    for (auto& cp : codePoints(text)) {
        KeyEvent e;
        e.key = cp == " " ? Key::space : Key::character;
        e.characters = cp;
        keyDown(e);
    }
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
