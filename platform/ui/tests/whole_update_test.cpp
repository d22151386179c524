// A whole update runs every body again but keeps the elements whose node,
// environment and place are the same: what it keeps must be what a tree made
// afresh would hold, and what it makes again must be exactly what changed.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/ui/element_tree.h"
#include "platform/ui/glass_effect.h"
#include "platform/ui/view_host.h"

using namespace pellucor::platform::ui;
using pellucor::platform::Rect;
using pellucor::platform::Size;

namespace {

inline const EnvironmentKey<double> rowSpacing{"test.rowSpacing", 4};

// What the views show, owned by the test and read without observing: only a
// whole update sees it change.
struct Look {
    std::string title = "Title";
    double titleSize = 13;
    double spacing = 4;
    double corner = 3;
    double padding = 2;
    std::vector<std::string> rows{"a", "b"};
    bool dark = false;
    bool extra = false;
    int generation = 0;
};

struct Shared {
    std::shared_ptr<Look> look = std::make_shared<Look>();
    std::shared_ptr<std::vector<int>> clicks = std::make_shared<std::vector<int>>();
    std::shared_ptr<std::vector<std::string>> titleChanges = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<std::vector<double>> widths = std::make_shared<std::vector<double>>();
};

// A row of its own type: its action captures the generation its copy was made with.
struct WholeRow {
    std::string name;
    int generation = 0;
    std::shared_ptr<std::vector<int>> clicks;
    View body() const {
        return Button(name, [self = *this] { self.clicks->push_back(self.generation); })
            .padding(environment().get(rowSpacing));
    }
};

struct Panel {
    Shared shared;
    View body() const {
        const Look& look = *shared.look;
        auto changes = shared.titleChanges;
        auto widths = shared.widths;
        return VStack(
                   HorizontalAlignment::leading, 2.0,
                   {Text(look.title)
                        .font(Font::system(look.titleSize))
                        .onChange<std::string>(
                            look.title,
                            [changes](const std::string&, const std::string& now) { changes->push_back(now); }),
                    Text("still").onSizeChange([widths](Size s) { widths->push_back(s.width); }),
                    VStack({ForEach(
                               look.rows, [](const std::string& r) { return r; },
                               [&](const std::string& r) {
                                   return View(WholeRow{r, look.generation, shared.clicks});
                               })})
                        .environment(rowSpacing, look.spacing),
                    fill(RoundedRectangle(look.corner), Color::dynamic(Color::white(), Color::black())).frame(40, 10),
                    View(GlassEffect{GlassEffect::Style::regular, look.corner, std::nullopt}).frame(40, 10),
                    Group({look.extra ? Text("extra") : EmptyView(), Text("end").padding(look.padding)})})
            .colorScheme(look.dark ? ColorScheme::dark : ColorScheme::light);
    }
};

// What a tree holds per identity, to compare one kept in place with one made afresh.
struct Seen {
    Rect frame;
    std::optional<RGBA> foreground;
    std::vector<std::string> lines;
    friend bool operator==(const Seen&, const Seen&) = default;
    friend void PrintTo(const Seen& s, std::ostream* out) {
        *out << "(" << s.frame.minX() << ", " << s.frame.minY() << ", " << s.frame.width() << " x " << s.frame.height()
             << ")";
        if (s.foreground)
            *out << " rgba " << s.foreground->red << " " << s.foreground->green << " " << s.foreground->blue << " "
                 << s.foreground->alpha;
        for (const auto& line : s.lines)
            *out << " \"" << line << "\"";
    }
};

std::map<std::string, Seen> snapshot(ViewHost& host) {
    std::map<std::string, Seen> out;
    walk(*host.root(), [&](const Element& e) {
        Seen s{e.frame, e.foreground(), {}};
        s.lines = e.textLayout.lines;
        out[e.identity] = s;
    });
    return out;
}

std::map<std::string, const Element*> elements(ViewHost& host) {
    std::map<std::string, const Element*> out;
    walk(*host.root(), [&](const Element& e) { out[e.identity] = &e; });
    return out;
}

}  // namespace

TEST(WholeUpdates, NothingChangedKeepsEveryElementAndEveryStamp) {
    Shared shared;
    ViewHost host(Panel{shared}, Size{200, 200});
    host.update();
    const auto before = elements(host);
    const std::uint64_t quiet = latestChangeStamp();
    host.invalidate();
    host.update();
    EXPECT_EQ(elements(host), before);
    walk(*host.root(), [&](const Element& e) { EXPECT_LE(e.subtreeChangedAt, quiet) << e.identity; });
}

// Each change, made under a kept tree, gives what a tree made afresh gives,
// and stamps what it changed.
TEST(WholeUpdates, AKeptTreeMatchesOneMadeAfresh) {
    const std::vector<std::pair<const char*, std::function<void(Look&)>>> changes = {
        {"text", [](Look& l) { l.title = "A much longer title"; }},
        {"font from the environment", [](Look& l) { l.titleSize = 20; }},
        {"own environment value", [](Look& l) { l.spacing = 9; }},
        {"shape", [](Look& l) { l.corner = 5; }},
        {"padding", [](Look& l) { l.padding = 7; }},
        {"row added", [](Look& l) { l.rows.push_back("c"); }},
        {"row removed", [](Look& l) { l.rows.erase(l.rows.begin()); }},
        {"rows reordered", [](Look& l) { std::swap(l.rows[0], l.rows[1]); }},
        {"appearance", [](Look& l) { l.dark = true; }},
        {"view shown in a group", [](Look& l) { l.extra = true; }},
    };
    for (const auto& [name, change] : changes) {
        Shared shared;
        ViewHost host(Panel{shared}, Size{200, 200});
        host.update();
        const std::uint64_t seen = latestChangeStamp();
        change(*shared.look);
        host.invalidate();
        host.update();

        Shared again;
        *again.look = *shared.look;
        ViewHost fresh(Panel{again}, Size{200, 200});
        EXPECT_EQ(snapshot(host), snapshot(fresh)) << name;
        EXPECT_GT(host.root()->subtreeChangedAt, seen) << name;
    }
}

TEST(WholeUpdates, KeptElementsActWithTheNewClosures) {
    Shared shared;
    ViewHost host(Panel{shared}, Size{200, 200});
    host.update();
    const auto before = elements(host);
    shared.look->generation = 7;  // not drawn: the row's elements stay
    host.invalidate();
    host.update();
    EXPECT_EQ(elements(host), before);
    host.findText("a").click();
    EXPECT_EQ(*shared.clicks, std::vector<int>{7});
}

TEST(WholeUpdates, HandlersSeeWhatAWholeUpdateChanged) {
    Shared shared;
    ViewHost host(Panel{shared}, Size{200, 200});
    host.update();
    shared.widths->clear();
    host.invalidate();
    host.update();
    EXPECT_TRUE(shared.titleChanges->empty());
    EXPECT_TRUE(shared.widths->empty());

    shared.look->title = "Other";
    host.invalidate();
    host.update();
    EXPECT_EQ(*shared.titleChanges, std::vector<std::string>{"Other"});
    EXPECT_TRUE(shared.widths->empty());
}

// What the tree is made with, outside its views, makes it afresh.
TEST(WholeUpdates, ANewTextMeasurerLaysEverythingOutAgain) {
    struct Wide : TextMeasurer {
        TextLayout measure(std::string_view text, const TextStyle& style, std::optional<double>) const override {
            const std::string twice = std::string(text) + std::string(text);
            return FixedAdvanceTextMeasurer().measure(twice, style, std::nullopt);
        }
    };
    Shared shared;
    ViewHost host(Panel{shared}, Size{200, 200});
    const double narrow = host.findText("still").frame().width();
    host.setTextMeasurer(std::make_shared<Wide>());
    EXPECT_DOUBLE_EQ(host.findText("still").frame().width(), 2 * narrow);
}

// The renderer draws a backdrop from its value, not from its body: a value
// that differs changes its element, an equal one keeps the host's copy.
TEST(WholeUpdates, ABackdropsValueChangesItsElement) {
    Shared shared;
    ViewHost host(Panel{shared}, Size{200, 200});
    auto glass = [&] {
        return host.findAll([](const Element& e) { return e.componentName == "GlassEffect"; }).front().identity();
    };
    const void* copy = host.element(glass())->componentValue.get();
    std::uint64_t seen = latestChangeStamp();
    host.invalidate();
    host.update();
    EXPECT_LE(host.element(glass())->changedAt, seen);
    EXPECT_EQ(host.element(glass())->componentValue.get(), copy);

    shared.look->corner = 6;
    seen = latestChangeStamp();
    host.invalidate();
    host.update();
    const Element* changed = host.element(glass());
    EXPECT_GT(changed->changedAt, seen);
    EXPECT_EQ(static_cast<const GlassEffect*>(changed->componentValue.get())->cornerRadius, 6);
}

TEST(WholeUpdates, TheSameSizeKeepsTheTreeAndANewOneLaysItOutAsAFreshTree) {
    Shared shared;
    ViewHost host(Panel{shared}, Size{200, 200});
    host.update();
    const auto before = elements(host);
    host.setSize(Size{200, 200});
    host.update();
    EXPECT_EQ(elements(host), before);

    host.setSize(Size{120, 300});
    Shared again;
    ViewHost fresh(Panel{again}, Size{120, 300});
    EXPECT_EQ(snapshot(host), snapshot(fresh));
}

namespace {

// Two view types with names of one length, each counting in its own state.
struct Alpha {
    State<int> taps{0};
    View body() const {
        return Button("alpha " + std::to_string(*taps), [self = *this] { self.taps.set(*self.taps + 1); });
    }
};
struct Bravo {
    State<int> taps{0};
    View body() const {
        return Button("bravo " + std::to_string(*taps), [self = *this] { self.taps.set(*self.taps + 1); });
    }
};

// Swaps what stands in one slot for something whose identity has the same
// length and differs only past the slot's parent.
struct Swapped {
    std::shared_ptr<bool> other;
    std::string kind;
    View body() const {
        if (kind == "type") return VStack({*other ? View(Bravo{}) : View(Alpha{})});
        return VStack({View(Alpha{}).id(*other ? "two" : "one")});
    }
};

}  // namespace

// An identity that differs from the old one only past its parent's, in a
// name of the same length, is another view: its state starts afresh.
TEST(WholeUpdates, AnIdentityDifferingOnlyInItsLastPartIsAnotherView) {
    for (const std::string kind : {"type", "id"}) {
        auto other = std::make_shared<bool>(false);
        ViewHost host(Swapped{other, kind}, Size{200, 100});
        host.find(Text("alpha 0")).click();
        ASSERT_TRUE(host.find(Text("alpha 1"))) << kind;
        *other = true;
        host.invalidate();
        host.update();
        EXPECT_TRUE(host.find(Text(kind == "type" ? "bravo 0" : "alpha 0"))) << kind;

        ViewHost fresh(Swapped{std::make_shared<bool>(true), kind}, Size{200, 100});
        fresh.update();
        std::map<std::string, Seen> kept = snapshot(host), made = snapshot(fresh);
        EXPECT_EQ(kept, made) << kind;
    }
}
