// A small settings page drawn by the renderer and held against its reference
// with a tolerance. PELLUCOR_WRITE_REFERENCES=1 writes it afresh.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "app/components/mosaq_column_row.h"
#include "app/components/mosaq_pill_style.h"
#include "app/components/mosaq_segmented.h"
#include "app/components/mosaq_setting_row.h"
#include "app/components/mosaq_settings_palette.h"
#include "app/components/setting_module.h"
#include "kit/ui/house_environment.h"
#include "platform/foundation/virtual_main_loop.h"
#include "platform/render/pango_text_measurer.h"
#include "platform/render/picture_difference.h"
#include "platform/render/renderer.h"

namespace pellucor {
namespace {

using namespace platform::ui;
using platform::VirtualMainLoop;
namespace render = platform::render;

// The getter returns its own copy of the value and the setter drops whatever it is given, so a
// switch bound to this stays as drawn.
Binding<bool> constant(bool value) {
    return Binding<bool>([value] { return value; }, [](bool) {});
}

TEST(SettingsReferencePictures, ACardOfRowsAChooserAndPills) {
    // Declared ahead of the views and the host, so it is destroyed after them and still exists
    // while they are torn down.
    VirtualMainLoop loop;
    // The rows differ in their flags and in their second line, which "Snap areas" goes without, so
    // one picture covers several states of a row.
    View rows = MosaqRowModule{
        {MosaqColumnRow{"keyboard", Color::hex(0x0A84FF), "Shortcuts", "Halves, thirds and more", false, true, [] {},
                        EmptyView()},
         MosaqColumnRow{"rectangle.lefthalf", Color::hex(0x34C759), "Snap areas", std::nullopt, true, true, [] {},
                        EmptyView()},
         MosaqColumnRow{"moon", Color::hex(0xAF52DE), "Quiet hours", "Off", false, false, [] {}, EmptyView()}}};
    View repeats = SettingModule{"arrow.triangle.2.circlepath", "Repeated shortcuts",
                                 "Pressing a shortcut again moves on to the next size", std::nullopt,
                                 MosaqSegmented<std::string>{"cycle",
                                                             {{"off", "Off", std::nullopt, std::nullopt},
                                                              {"cycle", "Cycle", std::nullopt, std::nullopt},
                                                              {"grow", "Grow", std::nullopt, "Needs a wider screen"}},
                                                             30,
                                                             false,
                                                             nullptr}};
    // Spacing and ink are set on the stack as a whole so that they reach the rows through the
    // environment. The padding is applied last and goes around the finished stack: of the 420
    // points of width, 380 are left for the content.
    View page =
        VStack(HorizontalAlignment::leading, 10,
               {MosaqModuleLabel{"General", "3 topics", 0}, rows,
                MosaqSwitchRow{"power", "Open at login", "Start with your Mac", constant(true), nullptr}, repeats,
                HStack(VerticalAlignment::center, 8,
                       {Spacer(), Button("Not now", [] {}).buttonStyle(mosaqPillStyle(false)),
                        Button("Open System Settings", [] {}).buttonStyle(mosaqPillStyle(true))}),
                MosaqNote{"Nothing moves by itself: a window goes where you send it."}})
            .environment(moduleStackSpacing, 10.0)
            .foregroundStyle(MosaqSettingsPalette::ink())
            .padding(20);
    // The first child of a ZStack lies at the back, so the page is painted over its background.
    // The size is part of the reference: changing it means writing the picture again.
    ViewHost host(ZStack({ColorView(MosaqSettingsPalette::pageBackground()), page}), Size{420, 520});
    // Text sizes decide how the page is laid out, so the measurer has to be in place before the
    // host is rendered. The font is named because another one would move the text away from the
    // reference.
    host.setTextMeasurer(std::make_shared<render::PangoTextMeasurer>("DejaVu Sans"));
    auto canvas = render::renderHost(host, 2);
    // The picture is looked for beside this source file, at the path the compiler recorded, not in
    // a build folder.
    std::filesystem::path reference =
        std::filesystem::path(__FILE__).parent_path() / "reference_settings_components.png";
    // Only the presence of the variable counts, so setting it to 0 writes the picture too. The
    // test then goes on to the comparison, which reads the new file back.
    if (std::getenv("PELLUCOR_WRITE_REFERENCES")) {
        ASSERT_TRUE(canvas->writePng(reference.string()));
    }
    auto difference = render::differenceFromPng(*canvas, reference.string());
    // Stops here when there is no difference to read, since the lines below dereference it.
    ASSERT_TRUE(difference) << reference;
    EXPECT_LT(difference->meanDifference, 1.0);
    // The cast keeps this from being an integer division, which would turn each share below one
    // into 0. Of 1,000,000 channels at most 1,999 may differ, and the mean above limits how far
    // they stray overall.
    EXPECT_LT(double(difference->differingChannels) / difference->channels, 0.002);
}

}  // namespace
}  // namespace pellucor
