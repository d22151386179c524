/*
 * Builds small view trees in a ViewHost, drives them with clicks, hovers, published changes, new
 * roots and a virtual clock, and checks what the tree then shows. The views print their state,
 * observed value or environment into their text, so a lookup by text or label doubles as a check
 * of the value. A lookup also evaluates pending changes, which is why many checks follow a change
 * without a call to update(). Where it matters which bodies ran, the views count their evaluations
 * in a shared Counts, and those counters must be read with that effect of lookups in mind.
 */
#include <gtest/gtest.h>

#include "platform/foundation/published.h"
#include "platform/foundation/virtual_main_loop.h"
#include "platform/ui/view_host.h"

using namespace pellucor::platform::ui;
using pellucor::platform::Published;
using pellucor::platform::Size;

namespace {

// The label joins name and count, so finding "clicks 2" proves both which counter it is and that
// its state survived. The action captures `this` and so suits clicks on the current tree; an
// action kept for longer has to copy the view, as Deferred does below.
struct Counter {
    std::string name;
    State<int> count{0};
    View body() const {
        return Button(name + " " + std::to_string(*count), [this] { count.set(*count + 1); });
    }
};

struct Screen {
    bool showBanner = false;
    std::string counterID = "a";
    View body() const {
        // EmptyView holds the banner's place, so the counter is the second child with or without a
        // banner. The explicit id is part of the counter's identity, and changing it gives a
        // counter with new state.
        return VStack({showBanner ? Text("Banner") : EmptyView(), View(Counter{"clicks"}).id(counterID)});
    }
};

}  // namespace

TEST(State, SurvivesReevaluationAndResetsWithANewID) {
    ViewHost host(Screen{}, Size{200, 100});
    host.findLabel("clicks 0").click();
    host.findLabel("clicks 1").click();
    ASSERT_TRUE(host.findLabel("clicks 2"));

    // A new description of the same tree keeps the state, also when a sibling comes and goes.
    host.setRoot(Screen{true, "a"});
    EXPECT_TRUE(host.findText("Banner"));
    EXPECT_TRUE(host.findLabel("clicks 2"));
    host.setRoot(Screen{false, "a"});
    EXPECT_TRUE(host.findLabel("clicks 2"));

    // Same view type at the same place, but the id goes from "a" to "b": the count of 2 belongs to
    // the old identity, and the new one starts from the initial 0.
    host.setRoot(Screen{false, "b"});
    EXPECT_TRUE(host.findLabel("clicks 0"));
}

TEST(State, AViewThatLeavesAndComesBackStartsAfresh) {
    struct Maybe {
        bool shown = true;
        // The branches have different types, so the counter is wrapped in View to give the
        // conditional one common type.
        View body() const { return VStack({shown ? View(Counter{"n"}) : EmptyView()}); }
    };
    ViewHost host(Maybe{}, Size{200, 100});
    host.findLabel("n 0").click();
    ASSERT_TRUE(host.findLabel("n 1"));
    // While the counter is absent its state is dropped, not parked: the count of 1 is gone when
    // the same view returns at the same place.
    host.setRoot(Maybe{false});
    EXPECT_FALSE(host.findLabel("n 1"));
    host.setRoot(Maybe{true});
    EXPECT_TRUE(host.findLabel("n 0"));
}

TEST(State, ACopyOfTheViewKeepsItsStateForLaterActions) {
    // An action that runs after the tree was evaluated again holds a copy of the view, not `this`.
    std::function<void()> later;
    struct Deferred {
        // A plain pointer, so that copies of the view all write to the test's one function; that
        // function is declared before the host and outlives it.
        std::function<void()>* later;
        State<int> count{0};
        View body() const {
            // Copied before anything reads the state.
            auto action = [self = *this] { *self.later = [self] { self.count.set(*self.count + 1); }; };
            return Button("count " + std::to_string(*count), action);
        }
    };
    ViewHost host(Deferred{&later}, Size{200, 100});
    // This click only stores the action in `later`; the count is still 0 until `later` is called.
    host.findLabel("count 0").click();
    // Nothing has changed, so the evaluation has to be forced. It replaces the view whose body
    // made the action, and the stored copy must still reach the live state: 0 + 1 shows as "count
    // 1".
    host.invalidate();
    host.update();
    ASSERT_TRUE(later);
    later();
    EXPECT_TRUE(host.findLabel("count 1"));
}

TEST(State, TheHostRemembersNoMoreThanTheTreeHolds) {
    pellucor::platform::VirtualMainLoop loop;
    // Each round a row leaves, one comes, and the rows that stay change their text with an animation.
    struct Rolling {
        State<int> round{0};
        View body() const {
            const int r = *round;
            // The window slides by one each round: 0, 1, 2 becomes 1, 2, 3, so row 0 leaves, row 3
            // comes, and rows 1 and 2 stay under their keys.
            const std::vector<int> rows{r, r + 1, r + 2};
            return VStack(
                {ForEach(
                     rows, [](int row) { return std::to_string(row); },
                     [r](int row) {
                         // The round is part of the text, so rows that stay get new content too
                         // and not just a new position.
                         return Text(std::to_string(row) + " in round " + std::to_string(r))
                             .contentTransition(ContentTransition::numericText());
                     }),
                 Button("next", [this] { withAnimation(Animation::linear(0.1), [this] { round.set(*round + 1); }); })});
        }
    };
    ViewHost host(Rolling{}, Size{200, 200});
    auto elementsInTree = [&] { return host.findAll([](const Element&) { return true; }).size(); };
    std::size_t settled = 0;
    for (int round = 1; round <= 30; ++round) {
        host.findLabel("next").click();
        // Row 2 is in the window both before and after the first click. The text is checked in
        // round 1 only; later rounds pass through the second operand.
        ASSERT_TRUE(host.findText("2 in round 1") || round != 1);  // a staying row's text changed
        EXPECT_LE(host.identityRecordCount(), elementsInTree()) << "while animating, round " << round;
        // Longer than the 0.1 animation, so the next count is taken after it has ended.
        loop.advance(0.2);
        host.update();
        EXPECT_LE(host.identityRecordCount(), elementsInTree()) << "settled, round " << round;
        // The baseline is taken after one full round, when a row has already left and another
        // come. The tree has three rows and a button in every round, so even one record left
        // behind per round would make the final count differ.
        if (round == 1) settled = host.identityRecordCount();
    }
    EXPECT_EQ(host.identityRecordCount(), settled);
}

TEST(State, ForEachKeepsStateByKeyWhenElementsMove) {
    struct List {
        std::vector<std::string> names;
        View body() const {
            return VStack(
                HorizontalAlignment::leading, 0,
                {ForEach(
                    names, [](const std::string& n) { return n; }, [](const std::string& n) { return Counter{n}; })});
        }
    };
    ViewHost host(List{{"x", "y"}}, Size{200, 100});
    host.findLabel("y 0").click();
    // The name is the key: y keeps its count of 1, x goes from first to last with its 0, and z is
    // new and starts at 0.
    host.setRoot(List{{"z", "y", "x"}});
    EXPECT_TRUE(host.findLabel("y 1"));
    EXPECT_TRUE(host.findLabel("x 0"));
    EXPECT_TRUE(host.findLabel("z 0"));
}

namespace {

// Two separately published values, so that a change of one can be shown to leave the reader of the
// other alone.
struct StateModel {
    Published<int> value{0};
    Published<std::string> other{"a"};
};

// Bodies are const and views are copied, so the counts live behind a shared pointer that the
// copies have in common.
struct Counts {
    int outer = 0, reader = 0, bystander = 0;
};

struct Reader {
    std::shared_ptr<StateModel> model;
    std::shared_ptr<Counts> counts;
    View body() const {
        ++counts->reader;
        // Calling observe() inside body() is what ties this view to the value; a later set() then
        // makes this body run again.
        return Text("value " + std::to_string(observe(model->value)));
    }
};

struct Bystander {
    std::shared_ptr<StateModel> model;
    std::shared_ptr<Counts> counts;
    View body() const {
        ++counts->bystander;
        return Text("other " + observe(model->other));
    }
};

// Passes the model on without observing it, so a change of the model gives this body no reason to
// run.
struct Outer {
    std::shared_ptr<StateModel> model;
    std::shared_ptr<Counts> counts;
    View body() const {
        ++counts->outer;
        return VStack({Reader{model, counts}, Bystander{model, counts}});
    }
};

struct HoverCell {
    std::shared_ptr<Counts> counts;
    State<bool> lit{false};
    View body() const {
        ++counts->reader;
        // The handler gets its own copy of the State instead of `this`; the copy refers to the
        // same stored value, so setting it changes what the next evaluation reads.
        auto light = lit;
        return Text(*lit ? "lit" : "dark").onHover([light](bool inside) { light.set(inside); });
    }
};

struct Quiet {
    std::shared_ptr<Counts> counts;
    View body() const {
        ++counts->bystander;
        return Text("quiet");
    }
};

struct HoverPage {
    std::shared_ptr<Counts> counts;
    View body() const {
        ++counts->outer;
        return VStack({HoverCell{counts}, Quiet{counts}});
    }
};

}  // namespace

TEST(State, HoversReevaluateOnlyTheViewWhoseStateTheySetOnceAnUpdateComes) {
    auto counts = std::make_shared<Counts>();
    ViewHost host(HoverPage{counts}, Size{200, 100});
    host.update();
    std::string cell;
    // Hovers are sent by element identity. The handler may sit on an element around the text, so
    // the search climbs from the text through its parents.
    for (const Element* e = &host.findText("dark").element(); e; e = e->parent)
        if (e->effectAs<detail::HoverEffect>()) cell = e->identity;
    ASSERT_FALSE(cell.empty());

    // Hovers in a row are evaluated together, on the next update.
    host.hoverEnter(cell);
    host.hoverLeave(cell);
    host.hoverEnter(cell);
    // Enter, leave and enter again have only marked the view as changed. The lookup of "lit" below
    // runs its body once for all three, taking the count from 1 to 2.
    EXPECT_EQ(counts->reader, 1);
    EXPECT_TRUE(host.findText("lit"));
    EXPECT_EQ(counts->reader, 2);
    EXPECT_EQ(counts->outer, 1);
    EXPECT_EQ(counts->bystander, 1);
    host.hoverLeave(cell);
    EXPECT_TRUE(host.findText("dark"));
    EXPECT_EQ(counts->outer, 1);
}

TEST(State, AnObservableChangeReevaluatesOnlyItsReaders) {
    auto model = std::make_shared<StateModel>();
    auto counts = std::make_shared<Counts>();
    ViewHost host(Outer{model, counts}, Size{200, 100});
    int notified = 0;
    host.onNeedsUpdate = [&] { ++notified; };
    host.update();
    EXPECT_EQ(counts->outer, 1);
    EXPECT_EQ(counts->reader, 1);

    model->value.set(7);
    // The callback comes from set() itself, before any evaluation; the lookup on the next line is
    // what runs the reader again.
    EXPECT_EQ(notified, 1);
    EXPECT_TRUE(host.findText("value 7"));
    EXPECT_EQ(counts->outer, 1);
    EXPECT_EQ(counts->bystander, 1);
    EXPECT_EQ(counts->reader, 2);

    // Only the latest evaluation subscribes: one change, one evaluation.
    model->value.set(8);
    host.update();
    EXPECT_EQ(counts->reader, 3);
}

TEST(State, ChangesAreEvaluatedOnTheMainLoopsNextPass) {
    pellucor::platform::VirtualMainLoop loop;
    auto model = std::make_shared<StateModel>();
    auto counts = std::make_shared<Counts>();
    ViewHost host(Reader{model, counts}, Size{100, 40});
    host.scheduleUpdatesOnMainLoop();
    host.update();
    model->value.set(3);
    EXPECT_TRUE(host.needsUpdate());
    // Runs the update that the change queued on the loop. The reader's count of 2 is the first
    // evaluation plus this one.
    loop.drain();
    EXPECT_FALSE(host.needsUpdate());
    EXPECT_EQ(counts->reader, 2);
}

TEST(State, HostGoneBeforeItsModel) {
    auto model = std::make_shared<StateModel>();
    auto counts = std::make_shared<Counts>();
    {
        ViewHost host(Reader{model, counts}, Size{100, 40});
        // Evaluating the reader subscribes it to the value, so there is a subscription to end when
        // the host leaves this scope.
        host.update();
    }
    model->value.set(1);  // must not reach the destroyed host
    SUCCEED();
}

namespace {
inline const EnvironmentKey<double> stackSpacing{"moduleStackSpacing", 0};

struct SpacingReader {
    View body() const {
        // The cast to int keeps the text short: to_string of the double 10 would give "10.000000".
        return Text("spacing " + std::to_string(int(environment().get(stackSpacing))) +
                    (environment().isEnabled ? " on" : " off"));
    }
};
}  // namespace

TEST(Environment, ValuesFlowDownAndDisablingCannotBeUndone) {
    ViewHost host(VStack({SpacingReader{}, View(SpacingReader{}).environment(stackSpacing, 10.0).disabled()})
                      .font(Font::system(12, Font::Weight::medium))
                      .foregroundStyle(Color::dynamic(Color::black(), Color::white())),
                  Size{300, 100});
    EXPECT_TRUE(host.findText("spacing 0 on"));
    auto inner = host.findText("spacing 10 off");
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner.font(), Font::system(12, Font::Weight::medium));
    EXPECT_EQ(*inner.foreground(), (RGBA{0, 0, 0, 1}));

    // The later modifier wraps the earlier one, so disabled() here has a disabled(false) both
    // inside and around it, and neither enables the view again.
    ViewHost again(View(SpacingReader{}).disabled(false).disabled().disabled(false), Size{300, 100});
    EXPECT_TRUE(again.findText("spacing 0 off"));

    // The dynamic colour is resolved against the host's environment: black under the scheme
    // before, white once it is dark, with no new root.
    host.setEnvironment([](EnvironmentValues& e) { e.setColorScheme(ColorScheme::dark); });
    EXPECT_EQ(*host.findText("spacing 0 on").foreground(), (RGBA{1, 1, 1, 1}));
}

// Environments share their keys' values until one changes them: a change
// inside reaches neither the outside nor a sibling.
TEST(Environment, AKeyChangedInsideStaysInside) {
    ViewHost host(VStack({SpacingReader{}, View(SpacingReader{}).environment(stackSpacing, 10.0),
                          View(SpacingReader{}).environment(stackSpacing, 20.0).environment(stackSpacing, 30.0)})
                      .environment(stackSpacing, 4.0),
                  Size{300, 100});
    EXPECT_TRUE(host.findText("spacing 4 on"));
    EXPECT_TRUE(host.findText("spacing 10 on"));
    EXPECT_TRUE(host.findText("spacing 20 on"));  // the innermost change wins

    EnvironmentValues outer;
    outer.set(stackSpacing, 1.0);
    EnvironmentValues copy = outer;
    copy.set(stackSpacing, 2.0);
    // Both sides are written after the copy was made, so each must hold its own value: 2 in the
    // copy and 3 in the original, with the shared 1 gone from both.
    outer.set(stackSpacing, 3.0);
    EXPECT_EQ(copy.get(stackSpacing), 2.0);
    EXPECT_EQ(outer.get(stackSpacing), 3.0);
}

TEST(Lifecycle, AppearDisappearChangeAndSize) {
    std::vector<std::string> log;
    auto tree = [&](bool shown, int value, double width) {
        return VStack({shown ? Text("child").onAppear([&] { log.push_back("appear"); }).onDisappear([&] {
                           log.push_back("disappear");
                       })
                             : EmptyView(),
                       ColorView(Color::black())
                           .frame(width, 10)
                           .onChange<int>(value,
                                          [&](const int& a, const int& b) {
                                              log.push_back("change " + std::to_string(a) + "→" + std::to_string(b));
                                          })
                           .onSizeChange([&](Size s) { log.push_back("size " + std::to_string(int(s.width))); })});
    };
    ViewHost host(tree(true, 1, 20), Size{100, 100});
    host.update();
    // The first showing reports appearance and size but no change: the value 1 is merely what
    // later values are compared with.
    EXPECT_EQ(log, (std::vector<std::string>{"appear", "size 20"}));
    log.clear();
    // An equal description with new closures is no change, so no handler runs.
    host.setRoot(tree(true, 1, 20));
    host.update();
    EXPECT_TRUE(log.empty());
    host.setRoot(tree(false, 2, 30));
    host.update();
    // Comparing the whole vector fixes the order as well: the size handler, then the change
    // handler, then the disappearance.
    EXPECT_EQ(log, (std::vector<std::string>{"size 30", "change 1→2", "disappear"}));
}

namespace {
struct CountReader {
    Published<int>* count;
    View body() const { return Text("count " + std::to_string(observe(*count))); }
};
}  // namespace

TEST(State, AReaderInsideAGeometryReaderIsEvaluatedAgainAlone) {
    // The geometry's content is made again at layout: the reader's fresh
    // element from the same update is gone by then, and nothing may use it.
    pellucor::platform::VirtualMainLoop loop;
    Published<int> count{0};
    ViewHost host(GeometryReader([&count](Size) { return View(CountReader{&count}); }), Size{200, 100});
    host.update();
    for (int i = 1; i <= 3; ++i) {
        // Each round relies on the subscription made by the evaluation before it; were that lost
        // when the content is made again, set(2) would leave the text at "count 1".
        count.set(i);
        host.update();
        EXPECT_TRUE(host.findText("count " + std::to_string(i)).exists());
    }
}
