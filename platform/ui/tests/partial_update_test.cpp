// Updates that evaluate a few subtrees again (a model's readers) keep the
// host's index, records, handlers and presentation as a whole update would,
// while touching only those subtrees and what the layout moved.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "platform/foundation/published.h"
#include "platform/foundation/virtual_main_loop.h"
#include "platform/ui/element_tree.h"
#include "platform/ui/view_host.h"

using namespace pellucor::platform::ui;
using pellucor::platform::Published;
using pellucor::platform::Size;
using pellucor::platform::VirtualMainLoop;

namespace {

struct PartialModel {
    Published<std::vector<std::string>> rows{{"a", "b", "c"}};
    Published<std::string> title{"a"};
    Published<bool> panelShown{false};
};

struct Events {
    int appeared = 0, disappeared = 0;
    std::vector<std::string> titleChanges;
    std::vector<double> fillWidths;
};

struct PartialRow {
    std::string name;
    State<int> taps{0};
    View body() const {
        return Button(name + " " + std::to_string(*taps), [this] { taps.set(*taps + 1); });
    }
};

// Only this view reads the rows: a change evaluates it alone.
struct RowList {
    std::shared_ptr<PartialModel> model;
    std::shared_ptr<Events> events;
    View body() const {
        auto ev = events;
        return VStack({ForEach(
            observe(model->rows), [](const std::string& name) { return name; },
            [ev](const std::string& name) {
                return View(PartialRow{name})
                    .transition(Transition::opacity().animation(Animation::linear(0.2)))
                    .onAppear([ev] { ++ev->appeared; })
                    .onDisappear([ev] { ++ev->disappeared; });
            })});
    }
};

struct Title {
    std::shared_ptr<PartialModel> model;
    std::shared_ptr<Events> events;
    View body() const {
        auto ev = events;
        const std::string title = observe(model->title);
        return Text(title).onChange<std::string>(title, [ev](const std::string& before, const std::string& after) {
            ev->titleChanges.push_back(before + ">" + after);
        });
    }
};

// A panel that slides in; its texts must slide with it.
struct SlidingPanel {
    std::shared_ptr<PartialModel> model;
    View body() const {
        if (!observe(model->panelShown)) return EmptyView();
        return VStack({Text("inside one"), Text("inside two")}).transition(Transition::offset(0, 8));
    }
};

struct PartialPage {
    std::shared_ptr<PartialModel> model;
    std::shared_ptr<Events> events;
    View body() const {
        auto ev = events;
        return VStack(
            {View(RowList{model, events}),
             HStack(VerticalAlignment::center, 0,
                    {View(Title{model, events}), ColorView(Color::black())
                                                     .frame(Frame().maxHeight(10))
                                                     .onSizeChange([ev](Size s) { ev->fillWidths.push_back(s.width); })
                                                     .accessibilityLabel("fill")}),
             View(SlidingPanel{model}), Text("below")});
    }
};

struct PartialUpdates : ::testing::Test {
    VirtualMainLoop loop;
    std::shared_ptr<PartialModel> model = std::make_shared<PartialModel>();
    std::shared_ptr<Events> events = std::make_shared<Events>();
    ViewHost host{PartialPage{model, events}, Size{200, 300}};

    // Every element is found by its identity, and the host remembers exactly
    // what a whole evaluation of the same tree would.
    void expectIndexedAsAfterAWholeUpdate(const std::string& when) {
        host.update();
        walk(*host.root(),
             [&](const Element& e) { EXPECT_EQ(host.element(e.identity), &e) << when << ": " << e.identity; });
        const std::size_t records = host.identityRecordCount();
        host.invalidate();
        host.update();
        EXPECT_EQ(host.identityRecordCount(), records) << when;
    }
};

}  // namespace

TEST_F(PartialUpdates, RowsThatComeAndGoKeepTheIndexRecordsAndHandlersExact) {
    host.update();
    EXPECT_EQ(events->appeared, 3);
    host.findText("b 0").click();
    ASSERT_TRUE(host.findText("b 1"));

    // "b" leaves with its removal transition: still there, leaving, indexed.
    model->rows.set({"a", "c"});
    host.update();
    auto texts = [&](const std::string& text) {
        return host.findAll([&](const Element& e) { return e.text() && *e.text() == text; });
    };
    auto leaving = texts("b 1");
    ASSERT_EQ(leaving.size(), 1u);
    EXPECT_TRUE(leaving[0].element().removing);
    EXPECT_EQ(events->disappeared, 0);
    EXPECT_TRUE(host.isAnimating());
    walk(*host.root(), [&](const Element& e) { EXPECT_EQ(host.element(e.identity), &e) << e.identity; });

    loop.advance(0.3);
    host.update();
    EXPECT_TRUE(texts("b 1").empty());
    EXPECT_EQ(events->disappeared, 1);
    EXPECT_FALSE(host.isAnimating());
    expectIndexedAsAfterAWholeUpdate("after the removal");

    // Coming back, it starts afresh: its state left with it.
    model->rows.set({"a", "b", "c", "d"});
    host.update();
    EXPECT_TRUE(host.findText("b 0"));
    EXPECT_TRUE(host.findText("d 0"));
    EXPECT_EQ(events->appeared, 3 + 2);
    expectIndexedAsAfterAWholeUpdate("after the return");
}

TEST_F(PartialUpdates, WhatTheLayoutMovesIsPresentedAndReportedAgain) {
    host.update();
    ASSERT_EQ(events->fillWidths.size(), 1u);
    const double wide = events->fillWidths.back();

    // Only the title is evaluated again; the fill beside it shrinks.
    model->title.set("a much longer title");
    host.update();
    EXPECT_EQ(events->titleChanges, (std::vector<std::string>{"a>a much longer title"}));
    ASSERT_EQ(events->fillWidths.size(), 2u);
    EXPECT_LT(events->fillWidths.back(), wide);
    const auto fill = host.findLabel("fill");
    EXPECT_EQ(fill.presentedFrame(), fill.frame());

    // A change elsewhere calls neither handler again.
    model->rows.set({"a"});
    loop.advance(1);
    host.update();
    EXPECT_EQ(events->titleChanges.size(), 1u);
    EXPECT_EQ(events->fillWidths.size(), 2u);
}

TEST_F(PartialUpdates, WhatLiesInsideAMovingTransitionMovesWithIt) {
    host.update();
    withAnimation(Animation::linear(0.2), [&] { model->panelShown.set(true); });
    host.update();
    auto inside = host.findText("inside two");
    ASSERT_TRUE(inside);
    const double y = inside.frame().minY();
    EXPECT_NEAR(inside.presentedFrame().minY(), y + 8, 1e-9);
    loop.advance(0.1);
    EXPECT_NEAR(inside.presentedFrame().minY(), y + 4, 1e-9);
    EXPECT_TRUE(host.isAnimating());
    loop.advance(0.1);
    EXPECT_NEAR(inside.presentedFrame().minY(), y, 1e-9);
    EXPECT_FALSE(host.isAnimating());
    // Settled, a presentation at a later time changes nothing.
    const std::uint64_t settled = latestChangeStamp();
    loop.advance(1);
    host.update();
    EXPECT_LE(host.root()->subtreeChangedAt, settled);
}

TEST_F(PartialUpdates, RowsSharingAKeyLeaveTheIndexNamingOnlyElementsInTheTree) {
    auto expectIndexInTree = [&](const std::string& when) {
        std::set<const Element*> inTree;
        walk(*host.root(), [&](const Element& e) { inTree.insert(&e); });
        for (const Element* e : inTree) {
            const Element* found = host.element(e->identity);
            EXPECT_TRUE(found && inTree.count(found)) << when << ": " << e->identity;
        }
    };
    host.update();
    model->rows.set({"x", "x"});
    host.update();
    expectIndexInTree("two rows of one key");
    model->rows.set({"x"});
    loop.advance(1);
    host.update();
    expectIndexInTree("one left");
    model->rows.set({});
    loop.advance(1);
    host.update();
    expectIndexInTree("none left");
}

// A whole update indexes the new tree through the old one where the same
// identity stands at the same place; rows moved, added in front or leaving
// in between must still find their own records (state) and elements.
TEST_F(PartialUpdates, AWholeUpdateAfterRowsMovedKeepsEveryRecordAndElement) {
    host.update();
    host.findText("b 0").click();
    for (const auto& rows : std::vector<std::vector<std::string>>{{"x", "a", "b", "c"}, {"c", "b", "a"}, {"a", "c"}}) {
        model->rows.set(rows);
        host.invalidate();
        host.update();
        walk(*host.root(), [&](const Element& e) {
            EXPECT_EQ(host.element(e.identity), &e) << e.identity;
            ASSERT_TRUE(e.record);
            EXPECT_EQ(*e.record->identity, e.identity);
        });
        const bool bShown = std::find(rows.begin(), rows.end(), "b") != rows.end();
        EXPECT_EQ(static_cast<bool>(host.findText("b 1")), bShown) << rows.size();
    }
}
