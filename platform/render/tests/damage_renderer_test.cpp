/*
 * Checks that a picture repaired where it was damaged, or put together from kept layers, looks
 * like one drawn from nothing. The tests change the view tree held by `host`, mostly let the
 * virtual clock run until animations settle, draw with the fixture's long-lived `drawing`, and
 * compare the result with a fresh drawing, allowing a difference of 2 per channel. The damage
 * area, the kept pixels and the copied underlay reported by `drawing` show that the shortcut was
 * really taken, since a full repaint would pass the comparison too. What `drawing` keeps carries
 * over from step to step, so the order of the steps in the tables is part of what they check.
 */
#include "platform/render/damage_renderer.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdlib>
#include <functional>
#include <map>

#include "platform/foundation/virtual_main_loop.h"
#include "platform/render/pango_text_measurer.h"
#include "platform/render/picture_difference.h"
#include "platform/ui/glass_effect.h"
#include "platform/ui/material.h"
#include "platform/ui/visual_effect.h"

namespace pellucor::platform::render {
namespace {

using namespace ui;

// A card that lights up and grows under the pointer and counts its clicks,
// with a badge once clicked.
struct Card {
    // Shown with the click count after it, so card "A1" first reads "A1 0"; cardIdentity() finds
    // cards by that text.
    std::string title;
    State<bool> hovering{false};
    State<int> clicks{0};
    View body() const {
        // One reading drives the fill, the scale and the value the animation watches, so the three
        // change together when the pointer enters or leaves.
        bool hot = *hovering;
        std::vector<View> lines{Text(title + " " + std::to_string(*clicks)).font(Font::system(11))};
        // A first click changes the structure as well as the text: the column goes from one line
        // to two.
        if (*clicks > 0) lines.push_back(fill(Capsule(), Color::sRGB(0.9, 0.2, 0.1)).frame(18, 6));
        // The callbacks run after body() has returned, so they capture copies of the two states
        // rather than `this` and do not depend on this Card value still existing.
        auto hover = hovering;
        auto count = clicks;
        // Scaled by 1.06, the 56 by 40 card draws at about 59.4 by 42.4, and its shadow reaches
        // further still. A hover therefore changes pixels outside the card's own frame, which the
        // damage has to cover.
        return Button(VStack(HorizontalAlignment::leading, 3, lines)
                          .padding(6)
                          .frame(56, 40)
                          .background(fill(RoundedRectangle(8), hot ? Color::sRGB(0.8, 0.9, 1) : Color::white())
                                          .shadow(Color::black().opacity(0.25), 4, 0, 2)),
                      [count] { count.set(*count + 1); })
            .buttonStyle(PlainButtonStyle())
            .scaleEffect(hot ? 1.06 : 1)
            .onHover([hover](bool inside) { hover.set(inside); })
            .animation(Animation::easeInOut(0.3), hot);
    }
};

View cardRow(const std::string& prefix) {
    // Prefix "A" gives cards A1, A2 and A3. With two gaps of 8 the row is 3 * 56 + 2 * 8 = 184
    // wide, which fits the 220 wide pictures with a padding of 10.
    return HStack(VerticalAlignment::center, 8,
                  {View(Card{prefix + "1"}), View(Card{prefix + "2"}), View(Card{prefix + "3"})});
}

// Cards over a gradient, a blurred blob behind them and a pane that blurs
// what this drawing holds under it.
View scene() {
    // Later entries draw over earlier ones, so the cards lie above the blob and the pane. Row C
    // starts at 10 + 2 * (40 + 10) = 110 and card C2 spans 74 to 130 across, so it overlaps the
    // blob, whose frame runs from 120 to 180 across and 90 to 150 down.
    return ZStack(Alignment::topLeading(),
                  {
                      fill(Shape::rectangle(),
                           LinearGradient::evenly({Color::sRGB(0.2, 0.3, 0.7), Color::sRGB(0.9, 0.6, 0.3)},
                                                  UnitPoint::top(), UnitPoint::bottom())),
                      fill(Circle(), Color::sRGB(0.1, 0.8, 0.4)).frame(60, 60).blur(12).offset(120, 90),
                      View(VisualEffect{VisualEffect::Material::popover, VisualEffect::BlendingMode::withinWindow,
                                        VisualEffect::State::active})
                          .frame(60, 35)
                          .offset(150, 175),
                      VStack(HorizontalAlignment::leading, 10, {cardRow("A"), cardRow("B"), cardRow("C")}).padding(10),
                  })
        .frame(220, 220);
}

// When differenceBetween() gives no result, 256 stands in for it. That is above the tolerance of
// 2, so the expectation fails instead of passing for want of a comparison.
int maxChannelDifference(const Canvas& a, const Canvas& b) {
    auto difference = differenceBetween(a, b);
    return difference ? difference->largestDifference : 256;
}

// Overlapping rectangles are counted once per rectangle, so the sum is never below the area really
// covered and the "less than" checks err on the strict side. An empty list gives 0.
double area(const std::vector<Rect>& rects) {
    double sum = 0;
    for (const Rect& r : rects)
        sum += r.width() * r.height();
    return sum;
}

// GoogleTest builds a new fixture for each test, so `drawing` starts a test with nothing kept from
// another one.
class DamageRendererTest : public ::testing::Test {
  public:
    // The host already holds scene() at this point, from the member initializers; the measurer is
    // replaced before the test body asks for an update.
    void SetUp() override { host.setTextMeasurer(std::make_shared<PangoTextMeasurer>("DejaVu Sans")); }

    // Updates the host first, so that a new root, a hover or a click reaches the tree before it is
    // drawn. It draws through `drawing`, which may repaint just a part, and returns a reference
    // rather than a canvas of the caller's own.
    const Canvas& redraw(std::optional<Backdrop> backdrop = std::nullopt) {
        host.update();
        return drawing.draw(host.root(), {size, 2, {}, backdrop, RGBA{1, 1, 1, 1}});
    }
    // The reference picture: a new canvas and a new Renderer, with nothing carried over between
    // calls. Size, scale 2 and the opaque white ground must stay equal to those in redraw(), or
    // the comparisons would fail for reasons unrelated to damage. It draws the tree as it stands,
    // without updating the host.
    std::unique_ptr<Canvas> full(std::optional<Backdrop> backdrop = std::nullopt) {
        auto canvas = std::make_unique<Canvas>(size, 2);
        canvas->clear({1, 1, 1, 1});
        Renderer(*canvas, backdrop).draw(*host.root());
        return canvas;
    }
    std::string cardIdentity(const std::string& title) {
        // Starts at the card's text and climbs through the parents to the nearest element with a
        // hover effect, which is the one hoverEnter() needs. The text must still end in " 0", so a
        // card that has been clicked can't be found this way.
        for (const Element* e = host.findText(title + " 0").exists() ? &host.findText(title + " 0").element() : nullptr;
             e; e = e->parent)
            if (e->effectAs<ui::detail::HoverEffect>()) return e->identity;
        // ADD_FAILURE records the failure without leaving the function, so the test goes on with
        // the empty identity returned below.
        ADD_FAILURE() << "no card " << title;
        return "";
    }

    // Steps build on one another: a step's view replaces the previous root while `drawing` keeps
    // what it had.
    struct Step {
        const char* change;
        View view;
        bool whole;  // drawn after a request to draw everything again
    };
    // Each step against a drawing made afresh, then a hover over card A2,
    // which repaints a part of the picture from what was kept.
    void expectStepsMatchWholeDrawings(const std::vector<Step>& steps) {
        // The views must contain cardRow("A") with A2 not yet clicked, because the hover after the
        // loop looks it up by its text.
        for (const Step& step : steps) {
            SCOPED_TRACE(step.change);
            host.setRoot(step.view);
            // One second outlasts the cards' 0.3 second animation, so settled pictures are
            // compared.
            loop.advance(1);
            if (step.whole) drawing.invalidate();
            EXPECT_LE(maxChannelDifference(redraw(), *full()), 2);
        }
        host.hoverEnter(cardIdentity("A2"));
        loop.advance(1);
        EXPECT_LE(maxChannelDifference(redraw(), *full()), 2);
        // The bound is 24200 of 48400. Without it, a renderer that repainted the whole picture for
        // the hover would pass as well.
        EXPECT_LT(area(drawing.lastDamage()), 220 * 220 / 2);
    }

    // Declared before the host, so it is constructed first and destroyed last.
    VirtualMainLoop loop;
    // Read by both redraw() and full(), so changing it resizes both pictures. The host has a size
    // of its own and must be told separately through setSize().
    Size size{220, 220};
    ViewHost host{scene(), Size{220, 220}};
    // Lives for the whole test; what it kept from earlier frames is what the later comparisons put
    // to the test.
    DamageRenderer drawing;
};

TEST_F(DamageRendererTest, ARedrawOfTheDamageMatchesAWholeRedraw) {
    struct Case {
        const char* change;
        // Takes the fixture as an argument, so the lambdas in the table need no captures.
        std::function<void(DamageRendererTest&)> apply;
        bool partial;  // whether less than the whole picture must be drawn
    };
    const Case cases[] = {
        {"hover settles",
         [](auto& t) {
             t.host.hoverEnter(t.cardIdentity("A1"));
             t.loop.advance(1);
         },
         true},
        {"hover moves on, mid-animation",
         [](auto& t) {
             t.host.hoverEnter(t.cardIdentity("A1"));
             t.loop.advance(1);
             t.host.hoverLeave(t.cardIdentity("A1"));
             t.host.hoverEnter(t.cardIdentity("A2"));
             // 0.12 of the 0.3 seconds: A1 is still shrinking while A2 is growing, so the damage
             // has to take in both cards at sizes between rest and hover.
             t.loop.advance(0.12);
         },
         true},
        {"text changes and a badge appears", [](auto& t) { t.host.findText("C3 0").click(); }, true},
        {"a card over the blurred blob",
         [](auto& t) {
             t.host.hoverEnter(t.cardIdentity("C2"));
             t.loop.advance(1);
         },
         true},
        {"a card under the pane that reads the drawing", [](auto& t) { t.host.findText("C2 0").click(); }, true},
        {"a new size",
         [](auto& t) {
             // The fixture's size and the host's change together; with just one of them changed,
             // the layout would no longer fit the canvas.
             t.size = {200, 160};
             t.host.setSize(t.size);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        // Puts the root and the size back, since the previous case may have changed them.
        host.setRoot(scene());
        size = {220, 220};
        host.setSize(size);
        loop.advance(1);
        // A whole drawing of the settled scene comes first, so the damage measured after `apply`
        // stems from the case's change alone.
        drawing.invalidate();
        redraw();
        c.apply(*this);
        // The click cases do not advance the clock; the host update inside redraw() is what brings
        // their change into the tree.
        const Canvas& damaged = redraw();
        if (c.partial) {
            // 0.6 of 48400 is 29040. The bound shows that a part was drawn, and leaves room for
            // blurs and shadows that widen the damage.
            EXPECT_LT(area(drawing.lastDamage()), size.width * size.height * 0.6);
        }
        auto whole = full();
        // Fatal, unlike the other checks: pictures of different widths leave nothing worth
        // comparing. After the resize this shows that the kept canvas took on the new size too.
        ASSERT_EQ(damaged.pixelWidth(), whole->pixelWidth());
        EXPECT_LE(maxChannelDifference(damaged, *whole), 2);
    }
}

TEST_F(DamageRendererTest, ShadowsInsideTheTreesClipsAndMasksStayPartialAndExact) {
    // The cards' shadows are drawn whole under the tree's clip, not grown to
    // everything the clip holds.
    struct Case {
        const char* around;
        std::function<View(View)> wrap;
    };
    // The three wrappers put the same cards under a clip, a mask and a clip inside a scaled group.
    // The mask's circle has a radius of 130, less than the 156 from the middle of the 220 square
    // to a corner, so it can't cover all four corners and really cuts something off.
    const Case cases[] = {
        {"a clip", [](View v) { return v.clipShape(RoundedRectangle(30)); }},
        {"a mask", [](View v) { return v.mask(fill(Circle(), Color::black()).frame(260, 260)); }},
        {"a clip in a scaled group",
         [](View v) { return VStack({v.clipShape(RoundedRectangle(12)).scaleEffect(0.9)}).frame(220, 220); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.around);
        host.setRoot(c.wrap(scene()));
        loop.advance(1);
        drawing.invalidate();
        redraw();
        host.hoverEnter(cardIdentity("A1"));
        loop.advance(1);
        const Canvas& damaged = redraw();
        // 0.4 of 48400 is 19360. Damage grown to everything the clip holds would come near the
        // full 48400 and fail here.
        EXPECT_LT(area(drawing.lastDamage()), size.width * size.height * 0.4);
        EXPECT_LE(maxChannelDifference(damaged, *full()), 2);
    }
}

TEST_F(DamageRendererTest, AShadowAcrossAClipOfTheTreeIsCastByWhatTheClipLeaves) {
    // A bar crosses the clip's top edge; its shadow falls far below it, so
    // the shadow of the part cut off would show inside the clip.
    auto clipped = [](double inset, RGBA mark) {
        // In the clip's coordinates the bar covers -8 to 8 down, and its shadow falls 14 lower, at
        // 6 to 22. With inset 0 the part left, 0 to 8, casts 14 to 22, while the part cut off
        // would cast 6 to 14, plainly inside the clip. With inset 5 just 5 to 8 is left, casting
        // 19 to 22, so moving the clip changes the shadow although the bar stays.
        return ZStack(Alignment::topLeading(), {fill(Shape::rectangle(), Color::white())
                                                    .frame(120, 16)
                                                    .offset(20, -8)
                                                    .shadow(Color::black().opacity(0.8), 1, 0, 14),
                                                fill(Shape::rectangle(), Color::sRGB(mark.red, mark.green, mark.blue))
                                                    .frame(20, 20)
                                                    .offset(60, 30)})
            .frame(200, 200, Alignment::topLeading())
            .clipShape(Shape::rectangle().inset(inset))
            .padding(10);
    };
    const struct {
        const char* change;
        double inset;
        RGBA mark;
    } steps[] = {
        {"first drawing", 0, {1, 0, 0, 1}},
        {"a mark over the shadow changes", 0, {0, 0, 1, 1}},
        {"the clip moves, the bar stays", 5, {0, 0, 1, 1}},
    };
    // There is no invalidate() between steps, so the second and third pictures are repaired from
    // the frame before them.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.change);
        host.setRoot(clipped(step.inset, step.mark));
        const Canvas& damaged = redraw();
        EXPECT_LE(maxChannelDifference(damaged, *full()), 2);
    }
}

TEST_F(DamageRendererTest, AKeptShadowUnderASoftClipEdgeIsClippedOnce) {
    // The shadow crosses the clip's rounded corner, whose edge pixels are
    // partly covered: drawn into its kept layer or painted from it after a
    // change elsewhere, the shadowed layer is clipped once, as a drawing made
    // afresh clips it.
    auto clipped = [](RGBA mark) {
        // Clipping twice would show at the rounded corner: a pixel half covered by the clip keeps
        // 0.5 of the layer when clipped once, but 0.5 * 0.5 = 0.25 when clipped twice. The mark,
        // at 10 to 40 across and 150 to 180 down, lies clear of the shadowed shape, which ends at
        // 94, so changing it leaves the kept layer valid.
        return ZStack(Alignment::topLeading(), {fill(Shape::rectangle(), Color::white()).frame(220, 220),
                                                fill(RoundedRectangle(10), Color::sRGB(0.3, 0.5, 0.9))
                                                    .frame(120, 90)
                                                    .shadow(Color::black().opacity(0.9), 6, 0, 0)
                                                    .offset(4, 4),
                                                fill(Shape::rectangle(), Color::sRGB(mark.red, mark.green, mark.blue))
                                                    .frame(30, 30)
                                                    .offset(10, 150)})
            .frame(220, 220, Alignment::topLeading())
            .clipShape(RoundedRectangle(40));
    };
    host.setRoot(clipped({1, 0, 0, 1}));
    EXPECT_LE(maxChannelDifference(redraw(), *full()), 2);
    host.setRoot(clipped({0, 0, 1, 1}));
    EXPECT_LE(maxChannelDifference(redraw(), *full()), 2);
    // Confirms that the new mark was drawn as a partial repaint, the case in which the shadow is
    // painted next to pixels left from the frame before.
    EXPECT_LT(area(drawing.lastDamage()), 220 * 220 / 2);
}

TEST_F(DamageRendererTest, AWholeRedrawPaintsKeptShadowsOnlyWhileTheyDrawTheSame) {
    // The same structure each time, so the shadow keeps its identity and its
    // kept layer is met again after each whole redraw.
    auto shadowed = [](double width, Color color, double radius, ColorScheme scheme) {
        // The parameters are the inputs the shadow's pixels depend on; the steps below change them
        // one at a time, so a failure points at the input that was overlooked.
        return ZStack(Alignment::topLeading(), {fill(RoundedRectangle(18), Color::white())
                                                    .frame(width, 120)
                                                    .shadow(color, radius, 0, 6)
                                                    .offset(30, 30)})
            .frame(220, 220)
            .colorScheme(scheme);
    };
    // Holds two colours and resolves to one of them by the scheme. The last two steps pass the
    // same Color and differ just in scheme, so comparing the unresolved colour would wrongly reuse
    // the light shadow in the dark.
    const Color adaptive = Color::dynamic(Color::sRGB(0.1, 0.6, 0.2), Color::sRGB(0.1, 0.2, 0.9));
    struct Step {
        const char* change;
        View view;
    };
    const Step steps[] = {
        {"first drawing", shadowed(140, Color::black().opacity(0.4), 12, ColorScheme::light)},
        {"nothing", shadowed(140, Color::black().opacity(0.4), 12, ColorScheme::light)},
        {"a wider shape", shadowed(160, Color::black().opacity(0.4), 12, ColorScheme::light)},
        {"another shadow colour", shadowed(160, Color::sRGB(0.8, 0.1, 0.1).opacity(0.6), 12, ColorScheme::light)},
        {"another radius", shadowed(160, Color::sRGB(0.8, 0.1, 0.1).opacity(0.6), 4, ColorScheme::light)},
        {"a colour of the appearance, light", shadowed(160, adaptive, 4, ColorScheme::light)},
        {"the same colour, dark", shadowed(160, adaptive, 4, ColorScheme::dark)},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.change);
        host.setRoot(step.view);
        loop.advance(1);
        // Asks for the whole picture again, so the kept shadow is either painted back or drawn
        // anew. Without this a step could pass by leaving old pixels untouched.
        drawing.invalidate();
        EXPECT_LE(maxChannelDifference(redraw(), *full()), 2);
    }
}

TEST_F(DamageRendererTest, AMaskOverKeptShadowsFollowsItsShadowsAndItsMask) {
    // The panel's way of keeping only the shadow outside a shape: shadows,
    // masked by a frame with the shape cut out.
    auto outside = [](double width, double radius, double cut) {
        // The shape is drawn together with its shadow. Where the cut is narrower than the shape,
        // the shape's own edges show: with width 170 and cut 150, a strip of 10 on either side.
        View shadows = fill(RoundedRectangle(16), Color::black())
                           .frame(width, 120)
                           .shadow(Color::black().opacity(0.5), radius, 0, 8);
        // destinationOut erases what lies beneath by the source's alpha, leaving a hole in the
        // black rectangle. The compositing group confines the erasing to this layer, so the mask
        // is opaque around the hole and clear within it.
        View cutOut =
            ZStack(
                {fill(Shape::rectangle(), Color::black()),
                 fill(RoundedRectangle(16), Color::black()).frame(cut, 120).blendMode(ui::BlendMode::destinationOut)})
                .frame(210, 210)
                .compositingGroup();
        // The row of cards is there for the closing hover over A2 in
        // expectStepsMatchWholeDrawings().
        return ZStack(Alignment::center(), {shadows.mask(cutOut, Alignment::center()), cardRow("A")}).frame(220, 220);
    };
    // The steps change the shadowed shape, the radius and the cut separately, some with a whole
    // redraw and some by damage alone, so both ways of reusing the masked layer are met.
    expectStepsMatchWholeDrawings({
        {"first drawing", outside(150, 12, 150), false},
        {"a whole redraw", outside(150, 12, 150), true},
        {"a wider shadowed shape", outside(170, 12, 150), false},
        {"another radius", outside(170, 6, 150), true},
        {"a wider cut", outside(170, 6, 170), false},
    });
}

TEST_F(DamageRendererTest, AKeptMaskIsPaintedAgainOnlyWhileItDrawsTheSame) {
    // The masked result is kept across whole and partial redraws; each step
    // changes one of its inputs, so a stale kept mask shows against a drawing
    // made afresh.
    auto masked = [](Color content, double cut, double offset, ColorScheme scheme) {
        // The content lies under the mask together with its shadow, so a new content colour has to
        // make the kept result stale even when the mask is the same.
        View shadows = fill(RoundedRectangle(16), content).frame(150, 120).shadow(Color::black().opacity(0.5), 8, 0, 6);
        // A round hole. When the cut goes from 90 to 60, a ring 15 wide that was clear becomes
        // covered, and a stale mask would leave it empty.
        View cutOut = ZStack({fill(Shape::rectangle(), Color::black()),
                              fill(Circle(), Color::black()).frame(cut, cut).blendMode(ui::BlendMode::destinationOut)})
                          .frame(200, 200)
                          .compositingGroup();
        // The offset is applied outside the mask: moving by 7 leaves the masked picture as it was
        // but changes where it belongs.
        return ZStack(Alignment::center(), {shadows.mask(cutOut, Alignment::center()).offset(offset, 0), cardRow("A")})
            .frame(220, 220)
            .colorScheme(scheme);
    };
    // Lets the last two steps differ in scheme alone, so the resolved colour has to count and not
    // just the Color passed in.
    const Color adaptive = Color::dynamic(Color::sRGB(0.9, 0.3, 0.1), Color::sRGB(0.2, 0.3, 0.9));
    expectStepsMatchWholeDrawings({
        {"first drawing", masked(adaptive, 90, 0, ColorScheme::light), false},
        {"a whole redraw of the same", masked(adaptive, 90, 0, ColorScheme::light), true},
        {"the content's colour", masked(Color::sRGB(0.1, 0.7, 0.3), 90, 0, ColorScheme::light), true},
        {"the mask's cut", masked(Color::sRGB(0.1, 0.7, 0.3), 60, 0, ColorScheme::light), false},
        {"moved", masked(Color::sRGB(0.1, 0.7, 0.3), 60, 7, ColorScheme::light), true},
        {"a colour of the appearance, light", masked(adaptive, 60, 7, ColorScheme::light), true},
        {"the same colour, dark", masked(adaptive, 60, 7, ColorScheme::dark), true},
    });
}

TEST_F(DamageRendererTest, SubtreesKeptWholeDrawWhatTheyHold) {
    // Rows of cards over a backdrop of the tree's own; `cut`: a row holds a
    // shape that cuts through what lies beneath it, in a layer of the row's
    // own or not.
    enum class Cut { none, isolated, throughBeneath };
    auto view = [](const std::string& title, Cut cut, bool pane) {
        std::vector<View> rows{cardRow("A"), cardRow("B")};
        View holed = cardRow("C");
        if (cut != Cut::none) {
            // The circle erases what has been drawn below it. Without a group the erasing passes
            // through the row to the green backdrop, so the row's result depends on more than the
            // row itself.
            holed =
                ZStack({holed, fill(Circle(), Color::black()).frame(30, 30).blendMode(ui::BlendMode::destinationOut)});
            // With the group the hole goes through the row's own cards and stops there, leaving
            // the backdrop visible in it.
            if (cut == Cut::isolated) holed = holed.compositingGroup();
        }
        rows.push_back(holed);
        std::vector<View> layers{fill(Shape::rectangle(), Color::sRGB(0.2, 0.5, 0.3)),
                                 VStack(HorizontalAlignment::leading, 10, rows).padding(10),
                                 Text(title).font(Font::system(12)).offset(10, 190)};
        if (pane) {
            // Added last, so the pane blurs the rows and the backdrop drawn before it and depends
            // on pixels outside its own subtree.
            layers.push_back(View(VisualEffect{VisualEffect::Material::popover,
                                               VisualEffect::BlendingMode::withinWindow, VisualEffect::State::active})
                                 .frame(60, 35)
                                 .offset(150, 175));
        }
        return ZStack(Alignment::topLeading(), layers).frame(220, 220);
    };
    struct Step {
        const char* change;
        std::function<void(DamageRendererTest&)> apply;
        bool keeps;  // whether anything is kept whole after two whole redraws
    };
    // The inner closure captures by copy, because it runs from the table long after show() has
    // returned.
    auto show = [&](std::string title, Cut cut, bool pane) {
        return [=](DamageRendererTest& t) { t.host.setRoot(view(title, cut, pane)); };
    };
    // Most changes are followed by the same view again: the first step meets layers that have gone
    // stale, the second meets layers that should still hold.
    const Step steps[] = {
        {"first drawings", show("one", Cut::none, false), true},
        {"painted from what was kept", show("one", Cut::none, false), true},
        {"a card hovered",
         [](auto& t) {
             t.host.hoverEnter(t.cardIdentity("A2"));
             t.loop.advance(1);
         },
         true},
        {"another text", show("two", Cut::none, false), true},
        {"the same again", show("two", Cut::none, false), true},
        {"a cut in a layer of its row's own", show("two", Cut::isolated, false), true},
        {"the same again", show("two", Cut::isolated, false), true},
        {"a cut through what lies beneath", show("two", Cut::throughBeneath, false), true},
        {"the same again", show("two", Cut::throughBeneath, false), true},
        {"a pane that reads the drawing", show("two", Cut::none, true), true},
        {"the same again", show("two", Cut::none, true), true},
        {"the scheme changes",
         [&](auto& t) { t.host.setRoot(view("two", Cut::none, false).colorScheme(ColorScheme::dark)); }, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.change);
        step.apply(*this);
        loop.advance(1);
        // Twice: a subtree that drew the same is kept the second time.
        for (int i = 0; i < 2; ++i) {
            drawing.invalidate();
            EXPECT_LE(maxChannelDifference(redraw(), *full()), 2);
        }
        // Checked after the second whole redraw, when subtrees have had the chance to draw the
        // same twice. Matching pictures alone would not show that something was kept.
        EXPECT_EQ(drawing.keptSubtreePixels() > 0, step.keeps);
        // A partial redraw over what was kept.
        host.hoverEnter(cardIdentity("B3"));
        // Settles the hover, so the comparison covers a card at its full hovered size over layers
        // kept while it was at rest.
        loop.advance(1);
        EXPECT_LE(maxChannelDifference(redraw(), *full()), 2);
        // Repaints in the other direction, from hovered to rest, and hands the next step a tree
        // without this hover.
        host.hoverLeave(cardIdentity("B3"));
        loop.advance(1);
        EXPECT_LE(maxChannelDifference(redraw(), *full()), 2);
    }
}

TEST_F(DamageRendererTest, NothingChangedDrawsNothing) {
    // The first call has nothing to build on and paints the picture; the second, with no change
    // between them, is the one whose damage is checked.
    redraw();
    redraw();
    EXPECT_TRUE(drawing.lastDamage().empty());
}

TEST_F(DamageRendererTest, AChangeBehindTheWindowDrawsItWholeAgain) {
    // The frost sits in a shadowed layer, which must not be kept across the change.
    host.setRoot(ZStack({View(VisualEffect{}).frame(200, 200).shadow(Color::black().opacity(0.4), 3), cardRow("A")})
                     .frame(220, 220));
    Canvas screen({400, 300}, 2);
    // An opaque, even ground to begin with, so the ellipse added later stands out in the blurred
    // picture.
    screen.fill(Path().addRect({0, 0, 400, 300}), Paint::solid({0.2, 0.4, 0.8, 1}));
    // Holds a pointer to the canvas. Drawing on `screen` later leaves the Backdrop's own values
    // the same, so the change has to be noticed in the canvas and not in the pointer or the
    // position.
    Backdrop behind{&screen, {50, 40}};
    // Fills the kept layers before the hover, so the next redraw has something to reuse.
    redraw(behind);
    host.hoverEnter(cardIdentity("A2"));
    loop.advance(1);
    EXPECT_LE(maxChannelDifference(redraw(behind), *full(behind)), 2);
    // While the screen stands still, a hover must repaint less than half of the picture, 24200 of
    // 48400.
    EXPECT_LT(area(drawing.lastDamage()), 220 * 220 / 2);
    // Something moves on the screen under the window: the kept blur is stale.
    screen.fill(Path().addEllipse({100, 80, 80, 80}), Paint::solid({1, 0.9, 0.1, 1}));
    // The tree is the same as in the last frame, so nothing in it hints at damage; the difference
    // comes from behind the window alone.
    EXPECT_LE(maxChannelDifference(redraw(behind), *full(behind)), 2);
}

TEST_F(DamageRendererTest, AKeptGlassIsDrawnAgainWhenItOrWhatLiesBehindChanges) {
    Canvas screen({400, 300}, 2);
    // A gradient gives neighbouring places different colours, so a blur taken from the wrong place
    // shows, where an even fill would hide it.
    screen.fill(Path().addRect({0, 0, 400, 300}),
                Paint::linear({{{0.1, 0.3, 0.8, 1}, 0}, {{0.9, 0.5, 0.2, 1}, 1}}, {0, 0}, {1, 1}));
    Backdrop behind{&screen, {50, 40}};
    auto glassy = [](double width, double corner, GlassEffect::Style style, std::optional<Color> tint,
                     ColorScheme scheme) {
        // The cards overlap the glass: it starts at 20, 20 and the row lies at the top left, so
        // hovering a card means repainting over glass.
        return ZStack(Alignment::topLeading(),
                      {View(GlassEffect{style, corner, tint}).frame(width, 150).offset(20, 20), cardRow("A")})
            .frame(220, 220)
            .colorScheme(scheme);
    };
    struct Step {
        const char* change;
        View view;
        // Empty for steps that leave the screen alone; the loop tests it before calling, since
        // calling an empty std::function throws.
        std::function<void()> behindChange;
    };
    // A step differs from the one before it in one input at most, so a failure names the input for
    // which stale glass was reused.
    const Step steps[] = {
        {"first drawing", glassy(170, 24, GlassEffect::Style::regular, std::nullopt, ColorScheme::light), {}},
        {"nothing", glassy(170, 24, GlassEffect::Style::regular, std::nullopt, ColorScheme::light), {}},
        {"a wider glass", glassy(180, 24, GlassEffect::Style::regular, std::nullopt, ColorScheme::light), {}},
        {"another corner", glassy(180, 10, GlassEffect::Style::regular, std::nullopt, ColorScheme::light), {}},
        {"the clear style", glassy(180, 10, GlassEffect::Style::clear, std::nullopt, ColorScheme::light), {}},
        {"a tint", glassy(180, 10, GlassEffect::Style::clear, Color::sRGB(0.9, 0.1, 0.1, 0.3), ColorScheme::light), {}},
        {"dark", glassy(180, 10, GlassEffect::Style::clear, Color::sRGB(0.9, 0.1, 0.1, 0.3), ColorScheme::dark), {}},
        {"something moves behind the window",
         glassy(180, 10, GlassEffect::Style::clear, Color::sRGB(0.9, 0.1, 0.1, 0.3), ColorScheme::dark),
         [&] {
             // Runs when its step is reached, not when the table is built; the earlier steps
             // therefore see the plain gradient.
             screen.fill(Path().addEllipse({90, 70, 60, 60}), Paint::solid({1, 0.9, 0.1, 1}));
         }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.change);
        host.setRoot(step.view);
        loop.advance(1);
        // Comes after the root is set and settled and right before drawing, so in the last step
        // the screen is the one thing that differs from the previous frame.
        if (step.behindChange) step.behindChange();
        EXPECT_LE(maxChannelDifference(redraw(behind), *full(behind)), 2);
    }
    // A hover over the glass repaints a part of it from the kept pixels.
    host.hoverEnter(cardIdentity("A2"));
    loop.advance(1);
    EXPECT_LE(maxChannelDifference(redraw(behind), *full(behind)), 2);
    EXPECT_LT(area(drawing.lastDamage()), 220 * 220 / 2);
}

TEST_F(DamageRendererTest, KeptMaterialsAreDrawnAgainWhenTheyOrWhatLiesBehindChange) {
    Canvas screen({400, 300}, 2);
    screen.fill(Path().addRect({0, 0, 400, 300}),
                Paint::linear({{{0.1, 0.3, 0.8, 1}, 0}, {{0.9, 0.5, 0.2, 1}, 1}}, {0, 0}, {1, 1}));
    Backdrop behind{&screen, {50, 40}};
    using VE = VisualEffect;
    const struct {
        const char* backdrop;
        // Two looks of the same kind of backdrop. The step that swaps them keeps size and scheme,
        // so just the backdrop's own settings tell the two apart.
        View plain, other;
    } backdrops[] = {
        {"a material", View(Material::thin()), View(Material::regular())},
        {"a visual effect", View(VE{VE::Material::popover, VE::BlendingMode::behindWindow, VE::State::active}),
         View(VE{VE::Material::hudWindow, VE::BlendingMode::behindWindow, VE::State::active})},
    };
    for (const auto& b : backdrops) {
        SCOPED_TRACE(b.backdrop);
        // Wraps the backdrop in the same layout whichever kind it is, so both kinds go through the
        // same steps of width, look and scheme.
        auto frosted = [&](const View& backdrop, double width, ColorScheme scheme) {
            return ZStack(Alignment::topLeading(), {backdrop.frame(width, 150).offset(20, 20), cardRow("A")})
                .frame(220, 220)
                .colorScheme(scheme);
        };
        const struct {
            const char* change;
            View view;
            bool behindChanges;
        } steps[] = {
            {"first drawing", frosted(b.plain, 170, ColorScheme::light), false},
            {"nothing", frosted(b.plain, 170, ColorScheme::light), false},
            {"wider", frosted(b.plain, 180, ColorScheme::light), false},
            {"another look", frosted(b.other, 180, ColorScheme::light), false},
            {"dark", frosted(b.other, 180, ColorScheme::dark), false},
            {"something moves behind the window", frosted(b.other, 180, ColorScheme::dark), true},
        };
        for (const auto& step : steps) {
            SCOPED_TRACE(step.change);
            host.setRoot(step.view);
            loop.advance(1);
            if (step.behindChanges) screen.fill(Path().addEllipse({90, 70, 60, 60}), Paint::solid({1, 0.9, 0.1, 1}));
            EXPECT_LE(maxChannelDifference(redraw(behind), *full(behind)), 2);
        }
        host.hoverEnter(cardIdentity("A2"));
        loop.advance(1);
        EXPECT_LE(maxChannelDifference(redraw(behind), *full(behind)), 2);
        // Ends the hover, so the second kind of backdrop starts with its card at rest.
        host.hoverLeave(cardIdentity("A2"));
    }
}

// A panel as the menu bar's: a shadow, a frost of what lies behind the
// window, a translucent fill and a rim, with a column of a title and two
// rows of cards inside.
View glassPanel(const std::string& title, Color tint, double clipInset = -1) {
    // From back to front the panel is the black shape with its shadow, the frost, the tint, the
    // content and the rim. The clip is applied before the shadow's background is added, so it cuts
    // the rest and leaves the shadow outside the outline alone. The default inset of -1 widens the
    // clip by 1 on a side, just clear of the rim; 4 cuts into the panel.
    const Shape outline = RoundedRectangle(18);
    return VStack(HorizontalAlignment::leading, 8,
                  {Text(title).font(Font::system(12)), cardRow("A"), cardRow("B"), Spacer()})
        .padding(4)
        .frame(210, 210)
        .background(fill(outline, tint))
        .background(View(Material::thin()).clipShape(outline))
        .overlay(strokeBorder(outline, Color::white().opacity(0.6), 1))
        .clipShape(outline.inset(clipInset))
        .background(fill(outline, Color::black()).shadow(Color::black().opacity(0.35), 6, 0, 3))
        .frame(220, 220);
}

TEST_F(DamageRendererTest, WhatLiesUnderAChangeIsCopiedFromTheLastFrameAsItWouldBeDrawn) {
    Canvas screen({400, 320}, 2);
    screen.fill(Path().addRect({0, 0, 400, 320}),
                Paint::linear({{{0.1, 0.3, 0.8, 1}, 0}, {{0.9, 0.5, 0.2, 1}, 1}}, {0, 0}, {1, 1}));
    // Kept across the steps: what a `reframe` changes stays changed for the steps after it, which
    // is why an "another" step can expect a copy under the same altered frame.
    DamageRenderer::Frame frame{size, 2, {}, Backdrop{&screen, {50, 40}}, RGBA{1, 1, 1, 1}};
    const Color frosted = Color::sRGB(1, 1, 1, 0.45), rosy = Color::sRGB(1, 0.6, 0.7, 0.5);
    host.setRoot(glassPanel("Panel", frosted));
    host.update();
    // The cards by identity, found once by the texts they first show.
    std::map<std::string, std::string> cards;
    // Looked up while the cards are unhovered and unclicked. The later roots have the same
    // structure, so the identities go on naming the same cards after the title and tint change.
    for (const char* card : {"A1", "A2", "A3", "B1", "B2", "B3"})
        cards[card] = cardIdentity(card);
    auto hover = [&](const char* leave, const char* enter) {
        return [&cards, leave, enter](DamageRendererTest& t) {
            // `leave` is null when no card was hovered before.
            if (leave) t.host.hoverLeave(cards[leave]);
            t.host.hoverEnter(cards[enter]);
        };
    };
    auto show = [](const char* title, Color tint) {
        return [=](DamageRendererTest& t) { t.host.setRoot(glassPanel(title, tint)); };
    };
    const struct {
        const char* change;
        std::function<void(DamageRendererTest&)> apply;
        std::function<void(DamageRenderer::Frame&)> reframe;
        // Whether the whole frame after it copies what lies under the change.
        bool copies;
    } steps[] = {
        {"the first drawing", show("Panel", frosted), {}, false},
        {"a card of the second row hovered", hover(nullptr, "B1"), {}, false},
        {"the next card hovered", hover("B1", "B2"), {}, true},
        {"and the next", hover("B2", "B3"), {}, true},
        {"the pointer leaves the row", [&](auto& t) { t.host.hoverLeave(cards["B3"]); }, {}, true},
        {"the title above changes", show("Another panel", frosted), {}, false},
        {"a card hovered again", hover(nullptr, "B2"), {}, true},
        {"the fill beneath everything", show("Another panel", rosy), {}, false},
        {"a hover over the new fill", hover("B2", "B1"), {}, true},
        {"a card of the first row", hover("B1", "A2"), {}, false},
        // What lies behind the window, the frame or a clip the copy was
        // kept under change with a hover that a stale copy would go under.
        {"something moves behind the window and a card is hovered",
         [&](auto& t) {
             screen.fill(Path().addEllipse({90, 70, 90, 90}), Paint::solid({1, 0.9, 0.1, 1}));
             hover("A2", "B1")(t);
         },
         {},
         false},
        {"another", hover("B1", "A1"), {}, true},
        {"another background", hover("A1", "A3"),
         [](auto& f) {
             f.background = RGBA{0.1, 0.1, 0.1, 1};
         },
         false},
        {"another", hover("A3", "A1"), {}, true},
        {"the tree placed elsewhere", hover("A1", "A3"),
         [](auto& f) {
             f.treeOrigin = {3, 5};
         },
         false},
        {"another", hover("A3", "A1"), {}, true},
        {"a tighter clip around the panel",
         [&](auto& t) {
             // The inset goes from -1 to 4, so the panel's edges are cut differently although the
             // cards and fills are the same.
             t.host.setRoot(glassPanel("Another panel", rosy, 4));
             hover("A1", "A3")(t);
         },
         {},
         false},
        {"another", hover("A3", "A1"), {}, true},
        {"a bigger canvas", hover("A1", "A3"),
         [](auto& f) {
             // Enlarges the frame alone; the host still lays the tree out at 220 by 220.
             f.size = {240, 230};
         },
         false},
        {"the frame at 1x", hover("A3", "A1"), [](auto& f) { f.scale = 1; }, false},
        {"another at 1x", hover("A1", "A3"), {}, true},
    };
    // Each frame against the same frames drawn by a drawing that keeps
    // nothing of what lies under the tree (what its caller draws around the
    // tree is not known), and against a drawing with nothing kept at all.
    // Layers kept of subtrees differ from the same subtrees drawn in place
    // by a unit here and there; a stale copy differs by far more.
    DamageRenderer uncopied;
    // Draws the current tree three ways. `drawing` and `uncopied` live through the steps and see
    // the same frames, so their comparison singles out the copying; the third drawing guards
    // against both being stale in the same way.
    auto drawnBoth = [&](bool whole) {
        DamageRenderer::Frame around = frame;
        // Draws the tree and nothing else, so the picture is unchanged; that the callback is set
        // is what matters.
        around.around = [](Canvas&, const std::function<void()>& drawTree) { drawTree(); };
        if (whole) drawing.invalidate(), uncopied.invalidate();
        const Canvas& copied = drawing.draw(host.root(), frame);
        EXPECT_LE(maxChannelDifference(copied, uncopied.draw(host.root(), around)), 2);
        // Made anew for each call, so it has no earlier frame to take pixels from.
        DamageRenderer afresh;
        EXPECT_LE(maxChannelDifference(copied, afresh.draw(host.root(), frame)), 2);
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.change);
        if (step.apply) step.apply(*this);
        if (step.reframe) step.reframe(frame);
        // Settled: only the change itself lies between two steps.
        host.update();
        // The first update puts the change into the tree before time passes, and the one after
        // takes in where the animations ended. drawnBoth() does not update the host itself, so
        // both have to happen here.
        loop.advance(1);
        host.update();
        drawnBoth(true);
        // A picture that matches says nothing about how it was made; this pins down whether the
        // copy was used, and also that it was not used where it would be stale.
        EXPECT_EQ(drawing.lastCopiedUnderlay(), step.copies);
    }
    // A partial redraw over copied pixels.
    host.hoverLeave(cards["A3"]);
    host.hoverEnter(cards["A1"]);
    loop.advance(1);
    host.update();
    // Passes false, so neither drawing is invalidated and both repaint just the damage on top of a
    // frame that was itself built from a copy.
    drawnBoth(false);
    EXPECT_TRUE(drawing.lastCopiedUnderlay());
    // Measured against the enlarged frame: half of 240 * 230 is 27600.
    EXPECT_LT(area(drawing.lastDamage()), 240 * 230 / 2);
}

}  // namespace
}  // namespace pellucor::platform::render
