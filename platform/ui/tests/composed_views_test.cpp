// Views composed the way the kit and the application write theirs, checked
// through inspection as their own tests will be.

#include <gtest/gtest.h>

#include "platform/foundation/virtual_main_loop.h"
#include "platform/ui/view_host.h"

using namespace pellucor::platform::ui;
using pellucor::platform::Point;
using pellucor::platform::Size;
using pellucor::platform::VirtualMainLoop;

namespace {

// The tests compare an element's animation with these two by equality, so views and expectations
// must share them.
const Animation quick = Animation::spring(0.2, 1.0);
const Animation standard = Animation::spring(0.24, 1.0);

// A pill sized and placed under the selected one of `count` equal segments.
struct Pill {
    int count;
    // Counted from 0. It multiplies the offset and is also the animation key, so changing it is
    // what makes the pill slide.
    int index;
    double spacing;
    View body() const {
        // Local copies give the [=] lambda values to capture; naming the members inside it would
        // capture this, tying the closure to the lifetime of this Pill.
        const int count = this->count, index = this->index;
        const double spacing = this->spacing;
        return GeometryReader([=](Size size) {
                   const double gaps = std::max(0, count - 1);
                   // With no segments this divides by 1 instead of 0, so the pill gets the full
                   // width.
                   const double divisor = count >= 2 ? count : 1;
                   // Three segments 4 apart in 300 points leave (300 - 8) / 3, about 97.33. Four
                   // in 10 points give (10 - 12) / 4 = -0.5, which is why the frame below clamps
                   // at 0; the offset still uses the raw value.
                   const double w = (size.width - gaps * spacing) / divisor;
                   return fill(RoundedRectangle(13.2), Color::hex(0x0A6FE8))
                       .accessibilityLabel("pill")
                       .frame(std::max(0.0, w), size.height)
                       .offset((w + spacing) * index, 0);
               })
            .animation(standard, index)
            .allowsHitTesting(false);
    }
};

// Draws a toggle from a bound value and keeps no state itself: a click writes the binding, and the
// next evaluation of body moves the knob and changes the colour.
struct Switch {
    std::string title;
    Binding<bool> isOn;
    double width, height;
    View body() const {
        // Read once, so colour, alignment, animation key and accessibility value agree within one
        // evaluation.
        const bool on = isOn.get();
        auto binding = isOn;
        // The knob is height - 4 across with 2 points of padding, so the overlay is as tall as the
        // track and a change of alignment is enough to move it. At 40 by 24 a 20-point knob starts
        // at 2 when off and at 40 - 2 - 20 = 18 when on. The action negates the value read at
        // click time, not the one drawn.
        return Button(fill(Capsule(), on ? Color::hex(0x0A6FE8) : Color::black().opacity(0.12))
                          .frame(width, height)
                          .overlay(View(fill(Circle(), Color::white()).accessibilityLabel("knob"))
                                       .frame(height - 4, height - 4)
                                       .shadow(Color::black().opacity(0.3), 1.5, 0, 1)
                                       .padding(2),
                                   on ? Alignment::trailing() : Alignment::leading())
                          .contentShape(Capsule())
                          .animation(quick, on),
                      [binding] { withAnimation(quick, [binding] { binding.set(!binding.get()); }); })
            .buttonStyle(PlainButtonStyle())
            .accessibilityLabel(title)
            .accessibilityValue(on ? "On" : "Off")
            .accessibilityAddTraits(AccessibilityTrait::toggle);
    }
};

}  // namespace

TEST(ComposedViews, PillSitsUnderItsSegmentAndSlides) {
    VirtualMainLoop loop;
    int index = 2;
    auto tree = [&] { return View(Pill{3, index, 4}).frame(300, 34); };
    ViewHost host(tree(), Size{300, 34});
    const double w = (300 - 8) / 3.0;
    EXPECT_NEAR(host.findLabel("pill").frame().width(), w, 1e-9);
    EXPECT_NEAR(host.findLabel("pill").frame().minX(), 2 * (w + 4), 1e-9);
    EXPECT_EQ(host.hitTest({150, 17}), nullptr);

    index = 0;
    host.setRoot(tree());
    // The presented frame is what is on screen: until the loop advances, it stays where the slide
    // begins.
    EXPECT_NEAR(host.findLabel("pill").presentedFrame().minX(), 2 * (w + 4), 1e-9);
    EXPECT_EQ(host.findLabel("pill").animation(), standard);
    loop.advance(1);
    EXPECT_NEAR(host.findLabel("pill").presentedFrame().minX(), 0, 1e-9);

    // One segment, or none: the pill takes the whole row; a row narrower than its gaps gives it no width.
    ViewHost one(View(Pill{1, 0, 4}).frame(300, 34), Size{300, 34});
    EXPECT_NEAR(one.findLabel("pill").frame().width(), 300, 1e-9);
    ViewHost narrow(View(Pill{4, 1, 4}).frame(10, 34), Size{10, 34});
    EXPECT_NEAR(narrow.findLabel("pill").frame().width(), 0, 1e-9);
}

TEST(ComposedViews, SwitchKnobSitsTwoPointsInAndSlidesOnTheQuickSpring) {
    VirtualMainLoop loop;
    bool on = false;
    Binding<bool> isOn([&] { return on; }, [&](bool v) { on = v; });
    ViewHost host(Switch{"Pellucor Mosaq", isOn, 40, 24}, Size{40, 24});
    // Looked up again on each call, whereas control below is one reference kept across the click
    // and still reads the new value.
    auto knob = [&] { return host.findLabel("knob"); };
    EXPECT_NEAR(knob().frame().width(), 20, 1e-9);
    EXPECT_NEAR(knob().frame().minX(), 2, 1e-9);
    EXPECT_NEAR(knob().frame().minY(), 2, 1e-9);
    auto control = host.findLabel("Pellucor Mosaq");
    EXPECT_EQ(control.accessibilityValue(), "Off");

    // A click just inside the capsule's flat top counts; one at the rounded corner does not.
    host.mouseDown({1, 1});
    host.mouseUp({1, 1});
    // (1, 1) lies about 15.6 points from (12, 12), the centre of the capsule's 12-point rounded
    // end, so the content shape rejects the press.
    EXPECT_FALSE(on);
    control.click();
    EXPECT_TRUE(on);
    EXPECT_EQ(control.accessibilityValue(), "On");
    EXPECT_EQ(knob().animation(), quick);
    EXPECT_NEAR(knob().presentedFrame().minX(), 2, 1e-9);
    loop.advance(1);
    EXPECT_NEAR(knob().presentedFrame().minX(), 40 - 2 - 20, 1e-9);
    // The track is the first shape found, ahead of the knob laid over it.
    EXPECT_EQ(*host.findAll([](const Element& e) { return e.kind == detail::NodeKind::shape; }).at(0).foreground(),
              Color::hex(0x0A6FE8).resolve(ColorScheme::light));
}

namespace {
struct Notices {
    std::vector<std::string> texts;
    std::function<void()> done;
    View body() const {
        std::vector<View> rows;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            // Each row but the first carries the divider above it, so n texts get n - 1 lines. The
            // 18 here and the 18 of the enclosing lazy stack put the same gap on both sides of a
            // line.
            rows.push_back(VStack(HorizontalAlignment::leading, 18,
                                  {i > 0 ? Divider() : EmptyView(),
                                   Text(texts[i])
                                       .font(Font::system(10, Font::Weight::regular, Font::Design::monospaced))
                                       .textSelection(true)
                                       .frame(Frame().maxWidth(infinity).alignment(Alignment::leading()))}));
        }
        return VStack(HorizontalAlignment::leading, 0,
                      {VStack(HorizontalAlignment::leading, 4,
                              {Text("Open-source licenses").font(Font::system(15, Font::Weight::semibold)),
                               Text("Pellucor Mosaq includes open-source code.")
                                   .font(Font::system(12))
                                   .fixedSize(false, true)})
                           .padding(EdgeInsets{.top = 18, .leading = 20, .bottom = 12, .trailing = 20}),
                       Divider(),
                       ScrollView(Axis::vertical, LazyVStack(HorizontalAlignment::leading, 18, rows).padding(20)),
                       Divider(),
                       HStack({Spacer(), Button("Done", done).keyboardShortcut(KeyboardShortcut::defaultAction())})
                           .padding(EdgeInsets{.top = 12, .leading = 20, .bottom = 12, .trailing = 20})})
            .frame(Frame().minWidth(560).minHeight(360));
    }
};
}  // namespace

TEST(ComposedViews, NoticesSheetFillsItsWindowAndAnswersReturn) {
    int done = 0;
    ViewHost sheet(Notices{{"MIT License", "BSD License"}, [&] { ++done; }}, Size{700, 500});
    EXPECT_GE(sheet.rootRef().frame().width(), 560);
    EXPECT_EQ(sheet.findText("MIT License").font().size, 10);
    EXPECT_EQ(sheet.findText("MIT License").font().design, Font::Design::monospaced);
    EXPECT_TRUE(sheet.findText("MIT License").element().env->textSelectionEnabled);
    // The scroll view takes what the head and the bar leave.
    const auto scroll = sheet.findKind("scroll").frame();
    EXPECT_NEAR(scroll.width(), 700, 1e-9);
    // Below the scroll view come the 1-point divider, the bar's 12 points of padding above and
    // below, and the button; together they must reach the bottom edge at 500.
    EXPECT_NEAR(scroll.maxY() + 1 + sheet.findLabel("Done").frame().height() + 24, 500, 1e-9);
    EXPECT_NEAR(sheet.findText("MIT License").frame().minX(), 20, 1e-9);
    sheet.keyDown({Key::returnKey, "", {}});
    EXPECT_EQ(done, 1);

    // A small window still gets the minimum size.
    ViewHost small(Notices{{}, [] {}}, std::nullopt);
    EXPECT_EQ(small.fittingSize(), Size(560, 360));
}
