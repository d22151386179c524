/*
 * Builds the panel's small controls out of the shared palette and fonts. Each body is computed
 * from the control's own fields, and clicks go to the action the caller supplied. Hover is the
 * exception: its state belongs to the caller, which passes it in together with the highlight it
 * wants drawn.
 */
#include "app/menubar/mosaq_panel_controls.h"

#include "app/components/setting_module.h"
#include "app/menubar/mosaq_panel_look.h"
#include "platform/ui/localization.h"

namespace pellucor {

using namespace platform::ui;

// The highlight follows lit, not the hover state, so a caller can leave a row dark under the
// pointer, as LayoutPanelRow does while disabled.
View panelHoverRow(const View& label, double cornerRadius, bool lit, std::function<void()> action,
                   const State<bool>& hovering) {
    Shape highlight = RoundedRectangle(cornerRadius);
    // Copied because the handler runs after this call has returned, when the reference parameter
    // may be gone.
    auto hover = hovering;
    return Button(label.background(fill(highlight, lit ? MosaqPanelPalette::accent() : Color::clear()))
                      .contentShape(highlight),
                  std::move(action))
        .buttonStyle(PlainButtonStyle())
        .onHover([hover](bool inside) { hover.set(inside); })
        .animation(PellucorMotion::quick(), lit);
}

View MosaqPanelButton::body() const {
    View label =
        Text(title)
            .font(MosaqPanelFonts::button())
            .lineLimit(1)
            .foregroundStyle(primary ? MosaqPanelPalette::onAccent() : MosaqPanelPalette::ink())
            .padding(Edges::horizontal(), 14)
            .frame(std::nullopt, 32)
            .background(fill(Capsule(), primary ? MosaqPanelPalette::accent() : MosaqPanelPalette::buttonFill()))
            .contentShape(Capsule());
    // The fixed size keeps the capsule as wide as its title plus 14 points on either side,
    // whatever width is offered.
    return Button(label, action).buttonStyle(mosaqPanelPressFade()).fixedSize();
}

View MosaqPanelKeyCaps::body() const {
    Shape cap = RoundedRectangle(6);
    std::vector<View> caps;
    for (const std::string& key : keys) {
        caps.push_back(Text(key)
                           .font(Font::system(11, Font::Weight::semibold))
                           .foregroundStyle(MosaqPanelPalette::glyph())
                           .padding(Edges::horizontal(), 5)
                           .frame(Frame().minWidth(20).minHeight(20))
                           .background(fill(cap, MosaqPanelPalette::keyCapFill()))
                           .overlay(strokeBorder(cap, MosaqPanelPalette::keyCapRim(), 0.5))
                           .shadow(Color::black().opacity(0.08), 0, 0, 1));
    }
    // The caps are hidden from accessibility one by one and spoken as a single combination.
    return HStack(VerticalAlignment::center, 3, std::move(caps))
        .accessibilityElement(AccessibilityChildBehavior::ignore)
        .accessibilityLabel(spokenKeys(keys));
}

std::string MosaqPanelGlyphs::text(const std::optional<KeyShortcut>& shortcut) {
    return shortcut ? shortcut->modifiers.glyphs() + shortcut->key.name() : " ";
}

std::string MosaqPanelGlyphs::spokenText(const std::optional<KeyShortcut>& shortcut) {
    // The visible text is a lone space here, so the absence has to be put into words.
    if (!shortcut) return localized("No shortcut");
    return shortcut->modifiers.names() + " " + shortcut->key.name();
}

View MosaqPanelGlyphs::body() const {
    // A long shortcut shrinks before it is cut off: at size 12 the text may go down to 12 × 0.7 =
    // 8.4 points.
    return Text(text(shortcut))
        .font(Font::system(size, Font::Weight::medium).monospacedDigit())
        .foregroundStyle(onAccent ? MosaqPanelPalette::onAccentSoft() : MosaqPanelPalette::inkSecondary())
        .lineLimit(1)
        .minimumScaleFactor(0.7)
        .accessibilityLabel(spokenText(shortcut));
}

}  // namespace pellucor
