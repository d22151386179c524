/*
 * Draws a glass card with an optional label and drives the panel that hosts it. A show either
 * glides a pane that is already up or sets a hidden or fading one in place and fades it in; both
 * routes pass through present(), which stores the text and installs a fresh view. The shown
 * rectangle is the state that ties the calls together: a show sets it, a hide clears it, and the
 * end of the fade-out reads it to decide whether the panel may leave the screen.
 */
#include "app/engine/mosaq_snap_preview.h"

#include "kit/ui/house.h"
#include "kit/ui/system_glass.h"
#include "platform/ui/environment.h"

namespace pellucor {

using namespace platform::ui;

namespace {

// Opacities of the card's fills and borders for one colour scheme, with the colour laid behind the
// label's text and the opacity of the label's outline.
struct PreviewLook {
    double whiteFill, accentFill, outerBorder, innerBorder;
    Color capsule;
    double labelBorder;
};

const PreviewLook& appearance(bool dark) {
    static const PreviewLook darkLook{0.08, 0.20, 0.28, 0.35, Color::black().opacity(0.40), 0.20};
    static const PreviewLook lightLook{0.24, 0.16, 0.70, 0.35, Color::white().opacity(0.78), 0.60};
    return dark ? darkLook : lightLook;
}

constexpr double cornerRadius = 18;
// NSAnimationContext's own curve, and the glide's.
constexpr UnitCurve easeInOut{0.42, 0, 0.58, 1};
constexpr UnitCurve glideCurve{0.2, 0.9, 0.3, 1.0};

}  // namespace

View SnapPreviewView::body() const {
    const PreviewLook& look = appearance(environment().colorScheme() == ColorScheme::dark);
    Shape shape = RoundedRectangle(cornerRadius);
    View fills = ZStack(Alignment::center(), {fill(shape, Color::white().opacity(look.whiteFill)),
                                              fill(shape, House::accent().opacity(look.accentFill))});
    // The accent border is inset by the width of the white one, so the two lines sit side by side
    // instead of on top of each other.
    View card = systemGlass(fills, cornerRadius)
                    .overlay(strokeBorder(shape, Color::white().opacity(look.outerBorder), 1))
                    .overlay(strokeBorder(shape, House::accent().opacity(look.innerBorder), 1).padding(1))
                    .shadow(Color::black().opacity(0.12), 12, 0, 4);
    std::vector<View> layers{card};
    if (model.showsLabel) {
        Shape capsule = Capsule();
        // The glass radius of 17 is half the fixed height of 34, which gives the glass the same
        // round ends as the capsule behind the text.
        layers.push_back(systemGlass(Text(model.title)
                                         .font(Font::system(14, Font::Weight::semibold))
                                         .foregroundStyle(House::ink())
                                         .lineLimit(1)
                                         .contentTransition(ContentTransition::opacity())
                                         .padding(Edges::horizontal(), 16)
                                         .frame(std::nullopt, 34)
                                         .background(fill(capsule, look.capsule)),
                                     17)
                             .overlay(strokeBorder(capsule, Color::white().opacity(look.labelBorder), 0.5))
                             .shadow(Color::black().opacity(0.14), 8, 0, 3)
                             .accessibilityHidden()
                             .transition(Transition::opacity()));
    }
    return ZStack(Alignment::center(), std::move(layers)).padding(2);
}

std::shared_ptr<MosaqSnapPreview> MosaqSnapPreview::make() {
    return std::shared_ptr<MosaqSnapPreview>(new MosaqSnapPreview());
}

void MosaqSnapPreview::makePanel() {
    using namespace platform::render;
    panel_ = std::make_unique<Panel>(Rect{0, 0, 200, 200}, WindowStyle::nonactivatingPanel);
    // The window itself paints nothing and casts no shadow; what is seen, shadows included, comes
    // from the view.
    panel_->setOpaque(false);
    panel_->setBackgroundColor(std::nullopt);
    panel_->setHasShadow(false);
    panel_->setIgnoresMouseEvents(true);
    panel_->setLevel(platform::WindowLevel::floating);
    // A panel would otherwise vanish whenever another application becomes active.
    panel_->setHidesOnDeactivate(false);
    panel_->setReleasedWhenClosed(false);
    panel_->setCanHide(false);
    // Leaves the fades to show() and hide(), with no window animation added on top.
    panel_->setAnimationBehavior(WindowAnimationBehavior::none);
    panel_->setCollectionBehavior(collectionBehavior);
    panel_->setFloatingPanel(true);
    panel_->setContentView(SnapPreviewView{model_}, false);
}

void MosaqSnapPreview::show(const std::string& title, bool showsLabel, Rect rect) {
    if (!panel_) makePanel();
    // A pane fading out after a hide is not showing.
    const bool showing = shownRect_ && panel_->isVisible();
    // Set before either route, so the completion of a hide still fading finds a value and leaves
    // the panel on screen.
    shownRect_ = rect;
    if (showing) {
        withAnimation(PellucorMotion::quick(), [&] { present(title, showsLabel); });
        panel_->animate(glideDuration, glideCurve, rect, 1.0);
        return;
    }
    // A pane coming in is whole at its place from its first frame and only
    // fades: its content is laid out in the new frame, outside any animation.
    panel_->setFrame(rect);
    present(title, showsLabel);
    panel_->layoutIfNeeded();
    // Cleared before the panel is ordered front, or it could flash at its former opacity. A pane
    // caught halfway through a fade-out also starts again from 0.
    panel_->setAlphaValue(0);
    panel_->orderFrontRegardless();
    panel_->animate(fadeInDuration, easeInOut, std::nullopt, 1.0);
}

// The view holds its own copy of the model, so changing model_ alone would not reach the screen; a
// new view has to be installed each time.
void MosaqSnapPreview::present(const std::string& title, bool showsLabel) {
    model_.title = title;
    model_.showsLabel = showsLabel;
    panel_->setContentView(SnapPreviewView{model_}, false);
}

void MosaqSnapPreview::hide() {
    if (!shownRect_ || !panel_) return;
    // Cleared at the start of the fade, not its end: a second hide returns early, and a show
    // during the fade takes the fade-in route.
    shownRect_.reset();
    // Held weakly, so a pending fade does not keep the preview alive.
    std::weak_ptr<MosaqSnapPreview> weakSelf = weak_from_this();
    panel_->animate(fadeOutDuration, easeInOut, std::nullopt, 0.0, [weakSelf] {
        auto self = weakSelf.lock();
        if (self && !self->shownRect_ && self->panel_) self->panel_->orderOut();
    });
}

}  // namespace pellucor
