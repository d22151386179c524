#include "platform/render/renderer.h"
#include "platform/render/picture_difference.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdlib>
#include <filesystem>

#include "platform/foundation/virtual_main_loop.h"
#include "platform/render/pango_text_measurer.h"
#include "platform/render/picture_difference.h"
#include "platform/ui/layout_engine.h"
#include "platform/ui/text_field_style.h"
#include "platform/ui/visual_effect.h"

namespace pellucor::platform::render {
namespace {

using namespace ui;

const Color redColor = Color::sRGB(1, 0, 0);
const Color blueColor = Color::sRGB(0, 0, 1);

class RendererTest : public ::testing::Test {
  protected:
    std::unique_ptr<Canvas> render(View view, Size size, double scale = 1) {
        ViewHost host(std::move(view), size);
        host.setTextMeasurer(std::make_shared<PangoTextMeasurer>());
        return renderHost(host, scale);
    }
    VirtualMainLoop loop;
};

TEST_F(RendererTest, FillsStrokesAndBordersLandWhereLayoutPutThem) {
    for (double scale : {1.0, 2.0}) {
        auto canvas = render(ZStack(Alignment::topLeading(),
                                    {
                                        fill(Shape::rectangle(), redColor).frame(20, 20).offset(5, 5),
                                        stroke(Shape::rectangle(), blueColor, 4).frame(30, 30).offset(40, 0),
                                        strokeBorder(Shape::rectangle(), blueColor, 4).frame(30, 30).offset(40, 40),
                                    })
                                 .frame(100, 100, Alignment::topLeading()),
                             {100, 100}, scale);
        EXPECT_EQ(canvas->pixelAt({15, 15}), (Pixel{255, 0, 0, 255})) << scale;
        EXPECT_EQ(canvas->pixelAt({3, 3}).a, 0);
        // A centred stroke straddles the edge; a border stays inside it.
        EXPECT_EQ(canvas->pixelAt({39, 15}), (Pixel{0, 0, 255, 255}));
        EXPECT_EQ(canvas->pixelAt({41, 15}), (Pixel{0, 0, 255, 255}));
        EXPECT_EQ(canvas->pixelAt({55, 15}).a, 0);
        EXPECT_EQ(canvas->pixelAt({39, 55}).a, 0);
        EXPECT_EQ(canvas->pixelAt({43, 55}), (Pixel{0, 0, 255, 255}));
    }
}

TEST_F(RendererTest, GradientsAndDashesFollowTheirStyle) {
    ui::StrokeStyle dashed;
    dashed.lineWidth = 4;
    dashed.dash = {10, 10};
    auto canvas = render(
        VStack(
            HorizontalAlignment::leading, 0,
            {
                GradientView(LinearGradient::evenly({redColor, blueColor}, UnitPoint::leading(), UnitPoint::trailing()))
                    .frame(100, 20),
                stroke(Shape::path([](Rect r) {
                           return ui::Path().move({r.minX(), r.midY()}).line({r.maxX(), r.midY()});
                       }),
                       Color::black(), dashed)
                    .frame(100, 20),
            }),
        {100, 40});
    Pixel left = canvas->pixelAt({2, 10}), right = canvas->pixelAt({97, 10});
    EXPECT_GT(left.r, 240);
    EXPECT_LT(left.b, 15);
    EXPECT_GT(right.b, 240);
    EXPECT_LT(right.r, 15);
    EXPECT_EQ(canvas->pixelAt({5, 30}).a, 255);   // a dash
    EXPECT_EQ(canvas->pixelAt({15, 30}).a, 0);    // the gap after it
    EXPECT_EQ(canvas->pixelAt({25, 30}).a, 255);  // the next dash
}

TEST_F(RendererTest, ShadowFallsOutsideTheShapeAndOnlyWhereItIsCast) {
    auto canvas = render(fill(RoundedRectangle(6), Color::white())
                             .frame(40, 40)
                             .shadow(Color::black().opacity(0.8), 3, 0, 12)
                             .frame(100, 100),
                         {100, 100});
    // The shape spans 30...70; its shadow is dropped 12 points down.
    EXPECT_EQ(canvas->pixelAt({50, 50}), (Pixel{255, 255, 255, 255}));
    EXPECT_GT(canvas->pixelAt({50, 77}).a, 100);
    EXPECT_EQ(canvas->pixelAt({50, 77}).r, 0);
    EXPECT_EQ(canvas->pixelAt({50, 26}).a, 0);
    // A clear shadow draws nothing.
    auto clear =
        render(fill(Shape::rectangle(), Color::white()).frame(40, 40).shadow(Color::clear(), 8, 0, 6).frame(100, 100),
               {100, 100});
    EXPECT_EQ(clear->pixelAt({50, 74}).a, 0);
}

TEST_F(RendererTest, ClippedContentIsNotDrawn) {
    auto canvas =
        render(ColorView(redColor).frame(80, 80).frame(40, 40).clipShape(Circle()).frame(100, 100), {100, 100});
    EXPECT_EQ(canvas->pixelAt({50, 50}), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(canvas->pixelAt({32, 32}).a, 0);  // inside the frame, outside the circle
    EXPECT_EQ(canvas->pixelAt({20, 50}).a, 0);  // where the unclipped colour would reach
    // A scroll view clips its content to its frame as well.
    auto scrolled = render(ScrollView(Axis::vertical, ColorView(blueColor).frame(100, 300))
                               .frame(100, 50)
                               .frame(100, 100, Alignment::top()),
                           {100, 100});
    EXPECT_EQ(scrolled->pixelAt({50, 25}).b, 255);
    EXPECT_EQ(scrolled->pixelAt({50, 75}).a, 0);
}

TEST_F(RendererTest, OpacityGroupsAndDestinationOut) {
    auto half = render(ColorView(redColor).opacity(0.5), {20, 20});
    EXPECT_NEAR(half->pixelAt({10, 10}).a, 128, 2);
    // A group composites once: two overlapping halves do not add up.
    auto group = render(ZStack({ColorView(redColor), ColorView(redColor)}).compositingGroup().opacity(0.5), {20, 20});
    EXPECT_NEAR(group->pixelAt({10, 10}).a, 128, 2);
    // Destination-out cuts a hole through what the group drew before it.
    auto cut = render(ZStack({ColorView(blueColor),
                              fill(Circle(), Color::black()).frame(10, 10).blendMode(ui::BlendMode::destinationOut)})
                          .compositingGroup(),
                      {40, 40});
    EXPECT_EQ(cut->pixelAt({20, 20}).a, 0);
    EXPECT_EQ(cut->pixelAt({3, 3}), (Pixel{0, 0, 255, 255}));
}

TEST_F(RendererTest, MasksScalesAndRotations) {
    auto masked =
        render(ColorView(redColor).mask(fill(Shape::rectangle(), Color::black()).frame(10, 40), Alignment::leading()),
               {40, 40});
    EXPECT_EQ(masked->pixelAt({5, 20}).r, 255);
    EXPECT_EQ(masked->pixelAt({30, 20}).a, 0);

    auto scaled = render(ColorView(redColor).frame(40, 40).scaleEffect(0.5).frame(100, 100), {100, 100});
    EXPECT_EQ(scaled->pixelAt({50, 50}).r, 255);
    EXPECT_EQ(scaled->pixelAt({35, 50}).a, 0);  // inside the laid-out frame, outside the scaled one

    auto rotated = render(ColorView(redColor).frame(80, 10).rotationEffect(90).frame(100, 100), {100, 100});
    EXPECT_EQ(rotated->pixelAt({50, 20}).r, 255);
    EXPECT_EQ(rotated->pixelAt({20, 50}).a, 0);
}

TEST_F(RendererTest, BlurSpreadsBeyondTheEdge) {
    auto canvas = render(ColorView(Color::black()).frame(40, 40).blur(6).frame(100, 100), {100, 100});
    EXPECT_GT(canvas->pixelAt({50, 50}).a, 240);
    EXPECT_GT(canvas->pixelAt({28, 50}).a, 10);   // soft outside the edge
    EXPECT_LT(canvas->pixelAt({31, 50}).a, 230);  // and softened just inside it
    EXPECT_EQ(canvas->pixelAt({5, 5}).a, 0);
}

TEST_F(RendererTest, TextIsDrawnInsideItsLaidOutFrame) {
    // A short text, and a long one cut to a narrow frame: the cut line is
    // drawn as measured, ellipsis included, not as the whole text.
    const std::string cut = "Move and resize windows from anywhere on the screen";
    for (auto [text, width] : {std::pair<std::string, double>{"Halves", 200}, {cut, 120}}) {
        ViewHost host(
            VStack(HorizontalAlignment::leading, 0,
                   {Text(text).font(Font::system(20, Font::Weight::bold)).lineLimit(1).foregroundStyle(Color::black())})
                .padding(10)
                .frame(width + 20, 60, Alignment::topLeading()),
            Size{width + 20, 60});
        host.setTextMeasurer(std::make_shared<PangoTextMeasurer>());
        auto canvas = renderHost(host, 2);
        Rect frame = host.findText(text).frame();
        EXPECT_NEAR(frame.minX(), 10, 0.01) << text;
        EXPECT_LE(frame.width(), width) << text;
        int inside = 0, outside = 0;
        for (double x = 0; x < width + 20; x += 0.5) {
            for (double y = 0; y < 60; y += 0.5) {
                bool ink = canvas->pixelAt({x, y}).a > 128;
                (frame.insetBy(-1, -1).containsInclusive({x, y}) ? inside : outside) += ink;
            }
        }
        EXPECT_GT(inside, 100) << text;
        EXPECT_EQ(outside, 0) << text;
    }
}

// The insertion point is at the end: a field scrolls a text too long for it
// to keep its end in view, and shows a short one from its start.
TEST_F(RendererTest, ATextFieldKeepsTheEndOfItsTextInView) {
    auto picture = [&](const std::string& text) {
        std::string value = text;
        Binding<std::string> binding([&] { return value; }, [&](const std::string& v) { value = v; });
        return render(textFieldStylePlain(TextField("Name", binding))
                          .font(Font::system(13))
                          .foregroundStyle(Color::black())
                          .frame(160, 30),
                      {160, 30}, 2);
    };
    auto inkedColumns = [](const Canvas& canvas) {
        double first = -1, last = -1;
        for (double x = 0; x < 160; x += 0.5)
            for (double y = 0; y < 30; y += 0.5)
                if (canvas.pixelAt({x, y}).a > 128) {
                    if (first < 0) first = x;
                    last = x;
                }
        return std::pair{first, last};
    };
    const std::string opening = "A very long layout name that goes on and on beyond the field ";
    auto endsX = picture(opening + "X"), endsO = picture(opening + "O");
    const auto difference = differenceBetween(*endsX, *endsO);
    ASSERT_TRUE(difference);
    EXPECT_GT(difference->differingChannels, 0) << "the text's end is out of sight";
    EXPECT_GT(inkedColumns(*endsX).second, 150);
    const auto [shortStart, shortEnd] = inkedColumns(*picture("Desk"));
    EXPECT_LT(shortStart, 10);
    EXPECT_LT(shortEnd, 60);
}

TEST_F(RendererTest, BackdropBlursWhatLiesBehindAndTints) {
    Canvas behind({60, 60});
    behind.fill(Path().addRect({0, 0, 30, 60}), Paint::solid({1, 0, 0, 1}));
    behind.fill(Path().addRect({30, 0, 30, 60}), Paint::solid({0, 0, 1, 1}));
    ViewHost host(View(VisualEffect{}), Size{60, 60});
    host.update();
    Canvas canvas({60, 60});
    Renderer(canvas, Backdrop{&behind, {0, 0}}).draw(*host.root());
    Pixel edge = canvas.pixelAt({30, 30});
    Pixel left = canvas.pixelAt({3, 30});
    EXPECT_EQ(left.a, 255);
    EXPECT_GT(left.r, left.b);  // the red shows through
    EXPECT_GT(edge.b, 60);      // and mixes with the blue at the seam
    EXPECT_GT(edge.r, 60);
    EXPECT_GT(left.g, 100);  // under a light tint
    // Without anything behind it, the material is its tint alone.
    Canvas alone({60, 60});
    Renderer(alone).draw(*host.root());
    EXPECT_NEAR(alone.pixelAt({30, 30}).a, 148, 3);
}

// A small panel drawn at 2x compared with a reference picture, allowing for
// antialiasing differences between Cairo versions.
TEST_F(RendererTest, MatchesTheReferencePanel) {
    View panel =
        ZStack(
            {
                fill(RoundedRectangle(14), Color::hex(0xF6F7FB)),
                VStack(HorizontalAlignment::center, 10,
                       {
                           fill(Capsule(), Color::hex(0x0A6FE8)).frame(60, 22),
                           strokeBorder(Circle(), Color::hex(0x1D1D1F).opacity(0.5), 1.5).frame(30, 30),
                           Symbol("checkmark.circle.fill").font(Font::system(24)).foregroundStyle(Color::hex(0x34C759)),
                       }),
            })
            .frame(100, 120)
            .shadow(Color::black().opacity(0.3), 6, 0, 4)
            .padding(20);
    auto canvas = render(panel, {140, 160}, 2);
    std::filesystem::path reference = std::filesystem::path(__FILE__).parent_path() / "reference_panel.png";
    if (std::getenv("PELLUCOR_WRITE_REFERENCES")) {
        ASSERT_TRUE(canvas->writePng(reference.string()));
    }
    auto difference = differenceFromPng(*canvas, reference.string());
    ASSERT_TRUE(difference) << reference;
    EXPECT_LT(difference->meanDifference, 1.0);
    EXPECT_LT(difference->differingChannels, 200);
}

}  // namespace
}  // namespace pellucor::platform::render

namespace pellucor::platform::render {
namespace {

// A focused field draws its caret at the insertion point and shows the part
// of its text around it: at the end of a text wider than the field, then at
// its start, where the text is drawn as a short one is.
TEST_F(RendererTest, AFocusedFieldDrawsItsCaretWhereItsInsertionPointIs) {
    const std::string wide = "Wide text that runs past the field";
    std::string text = wide;
    ui::Binding<std::string> binding([&] { return text; }, [&](std::string v) { text = std::move(v); });
    ViewHost host(ui::TextField("Name", binding).frame(160, 24), Size{160, 24});
    host.setTextMeasurer(std::make_shared<PangoTextMeasurer>());
    host.update();
    auto dark = [](Pixel p) { return p.a == 255 && p.r < 110 && p.g < 110 && p.b < 110; };
    const double middle = 12;
    EXPECT_FALSE(dark(renderHost(host, 2)->pixelAt({158.5, middle})));  // no caret without focus

    host.focus(host.findLabel("Name").identity());
    EXPECT_TRUE(dark(renderHost(host, 2)->pixelAt({158.5, middle})));  // at the end, in the caret's room

    host.keyDown({ui::Key::leftArrow, "", ui::EventModifiers::command()});
    for (int i = 0; i < 4; ++i)
        host.keyDown({ui::Key::rightArrow, "", {}});
    auto focused = renderHost(host, 2);
    // After "Wide", in the space before "text".
    const FontSpec font = fontSpec(ui::LayoutEngine::textStyle(*host.element(*host.focusedIdentity())->env));
    const double caret = 6 + TextEngine::shared().lineWidth("Wide", font);
    EXPECT_TRUE(dark(focused->pixelAt({caret + 0.5, middle})));

    std::string shortWords = "Wide text";
    ui::Binding<std::string> shortBinding([&] { return shortWords; }, [](std::string) {});
    ViewHost unfocused(ui::TextField("Name", shortBinding).frame(160, 24), Size{160, 24});
    unfocused.setTextMeasurer(std::make_shared<PangoTextMeasurer>());
    auto shortText = renderHost(unfocused, 2);
    EXPECT_FALSE(dark(shortText->pixelAt({caret + 0.5, middle})));
    EXPECT_EQ(focused->pixelKey({0, 0, caret - 0.5, 24}), shortText->pixelKey({0, 0, caret - 0.5, 24}));
}

}  // namespace
}  // namespace pellucor::platform::render
