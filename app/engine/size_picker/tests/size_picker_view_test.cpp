/*
 * Puts the picker view in a view host and checks the tree it lays out: texts, labels, frames,
 * colours, images and the presented scale. The tests that build a card change its shared model,
 * update the host and only then look. Expected widths come from the grid plus fixed insets or from
 * real font measurements, animations run on a virtual clock, and the last test compares whole
 * rendered pictures with stored references.
 */
#include "app/engine/size_picker/size_picker_view.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "kit/ui/house.h"
#include "platform/foundation/virtual_main_loop.h"
#include "platform/render/pango_text_measurer.h"
#include "platform/render/picture_difference.h"
#include "platform/render/renderer.h"
#include "platform/ui/view_host.h"

namespace pellucor {
namespace {

using namespace platform::ui;
namespace render = platform::render;
using platform::VirtualMainLoop;

// Members are built in this order and destroyed in reverse: the clock is there before the host and
// outlives it, and the model has to exist before the host's initialiser hands it to the view.
struct CardHost {
    VirtualMainLoop loop;
    std::shared_ptr<SizePickerModel> model = std::make_shared<SizePickerModel>();
    ViewHost host{View(SizePickerView{model})};

    // The label is made from the title as it stands at the call, so after a title change the host
    // has to be updated before the pill is looked up.
    NodeRef pill() { return host.findLabel("Picked: " + *model->title); }
};

TEST(SizePickerView, HeaderNamesTheWindowOrInvitesAPick) {
    CardHost card;
    card.model->appName.set("Mail");
    card.host.update();
    EXPECT_TRUE(card.host.findText("Mail"));
    EXPECT_TRUE(card.host.findText("Pick a size and place"));
    card.model->windowTitle.set("Inbox");
    card.host.update();
    EXPECT_TRUE(card.host.findText("Inbox"));
    EXPECT_FALSE(card.host.findText("Pick a size and place"));
}

TEST(SizePickerView, TheCardIsAsWideAsTheGridUnlessATitleNeedsMore) {
    CardHost card;
    card.model->appName.set("Mail");
    card.model->title.set("2 × 1");
    card.host.update();
    // The fitting size includes the margins around the card, so they are added to each expected
    // width.
    const Size margins{SizePickerView::margin.leading + SizePickerView::margin.trailing,
                       SizePickerView::margin.top + SizePickerView::margin.bottom};
    const double gridWidth = card.model->gridSize->width;
    EXPECT_EQ(card.host.fittingSize().width, gridWidth + 28 + margins.width);
    // The pill sits at the trailing edge that the grid sets.
    NodeRef grid = card.host.findLabel("Grid of 6 columns and 4 rows");
    // The card is 28 points wider than the grid, 14 on each side when centred, while the pill ends
    // 16 points inside the card; that leaves it 2 points short of the grid's edge.
    EXPECT_NEAR(card.pill().frame().maxX(), grid.frame().maxX() - 2, 0.5);

    card.model->windowTitle.set(std::string(120, 'w'));
    card.host.update();
    // The extra 100 points make sure the title really widened the card, beyond what rounding could
    // explain.
    EXPECT_GT(card.host.fittingSize().width, gridWidth + 28 + margins.width + 100);
    EXPECT_EQ(card.host.findText(std::string(120, 'w')).text(), std::string(120, 'w'));
}

TEST(SizePickerView, TheWidestRowSetsTheCardWithTheGridCentredAndEscWhole) {
    // The grid a 1024 × 640 screen gets, one narrower than the footer, and the standard one.
    struct Case {
        Size grid;
        std::string appName;
    };
    // Two grid widths are crossed with a short and a long application name, so the width is not
    // set by the same row throughout.
    const Case cases[] = {{{360, 225}, "Mail"},
                          {{420, 263}, "Mail"},
                          {{360, 225}, "Mailbox Organiser Professional Edition for Teams"},
                          {{420, 263}, "Mailbox Organiser Professional Edition for Teams"}};
    const auto measurer = std::make_shared<render::PangoTextMeasurer>("DejaVu Sans");
    // With a grid 900 points wide no row is short of room, so this card gives the full width of
    // the "esc" text to compare the others with. It uses the same measurer, as widths from
    // different fonts would not be comparable.
    CardHost roomy;
    roomy.host.setTextMeasurer(measurer);
    roomy.model->gridSize.set(Size{900, 500});
    roomy.host.update();
    const double escWidth = roomy.host.findText("esc").frame().width();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.appName + " on a grid " + std::to_string(int(c.grid.width)) + " wide");
        CardHost card;
        card.host.setTextMeasurer(measurer);
        card.model->gridSize.set(c.grid);
        card.model->appName.set(c.appName);
        card.model->title.set("2 × 1");
        card.host.update();
        // Frames are read only after the host has taken its own fitting size and been laid out
        // again, so they belong to the card at its natural width.
        card.host.setSize(card.host.fittingSize());
        card.host.update();
        const Rect esc = card.host.findText("esc").frame();
        EXPECT_DOUBLE_EQ(esc.width(), escWidth);
        const Rect grid = card.host.findLabel("Grid of 6 columns and 4 rows").frame();
        // Half the fitting size would be off centre if the margins differ, so the middle is the
        // leading margin plus half of what lies between the margins. A card 448 points wide has it
        // 224 points past the leading margin.
        const double cardMidX =
            SizePickerView::margin.leading +
            (card.host.fittingSize().width - SizePickerView::margin.leading - SizePickerView::margin.trailing) / 2;
        EXPECT_NEAR(grid.midX(), cardMidX, 0.5);
        // The pill and the last key cap end at the card's inner edge, 16 pt in.
        const double innerEdge = card.host.fittingSize().width - SizePickerView::margin.trailing - 16;
        EXPECT_NEAR(card.pill().frame().maxX(), innerEdge, 0.5);
        EXPECT_LE(esc.maxX(), innerEdge + 0.5);
    }
}

TEST(SizePickerView, ThePillTakesTheAccentOnlyForAnAction) {
    CardHost card;
    card.model->title.set("Left Half");
    card.model->isAction.set(true);
    card.host.update();
    const Appearance light = Appearance::aqua();
    // House colours are resolved for the light appearance, the one this test expects the host to
    // draw in.
    EXPECT_EQ(card.host.findText("Left Half").foreground(), House::accent().resolve(light));
    card.model->title.set("2 × 1");
    card.model->isAction.set(false);
    card.host.update();
    EXPECT_EQ(card.host.findText("2 × 1").foreground(), House::ink().resolve(light));
    EXPECT_TRUE(card.pill());
    EXPECT_TRUE(card.host.findLabel("Size picker"));
}

TEST(SizePickerView, TheAccentTileStandsInWithoutABundleAndTheCardGrowsInAsItAppears) {
    CardHost card;
    // Gathers the name of every image in the tree. Comparing the whole list also shows that there
    // is exactly one image, not merely that the expected one is among them.
    auto symbols = [&] {
        std::vector<std::string> names;
        for (const NodeRef& image :
             card.host.findAll([](const Element& e) { return e.data<detail::ImageData>() != nullptr; }))
            names.push_back(image.element().data<detail::ImageData>()->image.name);
        return names;
    };
    card.host.update();
    EXPECT_EQ(symbols(), std::vector<std::string>{"square.grid.3x2.fill"});
    card.model->bundleID.set("com.example.mail");
    card.host.update();
    // No such bundle here: the application's icon is the generic one.
    EXPECT_EQ(symbols(), std::vector<std::string>{"GenericApplicationIcon"});

    // Reads the scale as presented at this moment, not the value an animation is heading for. With
    // no scaled element it gives 0, so a missing effect cannot pass for the final 1.0.
    auto scale = [&] {
        const auto scaled =
            card.host.findAll([](const Element& e) { return e.effectAs<detail::ScaleEffect>() != nullptr; });
        return scaled.empty() ? 0.0 : scaled.front().element().presented.scaleX;
    };
    EXPECT_DOUBLE_EQ(scale(), SizePickerView::hiddenScale);
    // The change has to be made inside withAnimation, and the update after it takes it up. One
    // second on the virtual clock then has to cover the whole motion before the second update
    // shows the end value.
    withAnimation(PellucorMotion::standard(), [&] { card.model->appeared.set(true); });
    card.host.update();
    card.loop.advance(1);
    card.host.update();
    EXPECT_DOUBLE_EQ(scale(), 1.0);
}

TEST(SizePickerView, ShadowIsStrongerInTheDark) {
    EXPECT_EQ(SizePickerView::shadowStrength(ColorScheme::dark), 0.7);
    EXPECT_EQ(SizePickerView::shadowStrength(ColorScheme::light), 0.55);
}

TEST(SizePickerView, ReferencePicturesOfTheOpenPicker) {
    // The standard grid, and the one a 1024 × 640 screen gets, narrower than the footer.
    const std::pair<Size, const char*> cases[] = {{{420, 263}, "reference_size_picker.png"},
                                                  {{360, 225}, "reference_size_picker_small_screen.png"}};
    for (const auto& [gridSize, file] : cases) {
        SCOPED_TRACE(file);
        CardHost card;
        SizePickerModel& model = *card.model;
        model.gridSize.set(gridSize);
        model.appName.set("Mail");
        model.windowTitle.set("Inbox");
        model.bundleID.set(std::nullopt);
        model.window.set(Rect{0.05, 0.2, 0.45, 0.6});
        // Columns 0 to 2 of 6 over rows 0 to 3 of 4 make the left half, in keeping with the title
        // below.
        model.selection.set(GridSelection({0, 0}, {2, 3}));
        model.title.set("Left Half");
        model.isAction.set(true);
        // Column 4 lies outside the selected columns 0 to 2, so the picture shows the hovered cell
        // apart from the selection.
        model.hovered.set(GridCell{4, 1});
        model.appeared.set(true);
        card.host.setTextMeasurer(std::make_shared<render::PangoTextMeasurer>("DejaVu Sans"));
        // Measured while the picker alone is the root, so the backdrop has no say in the picture's
        // size.
        const Size size = card.host.fittingSize();
        View backdrop =
            GradientView(LinearGradient::evenly({Color::hex(0x2A3A8C), Color::hex(0x8468B0), Color::hex(0xE595A6)},
                                                UnitPoint::topLeading(), UnitPoint::bottomTrailing()));
        card.host.setRoot(ZStack({backdrop, View(SizePickerView{card.model})}));
        card.host.setSize(size);
        card.host.update();
        // Lets anything set moving by the new root come to rest, so the picture does not depend on
        // timing.
        card.loop.advance(1);
        card.host.update();

        auto canvas = render::renderHost(card.host, 2);
        // The references lie beside this source file, so the source tree has to be in place when
        // the test runs.
        const auto reference = std::filesystem::path(__FILE__).parent_path() / file;
        EXPECT_EQ(render::mismatchWithReference(*canvas, reference.string()), "");
    }
}

}  // namespace
}  // namespace pellucor
