/*
 * Draws glass behind views, with a blur material in its place where `systemHasGlass()` says no.
 * The view values (`systemGlass`, `CardGlass`) choose between the two on evaluation and hand over
 * to `glassBehind` or `materialBehind`. `SystemGlass::body` instead keeps one platform view in its
 * slot: it makes the view once, gives it the current appearance, then lets `updateView` write the
 * settings that differ. The tint of `AdaptiveGlassView` is recomputed from two sides, a change of
 * appearance and a change of `dimsInDarkMode`, and both end in `updateTint`.
 */
#include "kit/ui/system_glass.h"

#include <cmath>

#include "platform/desktop/operating_system.h"
#include "platform/ui/material.h"

namespace pellucor {

using namespace platform::ui;

namespace {
Shape cornerShape(double cornerRadius) { return RoundedRectangle(cornerRadius, RoundedCornerStyle::continuous); }

View glassBehind(const View& view, double cornerRadius, GlassEffect::Style style, std::optional<Color> tint) {
    // Only the glass is clipped to the corners; the content in front of it is not.
    return view.background(
        View(GlassEffect{style, cornerRadius, std::move(tint)}).clipShape(cornerShape(cornerRadius)));
}

View materialBehind(const View& view, double cornerRadius, Material material, Color border) {
    return view
        .background(View(material).clipShape(cornerShape(cornerRadius)))
        // The border is drawn over the content and must not take its clicks.
        .overlay(strokeBorder(cornerShape(cornerRadius), border, 1).allowsHitTesting(false));
}
}  // namespace

bool systemHasGlass() { return platform::OperatingSystem::isAtLeast({26, 0, 0}); }

View systemGlass(const View& view, double cornerRadius, GlassClarity clarity) {
    bool clear = clarity == GlassClarity::clear;
    if (systemHasGlass()) {
        return glassBehind(view, cornerRadius, clear ? GlassEffect::Style::clear : GlassEffect::Style::regular,
                           std::nullopt);
    }
    return materialBehind(view, cornerRadius, clear ? Material::ultraThin() : Material::thin(),
                          Color::white().opacity(0.18));
}

View CardGlass::body() const {
    bool dark = environment().colorScheme() == ColorScheme::dark;
    if (systemHasGlass()) {
        return glassBehind(content, cornerRadius, GlassEffect::Style::regular,
                           dark ? Color::black().opacity(0.32) : Color::white().opacity(0.62));
    }
    return materialBehind(content, cornerRadius, Material::regular(), Color::white().opacity(dark ? 0.12 : 0.40));
}

View cardGlass(const View& view, double cornerRadius) { return CardGlass{cornerRadius, view}; }

void AdaptiveGlassView::updateTint() {
    // With no match at all the tint is cleared, just as in the light appearance.
    auto match = effectiveAppearance().bestMatch({"darkAqua", "aqua"});
    std::optional<Color> wanted;
    if (dimsInDarkMode && match && *match == "darkAqua") wanted = Color::sRGB(0.04, 0.04, 0.04, 0.42);
    // Both callers may arrive with nothing changed; an equal tint is not set again.
    if (tintColor() == wanted) return;
    setTintColor(wanted);
}

void AdaptiveGlassView::viewDidChangeEffectiveAppearance() {
    GlassEffectView::viewDidChangeEffectiveAppearance();
    updateTint();
}

std::shared_ptr<PlatformView> SystemGlass::makeView() {
    if (systemHasGlass()) return std::make_shared<AdaptiveGlassView>();
    auto view = std::make_shared<VisualEffectView>();
    view->effect = VisualEffect{VisualEffect::Material::hudWindow, VisualEffect::BlendingMode::behindWindow,
                                VisualEffect::State::active};
    // `updateView` rounds the corners through the layer and does nothing for a view without one.
    view->setWantsLayer(true);
    return view;
}

void SystemGlass::updateView(PlatformView& view, double cornerRadius, GlassClarity clarity) {
    if (auto* glass = dynamic_cast<GlassEffectView*>(&view); glass && systemHasGlass()) {
        // A radius that is not a number never compares equal, so it is set.
        if (!(glass->cornerRadius() == cornerRadius)) glass->setCornerRadius(cornerRadius);
        auto style = clarity == GlassClarity::clear ? GlassEffect::Style::clear : GlassEffect::Style::regular;
        if (glass->style() != style) glass->setStyle(style);
        if (auto* adaptive = dynamic_cast<AdaptiveGlassView*>(glass)) {
            bool dims = clarity == GlassClarity::clear;
            // `dimsInDarkMode` is a plain field: writing it changes nothing on screen until
            // `updateTint` runs.
            if (adaptive->dimsInDarkMode != dims) {
                adaptive->dimsInDarkMode = dims;
                adaptive->updateTint();
            }
        }
        return;
    }
    auto* effectView = dynamic_cast<VisualEffectView*>(&view);
    Layer* layer = effectView ? effectView->layer() : nullptr;
    if (!layer) return;
    // The three settings go together. A new layer may already have the wanted radius, so the
    // masking is tested too; otherwise its corners could stay square.
    if (layer->cornerRadius() != cornerRadius || !layer->masksToBounds()) {
        layer->setCornerRadius(cornerRadius);
        layer->setCornerCurve(Layer::CornerCurve::continuous);
        layer->setMasksToBounds(true);
    }
}

View SystemGlass::body() const {
    // The slot is shared through the state, so a later evaluation finds the view made earlier.
    auto& view = (*slot)->view;
    if (!view) view = makeView();
    // Must come before `updateView`, which may call `updateTint`, and that reads the view's
    // effective appearance.
    view->setEffectiveAppearance(environment().appearance);
    updateView(*view, cornerRadius, clarity);
    return view->content();
}

}  // namespace pellucor
