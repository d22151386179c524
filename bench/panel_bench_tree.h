#pragma once

// A panel-sized tree for the renderer's benchmarks, built from the kit's
// pieces: a glass card of 320 × 500 points with a header, a segmented
// control, a 4 × 4 grid of tiles with captions and a few setting rows. Once
// the real panel exists, `panelBenchTree` can return it instead.

#include <memory>
#include <string>
#include <vector>

#include "kit/ui/house.h"
#include "kit/ui/house_glass.h"
#include "kit/ui/house_segmented.h"
#include "kit/ui/setting_row.h"

namespace pellucor::bench {

using namespace platform::ui;

// A square tile: a symbol on a raised module that lights up under the
// pointer, and its caption below.
struct BenchTile {
    std::string caption;
    std::string symbol;
    State<bool> hovering{false};
    View body() const {
        auto hover = hovering;
        View module = Symbol(symbol)
                          .font(Font::system(17, Font::Weight::medium))
                          .foregroundStyle(House::ink())
                          .frame(56, 44)
                          .background(HouseModule{RoundedRectangle(12), *hovering, false, true});
        return Button(
                   VStack(HorizontalAlignment::center, 4,
                          {module,
                           Text(caption).font(Font::system(10)).foregroundStyle(House::inkSecondary()).lineLimit(1)}),
                   [] {})
            .buttonStyle(PlainButtonStyle())
            .onHover([hover](bool inside) { hover.set(inside); })
            .animation(PellucorMotion::quick(), *hovering);
    }
};

inline View panelBenchTree() {
    static const char* symbols[] = {"rectangle.lefthalf.filled",
                                    "rectangle.righthalf.filled",
                                    "square.grid.2x2",
                                    "macwindow",
                                    "sidebar.right",
                                    "keyboard",
                                    "arrow.clockwise",
                                    "arrow.up.left.and.arrow.down.right"};
    static const char* captions[] = {"Left", "Right", "Grid", "Centre", "Sidebar", "Keys", "Restore", "Fill"};
    std::vector<View> rows;
    for (int r = 0; r < 4; ++r) {
        std::vector<View> tiles;
        for (int c = 0; c < 4; ++c) {
            int i = r * 4 + c;
            tiles.push_back(View(BenchTile{std::string(captions[i % 8]) + " " + std::to_string(i), symbols[i % 8]}));
        }
        rows.push_back(HStack(VerticalAlignment::top, 10, tiles));
    }
    auto layout = std::make_shared<int>(1);
    Binding<int> selection([layout] { return *layout; }, [layout](int v) { *layout = v; });
    auto on = std::make_shared<bool>(true);
    Binding<bool> isOn([on] { return *on; }, [on](bool v) { *on = v; });
    std::vector<View> settings;
    for (const char* title : {"Snap while dragging", "Show the strip", "Ignore this application"})
        settings.push_back(View(SwitchRow{std::nullopt, title, std::nullopt, isOn, nullptr}));
    return VStack(HorizontalAlignment::leading, 12,
                  {
                      HStack({Text("Pellucor Mosaq").font(Font::system(15, Font::Weight::semibold)), Spacer(),
                              Symbol("gearshape.fill")}),
                      View(HouseSegmented<int>{selection, {{0, "Left", {}}, {1, "Fill", {}}, {2, "Right", {}}}}),
                      VStack(HorizontalAlignment::center, 10, rows),
                      VStack(HorizontalAlignment::leading, 6, settings),
                      Spacer(),
                  })
        .padding(16)
        .frame(320, 500)
        .background(HouseGlass{RoundedRectangle(22)});
}

}  // namespace pellucor::bench
