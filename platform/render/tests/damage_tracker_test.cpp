#include "platform/render/damage_tracker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "platform/foundation/published.h"
#include "platform/foundation/virtual_main_loop.h"
#include "platform/ui/element_tree.h"
#include "platform/ui/view_host.h"

namespace pellucor::platform::render {
namespace {

using namespace ui;

struct Model {
    Published<bool> banner{true};  // leaves with a transition
    Published<bool> note{true};    // leaves at once
    Published<double> width{60};   // moves what lies below it
    Published<double> glow{4};     // the shadow around a group
    Published<double> zoom{1};     // scales a shadowed dot that stays as it is
};

// Each part reads only its own value, so a change evaluates that part alone.
struct Tile {
    std::string name;
    State<bool> hovering{false};
    View body() const {
        bool hot = *hovering;
        auto hover = hovering;
        return Text(name)
            .padding(4)
            .background(fill(RoundedRectangle(6), hot ? Color::sRGB(0.8, 0.9, 1) : Color::white())
                            .shadow(Color::black().opacity(0.3), 3, 0, 1))
            .scaleEffect(hot ? 1.1 : 1)
            .onHover([hover](bool inside) { hover.set(inside); })
            .animation(Animation::easeInOut(0.3), hot);
    }
};
struct Banner {
    std::shared_ptr<Model> m;
    View body() const {
        return VStack({observe(m->banner) ? Text("Banner").transition(Transition::offset(0, 8)) : EmptyView(),
                       observe(m->note) ? Text("Note") : EmptyView()});
    }
};
struct Bar {
    std::shared_ptr<Model> m;
    View body() const { return fill(Shape::rectangle(), Color::sRGB(0.2, 0.5, 0.3)).frame(observe(m->width), 12); }
};
struct Glow {
    std::shared_ptr<Model> m;
    View body() const {
        return VStack({Text("inside"), fill(Circle(), Color::sRGB(0.9, 0.3, 0.1)).frame(20, 20)})
            .shadow(Color::black().opacity(0.5), observe(m->glow), 0, 2);
    }
};
struct Grower {
    std::shared_ptr<Model> m;
    View body() const {
        return fill(Circle(), Color::sRGB(0.1, 0.3, 0.9))
            .frame(16, 16)
            .shadow(Color::black().opacity(0.5), 6, 0, 3)
            .scaleEffect(observe(m->zoom));
    }
};
struct Board {
    std::shared_ptr<Model> m;
    View body() const {
        return VStack(
                   HorizontalAlignment::leading, 6,
                   {HStack(VerticalAlignment::center, 6, {View(Tile{"one"}), View(Tile{"two"}), View(Tile{"three"})}),
                    Banner{m}, Bar{m}, Text("below the bar"), Glow{m}, Grower{m}})
            .padding(8);
    }
};

struct Drawn {
    std::shared_ptr<Model> model = std::make_shared<Model>();
    ViewHost host{Board{model}, Size{220, 260}};
    DamageTracker tracker;
    std::string tile(const std::string& name) {
        for (const Element* e = &host.findText(name).element(); e; e = e->parent)
            if (e->effectAs<ui::detail::HoverEffect>()) return e->identity;
        ADD_FAILURE() << "no tile " << name;
        return "";
    }
};

// Every element of the tree stamped anew: the tracker must look at everything.
void stampEverything(const Element& root) {
    walk(const_cast<Element&>(root), [](Element& e) { e.changedAt = e.subtreeChangedAt = takeChangeStamp(); });
}

TEST(DamageTrackerTest, SkippingUnchangedSubtreesGivesTheDamageOfAWholeVisit) {
    VirtualMainLoop loop;
    // The same changes on two equal trees; one tracker sees its tree as it
    // is, the other sees every element changed.
    Drawn skipping, visiting;
    const Rect bounds(0, 0, 220, 260);
    auto both = [&](const std::function<void(Drawn&)>& change) {
        for (Drawn* d : {&skipping, &visiting})
            change(*d);
    };
    auto update = [&] {
        skipping.host.update();
        visiting.host.update();
        stampEverything(*visiting.host.root());
        return std::pair{skipping.tracker.update(*skipping.host.root(), bounds),
                         visiting.tracker.update(*visiting.host.root(), bounds)};
    };
    update();
    struct Step {
        const char* change;
        std::function<void(Drawn&)> apply;
        double advance;
        bool quiet = false;  // nothing shown changes
    };
    const Step steps[] = {
        {"nothing", [](Drawn&) {}, 0, true},
        {"hover enters, mid-animation", [](Drawn& d) { d.host.hoverEnter(d.tile("one")); }, 0.1},
        {"the hover settles", [](Drawn&) {}, 1},
        {"hover moves to the next tile",
         [](Drawn& d) {
             d.host.hoverLeave(d.tile("one"));
             d.host.hoverEnter(d.tile("two"));
         },
         0.15},
        {"a wider bar moves what lies below", [](Drawn& d) { d.model->width.set(90); }, 0},
        {"a removal without transition", [](Drawn& d) { d.model->note.set(false); }, 0},
        {"a removal with transition, mid-way",
         [](Drawn& d) { withAnimation(Animation::linear(0.4), [&] { d.model->banner.set(false); }); }, 0.1},
        {"the ghost moves on", [](Drawn&) {}, 0.1},
        {"shown again while the ghost leaves",
         [](Drawn& d) { withAnimation(Animation::linear(0.4), [&] { d.model->banner.set(true); }); }, 0.05},
        {"the ghost is gone", [](Drawn&) {}, 1},
        // The animation starts where the scale stood.
        {"a zoom starts", [](Drawn& d) { withAnimation(Animation::linear(0.4), [&] { d.model->zoom.set(2); }); }, 0,
         true},
        // Only the scale moves: what it holds is found again through it.
        {"the zoom goes on", [](Drawn&) {}, 0.1},
        {"the group's shadow grows", [](Drawn& d) { d.model->glow.set(12); }, 0},
        {"back again",
         [](Drawn& d) {
             d.model->note.set(true);
             d.model->width.set(60);
         },
         0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.change);
        both(step.apply);
        if (step.advance > 0) loop.advance(step.advance);
        auto [skipped, visited] = update();
        EXPECT_EQ(skipped, visited);
        EXPECT_EQ(skipped.empty(), step.quiet);
    }
}

TEST(DamageTrackerTest, RemovedElementsAreForgottenAndTheirAreaDamaged) {
    VirtualMainLoop loop;
    Drawn d;
    const Rect bounds(0, 0, 220, 220);
    d.host.update();
    d.tracker.update(*d.host.root(), bounds);
    const Element& shown = d.host.findText("Note").element();
    const Rect note = shown.presented.frame;
    const std::string identity = shown.identity;
    d.model->note.set(false);
    d.host.update();
    auto damage = d.tracker.update(*d.host.root(), bounds);
    EXPECT_TRUE(std::any_of(damage.begin(), damage.end(), [&](const Rect& r) {
        return r.minX() <= note.minX() && r.minY() <= note.minY() && r.maxX() >= note.maxX() && r.maxY() >= note.maxY();
    }));
    const auto& removed = d.tracker.removedIdentities();
    EXPECT_NE(std::find(removed.begin(), removed.end(), identity), removed.end());
    // Every element of the tree is known to the renderer's lookups, and only those.
    walk(const_cast<Element&>(*d.host.root()),
         [&](Element& e) { EXPECT_NE(d.tracker.subtreeOf(e), nullptr) << e.identity; });
}

TEST(DamageTrackerTest, AResetOrAnotherTreeDamagesEverything) {
    VirtualMainLoop loop;
    Drawn d, other;
    const Rect bounds(0, 0, 220, 220);
    d.host.update();
    other.host.update();
    d.tracker.update(*d.host.root(), bounds);
    EXPECT_TRUE(d.tracker.update(*d.host.root(), bounds).empty());
    d.tracker.reset();
    EXPECT_EQ(d.tracker.update(*d.host.root(), bounds), std::vector<Rect>{bounds});
    // The other tree is drawn the same: nothing to repaint, but its elements are looked up.
    EXPECT_TRUE(d.tracker.update(*other.host.root(), bounds).empty());
    EXPECT_NE(d.tracker.subtreeOf(other.host.findText("Note").element()), nullptr);
    EXPECT_EQ(d.tracker.subtreeOf(d.host.findText("Note").element()), nullptr);
}

// Damaging everything once keeps the records: a change made with it is
// still seen, so later frames damage what a tracker told nothing damages.
TEST(DamageTrackerTest, DamagingEverythingKeepsWhatTheRecordsHold) {
    VirtualMainLoop loop;
    Drawn d, plain;
    const Rect bounds(0, 0, 220, 220);
    auto both = [&](const std::function<void(Drawn&)>& change) {
        for (Drawn* x : {&d, &plain}) {
            change(*x);
            x->host.update();
        }
    };
    both([](Drawn&) {});
    d.tracker.update(*d.host.root(), bounds);
    plain.tracker.update(*plain.host.root(), bounds);
    d.tracker.damageEverything();
    both([](Drawn& x) { x.model->width.set(120); });
    EXPECT_EQ(d.tracker.update(*d.host.root(), bounds), std::vector<Rect>{bounds});
    plain.tracker.update(*plain.host.root(), bounds);
    EXPECT_TRUE(d.tracker.update(*d.host.root(), bounds).empty());
    both([](Drawn& x) { x.model->width.set(60); });
    const auto damage = d.tracker.update(*d.host.root(), bounds);
    EXPECT_FALSE(damage.empty());
    EXPECT_EQ(damage, plain.tracker.update(*plain.host.root(), bounds));
}

// Pixels replaced twice between two drawings: the second buffer may be made
// where the first was freed, so the tracker must keep what it signed by address.
TEST(DamageTrackerTest, NewPixelsAtAFreedAddressAreStillAChange) {
    using Pixels = std::vector<unsigned char>;
    struct Picture {
        std::shared_ptr<Published<std::shared_ptr<const Pixels>>> pixels;
        View body() const { return ImageView(Image::bitmap({2, 2}, observe(*pixels))).frame(20, 20); }
    };
    VirtualMainLoop loop;
    auto source = std::make_shared<Published<std::shared_ptr<const Pixels>>>(std::make_shared<const Pixels>(16, 10));
    ViewHost host(Picture{source}, Size{40, 40});
    DamageTracker tracker;
    const Rect bounds(0, 0, 40, 40);
    host.update();
    tracker.update(*host.root(), bounds);
    for (unsigned char shade : {20, 30}) {
        source->set(std::make_shared<const Pixels>(16, shade));
        host.update();
    }
    EXPECT_FALSE(tracker.update(*host.root(), bounds).empty());
}

}  // namespace
}  // namespace pellucor::platform::render
