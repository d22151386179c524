#pragma once

// Holds a view's picture, drawn at 2x with Pango pinned to DejaVu Sans,
// against a reference PNG in `folder` with a tolerance;
// PELLUCOR_WRITE_REFERENCES=1 writes the reference afresh. `dusk` is the
// gradient the pictures stand on.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/foundation/virtual_main_loop.h"
#include "platform/render/pango_text_measurer.h"
#include "platform/render/picture_difference.h"
#include "platform/render/renderer.h"

namespace pellucor::testing {

inline platform::ui::View dusk() {
    using namespace platform::ui;
    return GradientView(LinearGradient::evenly({Color::hex(0x2A3A8C), Color::hex(0x8468B0), Color::hex(0xE595A6)},
                                               UnitPoint::topLeading(), UnitPoint::bottomTrailing()));
}

inline void expectMatchesReference(const std::filesystem::path& folder, const platform::ui::View& view, Size size,
                                   const std::string& name) {
    namespace render = platform::render;
    platform::VirtualMainLoop loop;
    platform::ui::ViewHost host(view, size);
    host.setTextMeasurer(std::make_shared<render::PangoTextMeasurer>("DejaVu Sans"));
    auto canvas = render::renderHost(host, 2);
    std::filesystem::path reference = folder / ("reference_" + name + ".png");
    EXPECT_EQ(render::mismatchWithReference(*canvas, reference.string()), "") << name;
}

}  // namespace pellucor::testing
