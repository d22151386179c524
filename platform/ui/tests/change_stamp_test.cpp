#include <gtest/gtest.h>

#include "platform/ui/element_tree.h"
#include "platform/ui/view_host.h"

using namespace pellucor::platform::ui;
using pellucor::platform::Size;

namespace {

// A swatch whose width follows its own state: changing one changes only its
// subtree, and moves its neighbour along the stack.
struct Swatch {
    std::string name;
    State<double> width{20};
    View body() const {
        return ColorView(Color::black())
            .frame(*width, 10)
            .onTapGesture([this] { width.set(*width + 10); })
            .accessibilityLabel(name);
    }
};

struct Row {
    View body() const {
        return HStack(VerticalAlignment::center, 0, {View(Swatch{"a"}), View(Swatch{"b"}), Text("still")})
            .frame(Frame().maxWidth(infinity).alignment(Alignment::leading()));
    }
};

std::uint64_t stampOf(ViewHost& host, const NodeRef& ref) { return host.element(ref.identity())->subtreeChangedAt; }

}  // namespace

TEST(ChangeStamps, AChangeStampsItsSubtreeAndTheElementsItMovesOnly) {
    ViewHost host(Row{}, Size{200, 10});
    host.update();
    const std::uint64_t seen = latestChangeStamp();
    const auto a = host.findLabel("a"), b = host.findLabel("b");
    const auto still = host.findText("still");
    const std::uint64_t stillBefore = host.element(still.identity())->changedAt;

    a.click();  // a grows by ten points: b and the text move right
    host.update();
    EXPECT_GT(stampOf(host, a), seen);
    EXPECT_GT(host.element(b.identity())->changedAt, seen);
    EXPECT_GT(host.root()->subtreeChangedAt, seen);
    // The text moved too: a new frame is a change; its content is not.
    EXPECT_GT(host.element(still.identity())->changedAt, stillBefore);

    // Nothing changes: no stamp moves.
    const std::uint64_t quiet = latestChangeStamp();
    host.update();
    walk(*host.root(), [&](const Element& e) { EXPECT_LE(e.subtreeChangedAt, quiet) << e.identity; });
}

TEST(ChangeStamps, EveryStampInASubtreeIsCoveredByItsAncestors) {
    ViewHost host(Row{}, Size{200, 10});
    host.findLabel("b").click();
    host.update();
    walk(*host.root(), [&](const Element& e) {
        EXPECT_GE(e.subtreeChangedAt, e.changedAt) << e.identity;
        if (e.parent) {
            EXPECT_GE(e.parent->subtreeChangedAt, e.subtreeChangedAt) << e.identity;
        }
    });
}

// Marks in a row share a stamp only while nobody can tell: a look at the
// newest stamp in between starts a new one, and every ancestor still
// carries what is below it.
TEST(ChangeStamps, SharedStampsStayExactAcrossALookInBetween) {
    Element root, child, grandchild, sibling;
    child.parent = &root;
    grandchild.parent = &child;
    sibling.parent = &root;
    SharedChangeStamps sharing;
    markChanged(grandchild);
    markChanged(sibling);
    EXPECT_EQ(grandchild.changedAt, sibling.changedAt);
    EXPECT_EQ(root.subtreeChangedAt, grandchild.changedAt);

    const std::uint64_t looked = latestChangeStamp();
    markChanged(child);
    EXPECT_GT(child.changedAt, looked);
    EXPECT_EQ(root.subtreeChangedAt, child.changedAt);

    // A stamp taken elsewhere in between: the next mark is newer than it.
    const std::uint64_t taken = takeChangeStamp();
    markChanged(grandchild);
    EXPECT_GT(grandchild.changedAt, taken);
    for (const Element* e : {&grandchild, &child, &root})
        EXPECT_EQ(e->subtreeChangedAt, grandchild.changedAt);
}
