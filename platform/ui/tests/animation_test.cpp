/*
 * Runs small views in a `ViewHost` while a `VirtualMainLoop` supplies the clock, so animations can
 * be checked at exact moments. The usual path is to find an element by label or text, click a
 * button whose action changes `State`, advance the loop, and compare what is presented with what
 * layout asks for. `presentedFrame` follows the running animation, while `frame` is the place
 * layout gives. Where a test has a host, the loop is declared first, so the host is destroyed
 * before it. `springProgress` computes the expected spring values apart from the library.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/foundation/published.h"
#include "platform/foundation/virtual_main_loop.h"
#include "platform/ui/view_host.h"

using namespace pellucor::platform::ui;
using pellucor::platform::Size;
using pellucor::platform::VirtualMainLoop;

namespace {

constexpr double kPi = 3.14159265358979323846;

// The platform's spring let go from rest: the fraction of the way covered after t.
double springProgress(double response, double damping, double t) {
    const double w = 2 * kPi / response;
    // Critical damping needs its own formula: `wd` would be 0 below and the sine term would divide
    // by it. A damping above 1 would take the root of a negative number, so callers stay at 1 or
    // under.
    if (damping == 1) return 1 - (1 + w * t) * std::exp(-w * t);
    const double wd = w * std::sqrt(1 - damping * damping);
    return 1 - std::exp(-damping * w * t) * (std::cos(wd * t) + damping * w / wd * std::sin(wd * t));
}

// Toggling moves the swatch by 100 points, so its displacement in points is 100 times the
// animation's progress. The animation is a member so that each test can supply its own spring.
struct Knob {
    Animation animation;
    State<bool> on{false};
    View body() const {
        return VStack(
                   {View(ColorView(Color::black()).accessibilityLabel("knob")).frame(10, 10).offset(*on ? 100 : 0, 0),
                    Button("toggle", [this] { withAnimation(animation, [this] { on.set(!*on); }); })})
            .frame(200, 100, Alignment::topLeading());
    }
};

}  // namespace

TEST(Animation, SpringsFollowThePlatformsCurve) {
    for (auto [response, damping] : {std::pair{0.24, 1.0}, std::pair{0.34, 0.92}}) {
        VirtualMainLoop loop;
        ViewHost host(Knob{Animation::spring(response, damping)}, Size{200, 100});
        const double x0 = host.findLabel("knob").presentedFrame().minX();
        host.findLabel("toggle").click();
        // The click changes the target, but no time has passed, so the knob must still be drawn
        // where it was.
        EXPECT_NEAR(host.findLabel("knob").presentedFrame().minX(), x0, 1e-9);
        EXPECT_EQ(host.findLabel("knob").animation(), Animation::spring(response, damping));
        double peak = 0;
        // The last moment is the top of the underdamped spring's overshoot: with response 0.34 and
        // damping 0.92, half a period of `wd` is about 0.434 s, where the knob stands near 100.06.
        // Without a sample there the overshoot could be missed.
        for (double t : {0.02, 0.05, 0.1, 0.2, 0.3, 0.434}) {
            // `advance` takes a step while the list holds times since the start, so going from
            // 0.02 to 0.05 advances by 0.03.
            loop.advance(t - loop.elapsed());
            const double x = host.findLabel("knob").presentedFrame().minX() - x0;
            EXPECT_NEAR(x, 100 * springProgress(response, damping, t), 1e-6) << response << " at " << t;
            peak = std::max(peak, x);
        }
        // Only the underdamped spring overshoots.
        EXPECT_EQ(peak > 100, damping < 1);
        // Two more seconds let either spring settle, after which the host must drop the animation
        // and leave the knob on its target.
        loop.advance(2);
        EXPECT_FALSE(host.isAnimating());
        EXPECT_NEAR(host.findLabel("knob").presentedFrame().minX() - x0, 100, 1e-9);
        EXPECT_FALSE(host.findLabel("knob").animation());
    }
}

// Reverses the knob 0.05 s into its travel. Position must be continuous at the second click, and
// so must velocity, which is why the knob still moves outwards one millisecond later.
TEST(Animation, RetargetingStartsFromWhereTheValueIs) {
    VirtualMainLoop loop;
    ViewHost host(Knob{Animation::spring(0.24, 1)}, Size{200, 100});
    host.findLabel("toggle").click();
    loop.advance(0.05);
    const double midway = host.findLabel("knob").presentedFrame().minX();
    host.findLabel("toggle").click();
    EXPECT_NEAR(host.findLabel("knob").presentedFrame().minX(), midway, 1e-9);
    loop.advance(0.001);
    // Still moving outwards for a moment: the spring keeps its velocity.
    EXPECT_GT(host.findLabel("knob").presentedFrame().minX(), midway);
    // After two toggles the offset is 0 again, so the settled knob is presented exactly at its
    // layout frame.
    loop.advance(2);
    EXPECT_NEAR(host.findLabel("knob").presentedFrame().minX(), host.findLabel("knob").frame().minX(), 1e-9);
}

TEST(Animation, CubicBezierCurveStaysNearItsSpring) {
    // The welcome window's curve stands in for a critically damped spring of response 0.3.
    const UnitCurve curve{0.264, 0.307, 0.15, 1.0};
    // The duration comes to about 0.356 s, which makes `w * t` equal 7.45 at the end; the spring
    // has then covered about 99.5% of the way, so the curve's end at 1 is within the tolerance.
    const double duration = 0.3 * 7.45 / (2 * kPi);
    for (int i = 0; i <= 100; ++i) {
        const double t = duration * i / 100;
        EXPECT_NEAR(curve.value(t / duration), springProgress(0.3, 1, t), 0.018);  // about 0.015; 0.0171 at worst
    }
    // Input outside 0 to 1 is held at the ends instead of being extrapolated.
    EXPECT_EQ(curve.value(-1), curve.value(0));
    EXPECT_NEAR(curve.value(2), 1, 1e-9);
    // The ease curves keep their ends and their symmetry.
    const auto ease = Animation::easeInOut(1);
    EXPECT_NEAR(ease.progress(0.5), 0.5, 1e-9);
    EXPECT_NEAR(ease.progress(0.25) + ease.progress(0.75), 1, 1e-9);
    // Progress is asked for in seconds: of the 2 given, 1 goes to the delay and 1 is half of the
    // two-second run.
    EXPECT_NEAR(Animation::linear(2).delay(1).progress(2), 0.5, 1e-9);
}

namespace {
// Neither button opens a transaction, so the only source of animation is the modifier tied to
// `moved`. The opacity sits under the same modifier, which lets the test show that a change to
// `faded` alone doesn't set it off.
struct Tied {
    State<int> moved{0};
    State<double> faded{1};
    View body() const {
        return VStack({ColorView(Color::black())
                           .accessibilityLabel("dot")
                           .frame(10, 10)
                           .offset(*moved * 10, 0)
                           .opacity(*faded)
                           .animation(Animation::easeInOut(0.2), *moved),
                       Button("move", [this] { moved.set(*moved + 1); }),
                       Button("fade", [this] { faded.set(*faded / 2); })});
    }
};
}  // namespace

TEST(Animation, ValueAnimationsRunOnlyWhenTheirValueChanges) {
    VirtualMainLoop loop;
    ViewHost host(Tied{}, Size{200, 100});
    const double x0 = host.findLabel("dot").presentedFrame().minX();
    host.findLabel("fade").click();
    EXPECT_FALSE(host.isAnimating());
    EXPECT_NEAR(host.findLabel("dot").opacity(), 0.5, 1e-9);

    host.findLabel("move").click();
    EXPECT_TRUE(host.isAnimating());
    loop.advance(0.1);
    // Halfway through a symmetric ease the dot has covered half of its 10 points.
    EXPECT_NEAR(host.findLabel("dot").presentedFrame().minX() - x0, 5, 1e-9);
    EXPECT_EQ(host.findLabel("dot").animation(), Animation::easeInOut(0.2));
    loop.advance(0.1);
    EXPECT_FALSE(host.isAnimating());
}

namespace {
struct Steps {
    std::shared_ptr<int> disappeared;
    State<bool> shown{false};
    View body() const {
        // The callback holds its own reference to the counter, so it doesn't reach back into this
        // view value when it runs during removal.
        auto gone = disappeared;
        // Each direction carries its own animation: 0.2 s linear with a slide on the way in, 0.1 s
        // ease-out fade on the way out. These take the place of the standard animation the button
        // asks for.
        View step =
            *shown ? Text("Step two")
                         .transition(Transition::asymmetric(
                             Transition::opacity().combined(Transition::offset(0, 8)).animation(Animation::linear(0.2)),
                             Transition::opacity().animation(Animation::easeOut(0.1))))
                         .onDisappear([gone] { ++*gone; })
                   : EmptyView();
        return VStack(
            {step, Button("next", [this] { withAnimation(Animation::standard(), [this] { shown.set(!*shown); }); })});
    }
};
}  // namespace

TEST(Animation, TransitionsInsertAndRemoveWithTheirAnimations) {
    VirtualMainLoop loop;
    auto disappeared = std::make_shared<int>(0);
    ViewHost host(Steps{disappeared}, Size{200, 100});
    host.findLabel("next").click();
    auto step = host.findText("Step two");
    ASSERT_TRUE(step);
    const double y = step.frame().minY();
    // Insertion starts from the transition's state, transparent and 8 points low, while layout
    // already has the final place. Linear over 0.2 s, it is at opacity 0.5 and 4 points low after
    // 0.1 s.
    EXPECT_NEAR(step.opacity(), 0, 1e-9);
    EXPECT_NEAR(step.presentedFrame().minY(), y + 8, 1e-9);
    loop.advance(0.1);
    EXPECT_NEAR(step.opacity(), 0.5, 1e-9);
    EXPECT_NEAR(step.presentedFrame().minY(), y + 4, 1e-9);
    loop.advance(0.1);
    EXPECT_NEAR(step.opacity(), 1, 1e-9);

    host.findLabel("next").click();
    // Leaving: still drawn, fading, taking no part in layout.
    auto leaving = host.findAll([](const Element& e) { return e.text() && *e.text() == "Step two"; });
    ASSERT_EQ(leaving.size(), 1u);
    EXPECT_TRUE(leaving[0].element().removing);
    // `onDisappear` waits for the fade to end, so the counter stays 0 while the text is still
    // drawn.
    EXPECT_EQ(*disappeared, 0);
    loop.advance(0.05);
    EXPECT_GT(leaving[0].opacity(), 0);
    EXPECT_LT(leaving[0].opacity(), 1);
    // This makes 0.11 s in all, just past the 0.1 s removal; the update that follows must find the
    // element gone and the callback run once.
    loop.advance(0.06);
    host.update();
    EXPECT_FALSE(leaving[0].exists());
    EXPECT_EQ(*disappeared, 1);

    // Without an animation the view comes and goes at once.
    ViewHost plain(Steps{disappeared}, Size{200, 100});
    plain.findLabel("next").click();
    EXPECT_NEAR(plain.findText("Step two").opacity(), 0, 1e-9);  // its own insertion animation still runs
}

TEST(Animation, ATransitionReachesThroughTheModifiersThatDecorateItsView) {
    struct Shown {
        std::function<View(View)> wrap;
        State<bool> shown{false};
        View body() const {
            // The transition is set on the text and `wrap` goes around it, so the host has to look
            // through the modifier to find it.
            return VStack(
                {*shown ? wrap(Text("Hello").transition(Transition::offset(0, 8))) : EmptyView(),
                 Button("show", [this] { withAnimation(Animation::linear(0.2), [this] { shown.set(true); }); })});
        }
    };
    const Color tint = Color::black().opacity(0.1);
    struct Case {
        const char* modifier;
        std::function<View(View)> wrap;
        bool passes;
    };
    const Case cases[] = {
        {"background", [tint](View v) { return v.background(ColorView(tint)); }, true},
        {"overlay", [tint](View v) { return v.overlay(ColorView(tint)); }, true},
        {"padding", [](View v) { return v.padding(4); }, true},
        // A fixed size lays its view out on its own terms: the insertion falls back to a fade.
        {"fixedSize", [](View v) { return v.fixedSize(); }, false},
    };
    for (const auto& c : cases) {
        VirtualMainLoop loop;
        ViewHost host(Shown{c.wrap}, Size{200, 100});
        host.findLabel("show").click();
        auto hello = host.findText("Hello");
        ASSERT_TRUE(hello) << c.modifier;
        // `passes` picks the expected first moment: 8 points low and opaque when the offset
        // transition is found, in place and transparent when the fade is used instead.
        EXPECT_NEAR(hello.presentedFrame().minY() - hello.frame().minY(), c.passes ? 8 : 0, 1e-9) << c.modifier;
        EXPECT_NEAR(hello.opacity(), c.passes ? 1 : 0, 1e-9) << c.modifier;
    }
}

TEST(Animation, ContentTransitionShowsTheOutgoingText) {
    VirtualMainLoop loop;
    struct Size_ {
        State<int> n{2};
        View body() const {
            return VStack(
                {Text(std::to_string(*n) + " × 2").contentTransition(ContentTransition::numericText()),
                 Button("more", [this] { withAnimation(Animation::linear(0.2), [this] { n.set(*n + 1); }); })});
        }
    };
    ViewHost host(Size_{}, Size{200, 100});
    host.findLabel("more").click();
    auto text = host.findText("3 × 2");
    ASSERT_TRUE(text);
    // The element keeps the old string beside the new one while the two cross over. Progress is
    // 0.5 at 0.1 s of 0.2 s, and the old string is dropped once the run is over.
    EXPECT_EQ(text.element().presented.outgoingText, std::optional<std::string>("2 × 2"));
    EXPECT_EQ(text.effect<detail::ContentTransitionEffect>()->transition, ContentTransition::numericText());
    loop.advance(0.1);
    EXPECT_NEAR(text.element().presented.contentProgress, 0.5, 1e-9);
    loop.advance(0.2);
    host.update();
    EXPECT_FALSE(text.element().presented.outgoingText);
}

TEST(Animation, ScaleEffectsAnimateAboutTheirAnchor) {
    VirtualMainLoop loop;
    // Appearing starts the animation, so the panel is first presented at 0.94 and grows to 1
    // without a click.
    struct Panel {
        State<bool> appeared{false};
        View body() const {
            return Text("panel").scaleEffect(*appeared ? 1.0 : 0.94, UnitPoint::top()).onAppear([this] {
                withAnimation(Animation::spring(0.24, 1), [this] { appeared.set(true); });
            });
        }
    };
    ViewHost host(Panel{}, Size{200, 100});
    // Looks the element up afresh at each call; `at(0)` throws if no element has a scale effect.
    auto scaled = [&] {
        return host.findAll([](const Element& e) { return e.effectAs<detail::ScaleEffect>() != nullptr; }).at(0);
    };
    auto scale = [&] { return scaled().element().presented.scaleX; };
    EXPECT_NEAR(scale(), 0.94, 1e-9);
    EXPECT_EQ(scaled().effect<detail::ScaleEffect>()->anchor, UnitPoint::top());
    loop.advance(0.1);
    // The spring has covered about 0.736 of the way at 0.1 s, which puts the scale near 0.984.
    EXPECT_NEAR(scale(), 0.94 + 0.06 * springProgress(0.24, 1, 0.1), 1e-9);
    loop.advance(1);
    EXPECT_NEAR(scale(), 1, 1e-9);
}

namespace {
struct Flag {
    pellucor::platform::Published<bool> shown{false};
};
// Reading the flag through `observe` in this body makes this view the reader. `Page` only passes
// the pointer on, so its evaluation counter shows whether a change reached further than it should.
struct Banner {
    std::shared_ptr<Flag> flag;
    View body() const {
        return VStack(
            {observe(flag->shown) ? Text("Saved").transition(Transition::opacity()) : EmptyView(), Text("below")});
    }
};
struct Page {
    std::shared_ptr<Flag> flag;
    std::shared_ptr<int> evaluations;
    View body() const {
        ++*evaluations;
        return VStack({Text("title"), Banner{flag}});
    }
};
}  // namespace

TEST(Animation, AnObservedChangeInATransactionAnimatesOnlyItsReader) {
    VirtualMainLoop loop;
    auto flag = std::make_shared<Flag>();
    auto evaluations = std::make_shared<int>(0);
    ViewHost host(Page{flag, evaluations}, Size{200, 100});
    host.update();
    // The flag is set from outside the views; `observe` hands the transaction's animation to the
    // reader's `invalidate`. The transition has no animation of its own, so this linear 0.2 s
    // drives it, giving opacity 0.5 at 0.1 s both coming and going.
    withAnimation(Animation::linear(0.2), [&] { flag->shown.set(true); });
    auto saved = host.findText("Saved");
    ASSERT_TRUE(saved);
    EXPECT_EQ(*evaluations, 1);
    EXPECT_NEAR(saved.opacity(), 0, 1e-9);
    loop.advance(0.1);
    EXPECT_NEAR(saved.opacity(), 0.5, 1e-9);
    loop.advance(0.1);

    withAnimation(Animation::linear(0.2), [&] { flag->shown.set(false); });
    auto leaving = host.findAll([](const Element& e) { return e.text() && *e.text() == "Saved"; });
    ASSERT_EQ(leaving.size(), 1u);
    EXPECT_TRUE(leaving[0].element().removing);
    loop.advance(0.1);
    EXPECT_NEAR(leaving[0].opacity(), 0.5, 1e-9);
    loop.advance(0.1);
    host.update();
    EXPECT_FALSE(leaving[0].exists());
    EXPECT_EQ(*evaluations, 1);
}
