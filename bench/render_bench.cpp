// Laying out and drawing a panel-sized view tree (400 × 600 points at 2x):
// a frosted card with a header and rows of symbols, two lines of text, a
// switch and a module background each, a few hundred elements in all; and
// one long unbroken word wrapped and cut.

#include <benchmark/benchmark.h>

#include <string>

#include "platform/render/pango_text_measurer.h"
#include "platform/render/renderer.h"
#include "platform/render/text_engine.h"
#include "platform/ui/view_host.h"
#include "platform/ui/visual_effect.h"

using namespace pellucor::platform;
using namespace pellucor::platform::ui;

namespace {

// Rows pick a name by their index modulo 8, so the array must keep eight entries or the modulus in
// row() must change with it. Rows 8 to 10 use the first three again.
const char* symbols[] = {"rectangle.lefthalf.filled",
                         "rectangle.righthalf.filled",
                         "arrow.up.left.and.arrow.down.right",
                         "square.grid.2x2",
                         "keyboard",
                         "macwindow",
                         "sidebar.right",
                         "arrow.clockwise"};

View row(int i) {
    // Of the eleven rows, 0, 3, 6 and 9 are on. The flag picks both the capsule's colour and the
    // side its knob sits on.
    bool on = i % 3 == 0;
    return HStack(VerticalAlignment::center, 10,
                  {
                      Symbol(symbols[i % 8]).font(Font::system(15)).foregroundStyle(Color::hex(0x0A6FE8)),
                      VStack(HorizontalAlignment::leading, 2,
                             {
                                 Text("Action " + std::to_string(i)).font(Font::system(13, Font::Weight::semibold)),
                                 Text("⌃⌥ " + std::to_string(i) + " · moves the front window")
                                     .font(Font::system(11))
                                     .foregroundStyle(Color::hex(0x45454C))
                                     .lineLimit(1),
                             }),
                      Spacer(),
                      fill(Capsule(), on ? Color::hex(0x0A6FE8) : Color::black().opacity(0.12))
                          .frame(38, 22)
                          .overlay(
                              fill(Circle(), Color::white()).shadow(Color::black().opacity(0.3), 1.5, 0, 1).padding(2),
                              on ? Alignment::trailing() : Alignment::leading()),
                  })
        .padding(EdgeInsets{8, 12, 8, 12})
        .background(ZStack({
            fill(RoundedRectangle(10), Color::white().opacity(0.72)).shadow(Color::clear(), 8, 0, 6),
            strokeBorder(RoundedRectangle(10),
                         LinearGradient::evenly({Color::white().opacity(0.95), Color::white().opacity(0)},
                                                UnitPoint::top(), UnitPoint{0.5, 0.22}),
                         1),
            strokeBorder(RoundedRectangle(10), Color::white().opacity(0.95), 0.5),
        }));
}

// Builds the same tree on every call, so passes can be compared with each other and an element
// count taken once holds for all of them.
View panel() {
    std::vector<View> rows;
    for (int i = 0; i < 11; ++i)
        rows.push_back(row(i));
    // The layers go from back to front: a blurred dark shape moved down as the shadow, the visual
    // effect clipped to the card, a translucent tint, a thin rim, then the content.
    return ZStack({
                      fill(RoundedRectangle(18), Color::hex(0x081848).opacity(0.34))
                          .blur(35)
                          .offset(0, 30)
                          .padding(Edges::horizontal(), 8),
                      View(VisualEffect{}).clipShape(RoundedRectangle(18)),
                      fill(RoundedRectangle(18), Color::hex(0xF6F7FB).opacity(0.7)),
                      strokeBorder(RoundedRectangle(18), Color::white().opacity(0.92), 0.5),
                      VStack(HorizontalAlignment::leading, 8,
                             {
                                 HStack({Text("Pellucor Mosaq").font(Font::system(15, Font::Weight::semibold)),
                                         Spacer(), Symbol("gearshape.fill")}),
                                 Divider(),
                                 VStack(HorizontalAlignment::leading, 6, rows),
                                 Spacer(),
                             })
                          .padding(16),
                  })
        .frame(400, 600);
}

// Times building the view tree as well as laying it out, since panel() is called inside the loop.
void BM_LayOutPanel(benchmark::State& state) {
    ViewHost host(panel(), Size{400, 600});
    // Set before the first update, so that even the untimed layout measures its text with Pango.
    host.setTextMeasurer(std::make_shared<pellucor::platform::render::PangoTextMeasurer>());
    std::size_t elements = 0;
    host.update();
    // Used only to count: the lambda adds one for each element it is shown and returns false, so
    // nothing is collected. It has to follow update(), which produces the elements.
    host.findAll([&](const Element&) { return ++elements, false; });
    for (auto _ : state) {
        host.setRoot(panel());
        host.update();
    }
    state.counters["elements"] = double(elements);
}
BENCHMARK(BM_LayOutPanel)->Unit(benchmark::kMillisecond);
// The same tree with the view layer's fixed-advance measurer: layout alone.
void BM_LayOutPanelFixed(benchmark::State& state) {
    // No text measurer is set here. The gap between this time and that of BM_LayOutPanel is
    // roughly what measuring text with Pango costs.
    ViewHost host(panel(), Size{400, 600});
    for (auto _ : state) {
        host.setRoot(panel());
        host.update();
    }
}
BENCHMARK(BM_LayOutPanelFixed)->Unit(benchmark::kMillisecond);

// The tree is laid out once, before the loop, so only clearing the canvas and drawing are timed.
void BM_DrawPanelAt2x(benchmark::State& state) {
    ViewHost host(panel(), Size{400, 600});
    host.setTextMeasurer(std::make_shared<pellucor::platform::render::PangoTextMeasurer>());
    // Must come before the loop: drawing dereferences host.root(), and nothing later in this
    // function lays the tree out.
    host.update();
    // At scale 2 the 400 × 600 points become 800 × 1200 pixels, and the one canvas is used for
    // every pass.
    pellucor::platform::render::Canvas canvas({400, 600}, 2);
    for (auto _ : state) {
        // The panel is full of translucent layers. Without the clear each pass would blend over
        // the last picture, and the frames would no longer be alike.
        canvas.clear({0, 0, 0, 0});
        pellucor::platform::render::Renderer(canvas).draw(*host.root());
    }
}
BENCHMARK(BM_DrawPanelAt2x)->Unit(benchmark::kMillisecond);

// A whole frame from nothing: the tree built, laid out and drawn in every pass. No update() runs
// beforehand, so the first pass also pays for the host's first layout.
void BM_LayOutAndDrawPanelAt2x(benchmark::State& state) {
    ViewHost host(panel(), Size{400, 600});
    host.setTextMeasurer(std::make_shared<pellucor::platform::render::PangoTextMeasurer>());
    pellucor::platform::render::Canvas canvas({400, 600}, 2);
    for (auto _ : state) {
        host.setRoot(panel());
        // Has to stand between setRoot() and the drawing, so that what is drawn is the tree just
        // set.
        host.update();
        canvas.clear({0, 0, 0, 0});
        pellucor::platform::render::Renderer(canvas).draw(*host.root());
    }
}
BENCHMARK(BM_LayOutAndDrawPanelAt2x)->Unit(benchmark::kMillisecond);

// One unbroken word wrapped at 400 points, as a long name is on a settings
// page: linear in its length, whether of letters or of marks on one letter
// (marks 1).
void BM_WrapLongWord(benchmark::State& state) {
    // The first argument counts letters when marks is 0, and combining marks when it is 1.
    const auto length = std::size_t(state.range(0));
    std::string word;
    if (state.range(1) == 0) {
        word.assign(length, 'a');
    } else {
        // One letter followed by that many combining acute accents. Each accent takes two bytes in
        // UTF-8, so a length of 2560 gives 5121 bytes here against 2560 for plain letters, yet a
        // reader sees a single character.
        word = "a";
        for (std::size_t i = 0; i < length; ++i)
            word += "\u0301";
    }
    // Only the width is set, with no line limit, so the word is wrapped rather than cut.
    pellucor::platform::render::TextOptions options;
    options.maxWidth = 400;
    for (auto _ : state)
        benchmark::DoNotOptimize(pellucor::platform::render::TextEngine::shared().measure(word, {}, options));
}
// Three lengths by two kinds make six runs. The longest is eight times the shortest, so linear
// work should take about eight times as long, while quadratic work would take about 64 times.
BENCHMARK(BM_WrapLongWord)
    ->ArgNames({"length", "marks"})
    ->ArgsProduct({{2560, 10240, 20480}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
// The same word on one line cut with an ellipsis.
void BM_CutLongWord(benchmark::State& state) {
    // The parentheses matter: they ask for that many copies of the letter, where braces would make
    // a string of two characters or fail to compile.
    const std::string word(std::size_t(state.range(0)), 'a');
    pellucor::platform::render::TextOptions options;
    options.maxWidth = 400;
    // This limit is what sets the case apart from BM_WrapLongWord: at the same width of 400, the
    // text may no longer go on to a second line.
    options.lineLimit = 1;
    for (auto _ : state)
        benchmark::DoNotOptimize(pellucor::platform::render::TextEngine::shared().measure(word, {}, options));
}
// The shortest and longest lengths of the wrapping benchmark, so cutting and wrapping can be
// compared at both ends.
BENCHMARK(BM_CutLongWord)->Arg(2560)->Arg(20480)->Unit(benchmark::kMillisecond);

}  // namespace
