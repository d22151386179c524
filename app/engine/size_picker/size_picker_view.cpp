/*
 * Lays out the size picker's card as a header, the grid and a footer, stacked over a glass
 * surface. The body observes the grid size and the appeared flag, and the header observes the
 * names and the title for itself. Width is settled between the rows: each asks for at least the
 * grid's width, a longer one widens the card, and the others stretch to match. Pointer input is
 * left to SizePickerGrid; the header and footer only show information.
 */
#include "app/engine/size_picker/size_picker_view.h"

#include <string>
#include <vector>

#include "app/components/mosaq_app_icon.h"
#include "app/components/setting_module.h"
#include "app/engine/size_picker/size_picker_grid.h"
#include "kit/ui/colour_tile.h"
#include "kit/ui/house.h"
#include "kit/ui/house_glass.h"
#include "kit/ui/system_glass.h"
#include "platform/ui/environment.h"

namespace pellucor {

using namespace platform::ui;

namespace {

constexpr double iconSize = 28;

// The target application's icon; the accent tile when it has no bundle identifier.
View headerIcon(const std::optional<std::string>& bundleID) {
    // The identifier is dereferenced below, so the missing case has to return first.
    if (!bundleID) return View(ColourTile{"square.grid.3x2.fill", House::accent(), iconSize, true});
    return View(MosaqAppIcon{*bundleID, iconSize});
}

struct SizePickerHeader {
    std::shared_ptr<SizePickerModel> model;

    View body() const {
        const std::string& appName = observe(model->appName);
        const std::optional<std::string>& windowTitle = observe(model->windowTitle);
        const std::optional<std::string>& bundleID = observe(model->bundleID);
        const std::string& title = observe(model->title);
        const bool isAction = observe(model->isAction);

        // The texts take all the spare width, which pushes the pill to the trailing end. Each line
        // stays on one row at its full width, so a long window title widens the card instead of
        // being cut short.
        View texts =
            VStack(HorizontalAlignment::leading, 1,
                   {Text(appName).font(Font::system(13, Font::Weight::semibold)).lineLimit(1).fixedSize(true, false),
                    Text(windowTitle.value_or(SizePickerView::untitledLine))
                        .font(Font::system(11.5))
                        .foregroundStyle(House::inkSecondary())
                        .lineLimit(1)
                        .fixedSize(true, false)})
                .frame(Frame().maxWidth(infinity).alignment(Alignment::leading()));
        Shape capsule = Capsule();
        // The pill keeps its ideal size while the texts stretch. Its height is 30 and the glass
        // radius 15, half of that, so the glass follows the capsule's round ends. For
        // accessibility its contents are replaced by a single label, such as "Picked: 3 × 2".
        View pill = systemGlass(Text(title)
                                    .font(Font::system(13, Font::Weight::semibold))
                                    .monospacedDigit()
                                    .foregroundStyle(isAction ? House::accent() : House::ink())
                                    .lineLimit(1)
                                    .contentTransition(ContentTransition::opacity())
                                    .padding(Edges::horizontal(), 13)
                                    .frame(std::nullopt, 30)
                                    .background(fill(capsule, House::moduleFill())),
                                15)
                        .overlay(strokeBorder(capsule, House::moduleRim(), 0.5))
                        .fixedSize()
                        .accessibilityElement(AccessibilityChildBehavior::ignore)
                        .accessibilityLabel("Picked: " + title);
        return HStack(VerticalAlignment::center, 10, {headerIcon(bundleID), texts, pill});
    }
};

View keyHint(const std::string& key, const std::optional<std::string>& word) {
    std::vector<View> parts{View(KeyCaps{.keys = {key}, .size = 9.5})};
    // A key without a word, such as esc, is drawn as the cap alone, with no trailing padding.
    if (word)
        parts.push_back(
            Text(*word).foregroundStyle(House::inkSecondary()).fixedSize(true, false).padding(Edges::trailing(), 4));
    return HStack(VerticalAlignment::center, 6, std::move(parts));
}

// A row of the card: at least as wide as the grid, at its own width when that is
// wider, and across the whole card once the widest row has set its width.
View cardRow(View row, double gridWidth) {
    // The minimum width comes from the grid and the infinite maximum lets the row grow. The 2
    // points of padding on either side go outside that frame, which is why the caller passes a
    // width 4 points less than the grid's.
    return std::move(row)
        .frame(Frame().minWidth(gridWidth).maxWidth(infinity).alignment(Alignment::leading()))
        .padding(Edges::horizontal(), 2);
}

View footer(double gridWidth) {
    // Font and line limit are set on the whole row, so they reach the words inside the key hints;
    // the key caps are given their own size. The spacer keeps the instruction and the hints at
    // least 10 points apart.
    return cardRow(HStack(VerticalAlignment::center, 6,
                          {Text("Drag across, or use the arrows")
                               .foregroundStyle(House::inkSecondary())
                               .fixedSize(true, false),
                           Spacer(10), keyHint("⇧", "resize"), keyHint("↩", "place"), keyHint("esc", std::nullopt)})
                       .font(Font::system(11.5))
                       .lineLimit(1),
                   gridWidth)
        .accessibilityElement(AccessibilityChildBehavior::combine);
}

View cardSurface(ColorScheme scheme) {
    // Glass, highlight and both strokes share this one shape, so their corners line up.
    Shape card = RoundedRectangle(SizePickerView::cornerRadius);
    // The layers go from the glass up to the edges. The last stroke has a padding of -0.5, which
    // makes it half a point larger on every side, so it runs just outside the rim.
    return ZStack(Alignment::center(),
                  {systemGlass(fill(card, House::glassFill()), SizePickerView::cornerRadius),
                   View(TopEdgeHighlight{card, House::highlight()}), strokeBorder(card, House::glassRim(), 0.5),
                   stroke(card, House::glassEdge(), 0.5).padding(-0.5)})
        .shadow(House::glassShadow().opacity(SizePickerView::shadowStrength(scheme)), 28, 0, 18);
}

}  // namespace

// The dark scheme gets the stronger shadow.
double SizePickerView::shadowStrength(ColorScheme scheme) { return scheme == ColorScheme::dark ? 0.7 : 0.55; }

View SizePickerView::body() const {
    // Observed here as well as in the grid, because the row widths and the grid's frame depend on
    // it.
    const Size size = observe(model->gridSize);
    const bool appeared = observe(model->appeared);
    const ColorScheme scheme = environment().colorScheme();
    // Header and footer reach across the grid (less their own padding); the
    // card is as wide as the widest of the three, the grid centred in it.
    const double rowWidth = size.width - 4;
    // With the model's initial 420 point grid the rows ask for 416 and their padding brings them
    // back to 420; the card's own padding of 14 makes it at least 448 wide, before the margin. The
    // scale sits outside the background and inside the margin, so the contents and the surface
    // shrink together while the card is hidden.
    return VStack(HorizontalAlignment::leading, 12,
                  {cardRow(View(SizePickerHeader{model}), rowWidth),
                   View(SizePickerGrid{model}).frame(size.width, size.height).frame(Frame().maxWidth(infinity)),
                   footer(rowWidth)})
        .padding(14)
        .foregroundStyle(House::ink())
        .background(cardSurface(scheme))
        .scaleEffect(appeared ? 1 : hiddenScale)
        .padding(margin)
        // The ideal size is the card's: the window takes it and proposes it back,
        // which lets the narrower rows span the width the widest one sets.
        .fixedSize(false, true)
        .accessibilityElement(AccessibilityChildBehavior::contain)
        .accessibilityLabel("Size picker");
}

}  // namespace pellucor
