/*
 * Builds the parts of a settings page: cards of rows, the labels above them, the notes below, and
 * single rows with a symbol, texts and a control. MosaqSwitchRow is a MosaqSettingRow whose
 * control is a MosaqSwitch, and the row in turn draws its symbol with MosaqRowSymbol. Labels and
 * notes read the stack spacing from the environment, and symbols read their tint there, so the
 * surrounding page sets both.
 */
#include "app/components/mosaq_setting_row.h"

#include <algorithm>

#include "app/components/mosaq_pill_style.h"
#include "app/components/mosaq_settings_palette.h"
#include "kit/ui/house_environment.h"
#include "platform/desktop/operating_system.h"

namespace pellucor {

using namespace platform::ui;

namespace {
// Where a column row's text starts: the hairlines start under it.
constexpr double dividerIndent = 48;
}  // namespace

View MosaqRowModule::body() const {
    std::vector<View> rows;
    // Systems before 15 cannot take the content apart into its rows.
    bool divided = platform::OperatingSystem::isAtLeast({15, 0, 0});
    for (std::size_t i = 0; i < content.size(); ++i) {
        // A hairline goes before each row but the first, so three rows get two. The indent of 48
        // is the sum of MosaqColumnRow's 10 points of padding, its 26 point square and the gap of
        // 12, and must follow them.
        if (divided && i > 0) rows.push_back(View(MosaqDivider{}).padding(EdgeInsets{.leading = dividerIndent}));
        rows.push_back(content[i]);
    }
    // The rows touch, with no spacing of their own; the side padding of 4 keeps their hover fills
    // off the card's edge.
    return mosaqCard(VStack(HorizontalAlignment::center, 0, std::move(rows)).padding(Edges::horizontal(), 4), 12);
}

EdgeInsets MosaqModuleLabel::padding(double top, double stackSpacing) {
    // The stack's own spacing is taken off, so the visible gap stays the same whatever the spacing
    // is, until a floor is reached. With top 16, a spacing of 0 gives 20 above and 7 below; a
    // spacing of 8 gives 12 and 0.
    return {.top = std::max(top + 4 - stackSpacing, 4.0),
            .leading = 4,
            .bottom = std::max(7 - stackSpacing, 0.0),
            .trailing = 4};
}

View MosaqModuleLabel::body() const {
    return HStack(VerticalAlignment::firstTextBaseline, std::nullopt,
                  {Text(title).font(Font::system(13, Font::Weight::semibold)).lineLimit(1), Spacer(10),
                   note ? Text(*note)
                              .font(Font::system(12))
                              .foregroundStyle(MosaqSettingsPalette::inkSecondary())
                              .lineLimit(1)
                        : EmptyView()})
        .padding(padding(top, environment().get(moduleStackSpacing)));
}

EdgeInsets MosaqNote::padding(double stackSpacing) {
    // Works like the label's bottom edge: a spacing of 3 leaves 4 to add, and from 7 upwards
    // nothing is added.
    return {.top = std::max(7 - stackSpacing, 0.0), .leading = 4, .trailing = 4};
}

View MosaqNote::body() const {
    // Fixed only vertically, the text wraps to the width offered and grows downwards instead of
    // being cut.
    return Text(text)
        .font(Font::system(11.5))
        .foregroundStyle(MosaqSettingsPalette::inkSecondary())
        .lineSpacing(2)
        .fixedSize(false, true)
        .padding(padding(environment().get(moduleStackSpacing)))
        .frame(Frame().maxWidth(infinity).alignment(Alignment::leading()));
}

View MosaqRowSymbol::body() const {
    std::optional<Color> tint = environment().get(settingTint);
    // The environment's tint replaces the accent only while the symbol is on; an off symbol
    // ignores it.
    Color square = on ? (tint ? *tint : MosaqSettingsPalette::accent()) : MosaqSettingsPalette::symbolTile();
    return Symbol(symbol)
        .font(Font::system(12.5, Font::Weight::semibold))
        .foregroundStyle(on ? Color::white() : MosaqSettingsPalette::glyph())
        .contentTransition(ContentTransition::symbolReplace())
        .frame(28, 28)
        .background(fill(RoundedRectangle(7), square));
}

View MosaqSettingRow::body() const {
    // Title and subtitle differ on purpose in wrapping: the title keeps to one line, while the
    // subtitle may run over several and make the row taller.
    View texts = VStack(HorizontalAlignment::leading, 2,
                        {Text(title).font(Font::system(13)).lineLimit(1),
                         subtitle ? Text(*subtitle)
                                        .font(Font::system(11.5))
                                        .foregroundStyle(MosaqSettingsPalette::inkSecondary())
                                        .lineSpacing(1.5)
                                        .fixedSize(false, true)
                                        .contentTransition(ContentTransition::opacity())
                                  : EmptyView()})
                     .frame(Frame().maxWidth(infinity).alignment(Alignment::leading()));
    // The minimum height includes the padding: a 28 point symbol with 8 above and below makes
    // exactly 44, so a row with just a title is as tall without a symbol as with one.
    View row = HStack(VerticalAlignment::center, 12,
                      {symbol ? View(MosaqRowSymbol{.symbol = *symbol, .on = symbolOn}) : EmptyView(), texts, control})
                   .padding(EdgeInsets{.top = 8, .leading = 14, .bottom = 8, .trailing = 14})
                   .frame(Frame().minHeight(44).alignment(Alignment::center()));
    View card = mosaqCard(row, 12);
    // The callback is copied out of the row, so the hover handler does not depend on the row's
    // lifetime. Without a callback the card gets no hover handling at all.
    if (auto report = onHoverChange)
        card = card.contentShape(RoundedRectangle(12)).onHover([report](bool inside) { report(inside); });
    // Only a change of symbolOn is animated by this, not a change of the texts alone.
    return card.animation(PellucorMotion::quick(), symbolOn);
}

// The label is hidden because MosaqSwitchRow already shows the same title in its texts.
View MosaqSwitch::body() const { return Toggle(title, isOn).labelsHidden(); }

View MosaqSwitchRow::body() const {
    // The symbol gets the value as it is now, while the switch gets the binding itself so that it
    // can write back.
    return MosaqSettingRow{.symbol = symbol,
                           .symbolOn = isOn.get(),
                           .title = title,
                           .subtitle = subtitle,
                           .onHoverChange = onHoverChange,
                           .control = MosaqSwitch{.title = title, .isOn = isOn}};
}

}  // namespace pellucor
