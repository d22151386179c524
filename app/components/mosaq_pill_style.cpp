/*
 * Builds the pill look for settings buttons and lends its plain surface to other controls. The
 * mosaqPillStyle functions create the style, whose makeBody wraps the button's configuration in a
 * PillBody; that view sizes the label, picks the colours and dims the result. Plain pills and
 * borrowed faces both go through mosaqPillSurface, so a change there alters both.
 */
#include "app/components/mosaq_pill_style.h"

#include "app/components/mosaq_settings_palette.h"

namespace pellucor {

using namespace platform::ui;

View MosaqPillStyle::makeBody(const ButtonStyleConfiguration& configuration) const {
    // The enabled state is read later, in PillBody::body, and not here.
    return PillBody{.configuration = configuration, .prominent = prominent};
}

View MosaqPillStyle::PillLabel::makeBody(const LabelStyleConfiguration& configuration) const {
    return HStack(VerticalAlignment::center, 6,
                  {configuration.icon.font(Font::system(11, Font::Weight::semibold)), configuration.title});
}

View MosaqPillStyle::PillBody::body() const {
    bool enabled = environment().isEnabled;
    Shape pill = RoundedRectangle(7);
    // Padding comes before the minimum size, so the minimum includes it: a title 20 points wide
    // makes 44 and is raised to 52, while one of 40 makes 64 and stays so.
    View body = configuration.label.font(Font::system(13, prominent ? Font::Weight::medium : Font::Weight::regular))
                    .labelStyle(std::make_shared<PillLabel>())
                    .lineLimit(1)
                    .fixedSize()
                    .foregroundStyle(prominent ? Color::white() : MosaqSettingsPalette::ink())
                    .padding(Edges::horizontal(), 12)
                    .frame(Frame().minWidth(minimumWidth).minHeight(minimumHeight).alignment(Alignment::center()))
                    // A narrow place never squeezes the pill below its title.
                    .fixedSize();
    body = prominent ? body.background(fill(pill, MosaqSettingsPalette::accent())) : mosaqPillSurface(body, pill);
    // A disabled pill stays dim while pressed.
    double opacity = !enabled ? 0.45 : configuration.isPressed ? 0.7 : 1.0;
    // Clicks follow the rounded shape, including the padding around the title.
    return body.contentShape(pill).opacity(opacity);
}

std::shared_ptr<const MosaqPillStyle> mosaqPillStyle(MosaqPillStyle::Options options) {
    return std::make_shared<MosaqPillStyle>(options);
}

std::shared_ptr<const MosaqPillStyle> mosaqPillStyle(bool prominent) {
    // The braces build an Options value, which selects the other overload; passing the bare bool
    // would call this function again without end.
    return mosaqPillStyle({.prominent = prominent});
}

View mosaqPillSurface(const View& face, const Shape& shape) {
    // The shadow belongs to the fill, so the face's text casts none. The rim lies over the face
    // and must ignore hits, or it could take clicks meant for the control.
    return face.background(fill(shape, MosaqSettingsPalette::pillFill()).shadow(Color::black().opacity(0.08), 1, 0, 1))
        .overlay(strokeBorder(shape, MosaqSettingsPalette::pillStroke(), 0.5).allowsHitTesting(false));
}

View MosaqDivider::body() const {
    // Only the height is fixed; the width is left to the parent.
    return fill(Shape::rectangle(), MosaqSettingsPalette::divider()).frame(std::nullopt, 0.5);
}

}  // namespace pellucor
