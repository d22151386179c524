/*
 * Supplies the panel's colours and fonts and assembles its glass. The tokens are function-local
 * statics, so the references handed out stay valid while the program runs and no token depends on
 * the initialisation order of another file. The glass is layered around the content: a tinted fill
 * behind it, then the highlight, rim and outline above, then a clip, and last the shadow behind
 * everything. Those decorations refuse hit testing, so clicks reach the content beneath them.
 */
#include "app/menubar/mosaq_panel_look.h"

#include <algorithm>

#include "kit/ui/system_glass.h"

namespace pellucor {

using namespace platform::ui;

namespace {

// Takes the light appearance first and the dark one second; both are plain colours, so swapped
// arguments would still compile.
Color pair(Color light, Color dark) { return House::dynamic(std::move(light), std::move(dark)); }
Color white(double opacity) { return Color::white().opacity(opacity); }
Color black(double opacity) { return Color::black().opacity(opacity); }

}  // namespace

// clang-format off
const Color& MosaqPanelPalette::ink() { static const Color c = pair(Color::hex(0x1D1D1F), Color::hex(0xF5F5F7)); return c; }
const Color& MosaqPanelPalette::glyph() { static const Color c = pair(Color::hex(0x48484D), Color::hex(0xD1D1D6)); return c; }
const Color& MosaqPanelPalette::inkSecondary() { static const Color c = pair(Color::hex(0x636368), Color::hex(0xA1A1A6)); return c; }
const Color& MosaqPanelPalette::accent() { static const Color c = pair(Color::hex(0x0A6CF0), Color::hex(0x0A62D8)); return c; }
const Color& MosaqPanelPalette::accentInk() { static const Color c = pair(Color::hex(0x0A5FD0), Color::hex(0x6CB2FF)); return c; }
// Translucent in both appearances, so whatever it is laid over shows through.
const Color& MosaqPanelPalette::accentWash() { static const Color c = pair(Color::hex(0x0A6CF0, 0.12), Color::hex(0x409CFF, 0.20)); return c; }
const Color& MosaqPanelPalette::glassFill() { static const Color c = pair(Color::hex(0xF6F7FB, 0.62), Color::hex(0x24252C, 0.58)); return c; }
const Color& MosaqPanelPalette::glassHighlight() { static const Color c = pair(white(0.80), white(0.14)); return c; }
const Color& MosaqPanelPalette::glassRim() { static const Color c = pair(white(0.50), white(0.12)); return c; }
const Color& MosaqPanelPalette::glassOutline() { static const Color c = pair(black(0.07), black(0.50)); return c; }
const Color& MosaqPanelPalette::shadowFar() { static const Color c = pair(Color::hex(0x1E1E46, 0.20), black(0.45)); return c; }
const Color& MosaqPanelPalette::shadowNear() { static const Color c = pair(Color::hex(0x1E1E46, 0.08), black(0.25)); return c; }
const Color& MosaqPanelPalette::hairline() { static const Color c = pair(black(0.08), white(0.09)); return c; }
const Color& MosaqPanelPalette::buttonFill() { static const Color c = pair(black(0.055), white(0.09)); return c; }
const Color& MosaqPanelPalette::keyCapFill() { static const Color c = pair(white(0.75), white(0.12)); return c; }
const Color& MosaqPanelPalette::keyCapRim() { static const Color c = pair(black(0.12), white(0.16)); return c; }
// The accent is a strong blue in both appearances, so what is drawn on it stays white and needs no
// pair.
const Color& MosaqPanelPalette::onAccent() { static const Color c = Color::white(); return c; }
const Color& MosaqPanelPalette::onAccentSoft() { static const Color c = white(0.92); return c; }
const Color& MosaqPanelPalette::onAccentFaint() { static const Color c = white(0.20); return c; }

const Font& MosaqPanelFonts::title() { static const Font f = Font::system(14, Font::Weight::semibold); return f; }
const Font& MosaqPanelFonts::body() { static const Font f = Font::system(12.5); return f; }
const Font& MosaqPanelFonts::section() { static const Font f = Font::system(11.5, Font::Weight::semibold); return f; }
const Font& MosaqPanelFonts::rowTitle() { static const Font f = Font::system(13.5, Font::Weight::medium); return f; }
const Font& MosaqPanelFonts::detail() { static const Font f = Font::system(11.5); return f; }
const Font& MosaqPanelFonts::row() { static const Font f = Font::system(13); return f; }
// Digits of equal width keep a changing number from shifting the text beside it.
const Font& MosaqPanelFonts::figures() { static const Font f = Font::system(12).monospacedDigit(); return f; }
const Font& MosaqPanelFonts::note() { static const Font f = Font::system(12); return f; }
const Font& MosaqPanelFonts::button() { static const Font f = Font::system(13, Font::Weight::medium); return f; }
// clang-format on

double MosaqPanelGlass::TopEdge::fadeEnd(double cornerRadius) { return std::clamp(2 * cornerRadius / 120, 0.0, 0.5); }

// The highlight fades out at fadeEnd, a fraction of the height: radius 26 gives 2 × 26 / 120,
// about 0.43, and from radius 30 upwards the clamp holds it at 0.5, so the lower half never gets a
// highlight.
View MosaqPanelGlass::TopEdge::body() const {
    const Color& highlight = MosaqPanelPalette::glassHighlight();
    LinearGradient gradient{
        {{highlight, 0}, {highlight.opacity(0), 1}}, UnitPoint{0.5, 0}, UnitPoint{0.5, fadeEnd(cornerRadius)}};
    StrokeStyle line;
    line.lineWidth = 1;
    line.miterLimit = 10;
    // A stroke is centred on its path, so the half-point inset keeps the one-point line wholly
    // within the panel's outline.
    return stroke(RoundedRectangle(cornerRadius).inset(0.5), gradient, line);
}

// The black shapes exist only to cast the two shadows. They would show through the translucent
// glass, so the mask has to remove them along with the shadow beneath the panel.
View MosaqPanelGlass::OuterShadow::body() const {
    Shape panel = RoundedRectangle(cornerRadius);
    View shadows = ZStack({fill(panel, Color::black()).shadow(MosaqPanelPalette::shadowFar(), 35, 0, 28),
                           fill(panel, Color::black()).shadow(MosaqPanelPalette::shadowNear(), 8, 0, 6)});
    // Only the shadow outside the outline is kept: the glass never darkens itself.
    View cutOut = ZStack({fill(Shape::rectangle(), Color::black()).padding(-160),
                          fill(panel.inset(-0.5), Color::black()).blendMode(BlendMode::destinationOut)})
                      .compositingGroup();
    // The mask reaches 160 points past the panel, leaving room for the far shadow's 28-point drop
    // and 35-point blur. Its hole is half a point larger than the panel. The compositing group
    // confines destinationOut to the mask's own rectangle; without it the blend could erase what
    // lies behind.
    return shadows.mask(cutOut, Alignment::center());
}

View MosaqPanelGlass::body() const {
    Shape panel = RoundedRectangle(cornerRadius);
    // The tint goes behind the content before the glass is applied, so the content itself is not
    // tinted.
    View glass = systemGlass(content.background(fill(panel, MosaqPanelPalette::glassFill())), cornerRadius,
                             GlassClarity::regular);
    // Order matters here. The outline is centred half a point outside the panel and covers 0.25 to
    // 0.75 points beyond it, so the clip is set one point out to spare it. The shadow is added
    // after the clip, which would otherwise cut it away.
    return glass.overlay(View(TopEdge{cornerRadius}).allowsHitTesting(false))
        .overlay(strokeBorder(panel, MosaqPanelPalette::glassRim(), 0.5).allowsHitTesting(false))
        .overlay(stroke(panel.inset(-0.5), MosaqPanelPalette::glassOutline(), 0.5).allowsHitTesting(false))
        .clipShape(panel.inset(-1))
        .background(View(OuterShadow{cornerRadius}).allowsHitTesting(false));
}

View mosaqPanelGlass(const View& content, double cornerRadius) { return MosaqPanelGlass{cornerRadius, content}; }

View MosaqPanelHair::body() const {
    return fill(Shape::rectangle(), MosaqPanelPalette::hairline()).frame(std::nullopt, 0.5);
}

View MosaqPanelPressFade::makeBody(const ButtonStyleConfiguration& configuration) const {
    // Fades the label as a whole, including any background the button drew into it.
    return configuration.label.opacity(configuration.isPressed ? pressedOpacity : 1);
}

// The style holds no changing state, so one instance can serve every button.
std::shared_ptr<const MosaqPanelPressFade> mosaqPanelPressFade() {
    static const auto style = std::make_shared<const MosaqPanelPressFade>();
    return style;
}

}  // namespace pellucor
