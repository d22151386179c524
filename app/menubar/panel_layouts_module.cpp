/*
 * Shows the saved layouts and carries out the two things a user can do with them, restoring and
 * saving. The body observes the preferences, so a stored change brings a fresh set of rows. A
 * row's click goes through restore, which then calls done. The heading button and the row shown
 * for an empty list both lead to save, whose outcome is written to the saved state and appears in
 * the heading until a timer clears it.
 */
#include "app/menubar/panel_layouts_module.h"

#include "app/components/layout_pictogram.h"
#include "app/core/mosaq_preferences.h"
#include "app/menubar/mosaq_panel_controls.h"
#include "app/menubar/mosaq_panel_look.h"
#include "app/menubar/preference_changes.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/utf8.h"

namespace pellucor {

using namespace platform::ui;

View LayoutPanelRow::body() const {
    // Hover alone is not enough: a disabled module must not light its rows as if they could be
    // clicked.
    const bool lit = *hovering && environment().isEnabled;
    // A saved layout gets its drawing, on a nearly white plate while lit so that it stands out
    // from the accent; the row that offers saving gets a symbol instead.
    View picture = this->picture
                       ? View(LayoutPictogram{*this->picture, 31})
                             .padding(2)
                             .background(fill(RoundedRectangle(6), lit ? Color::white().opacity(0.9) : Color::clear()))
                       : Symbol("plus.rectangle.on.rectangle")
                             .font(Font::system(13, Font::Weight::medium))
                             .foregroundStyle(lit ? MosaqPanelPalette::onAccent() : MosaqPanelPalette::glyph())
                             .frame(30, 30)
                             .background(fill(RoundedRectangle(8), lit ? MosaqPanelPalette::onAccentFaint()
                                                                       : MosaqPanelPalette::buttonFill()));
    View texts =
        VStack(HorizontalAlignment::leading, 2,
               {Text(title)
                    .font(MosaqPanelFonts::rowTitle())
                    .foregroundStyle(lit ? MosaqPanelPalette::onAccent() : MosaqPanelPalette::ink()),
                Text(detail)
                    .font(MosaqPanelFonts::detail())
                    .foregroundStyle(lit ? MosaqPanelPalette::onAccentSoft() : MosaqPanelPalette::inkSecondary())})
            .lineLimit(1)
            .frame(Frame().maxWidth(infinity).alignment(Alignment::leading()));
    // Both kinds of picture sit in the same 36-point column, so the titles line up. A row without
    // a shortcut adds no glyph text.
    View label = HStack(VerticalAlignment::center, 10,
                        {picture.frame(36, 30), texts,
                         shortcut ? View(MosaqPanelGlyphs{shortcut, 12, lit}).fixedSize() : EmptyView()})
                     .padding(Edges::horizontal(), 10)
                     .frame(std::nullopt, 46);
    // Only a row with a picture restores something, so only that one is spoken as "Bring back".
    return panelHoverRow(label, 12, lit, action, hovering)
        .accessibilityLabel(this->picture ? "Bring back " + title : title);
}

void PanelLayoutsModule::restore(MosaqController& controller, const std::string& id,
                                 const std::function<void()>& done) {
    if (controller.currentState().mayAct()) {
        // The layout is looked up by id at the moment of the click, so the current version is
        // restored rather than the copy the row was drawn from. If it has been deleted, nothing is
        // restored and done still runs.
        if (auto layout = controller.preferences().layout(id))
            controller.engine().restoreLayout(*layout, std::nullopt, "asked");
    }
    // Calling an empty std::function would throw.
    if (done) done();
}

void PanelLayoutsModule::save() const {
    // A copy of the view keeps its state after the panel is evaluated again.
    auto self = *this;
    // An empty result means there was nothing to save, and the message says so instead of naming a
    // layout.
    controller->saveNewLayout(std::nullopt, std::nullopt, [self](std::optional<SavedLayout> layout) {
        // The name is the user's own text; isolating its direction keeps a right-to-left name from
        // reordering the quotation marks around it.
        self.saved.set(layout ? "Saved “" + platform::directionIsolated(layout->name) + "”"
                              : std::string("No windows to save here"));
        // Each save clears after its own delay; a later save does not move an earlier clearing.
        platform::RunLoop::main().after(messageSeconds, [self] { self.saved.set(std::nullopt); });
    });
}

View PanelLayoutsModule::heading(bool hasLayouts) const {
    auto self = *this;
    View button = Button(Symbol("plus")
                             .font(Font::system(11, Font::Weight::semibold))
                             .foregroundStyle(MosaqPanelPalette::glyph())
                             .frame(22, 22)
                             .background(fill(Circle(), MosaqPanelPalette::buttonFill()))
                             .contentShape(Circle()),
                         [self] { self.save(); })
                      .buttonStyle(mosaqPanelPressFade())
                      .help("Save the windows on this screen as a layout")
                      .accessibilityLabel("Save a layout");
    // Null while there is nothing to report, in which case the heading leaves the message out.
    const std::optional<std::string>& message = *saved;
    return HStack(VerticalAlignment::center, 6,
                  {Text("Layouts").font(MosaqPanelFonts::section()).foregroundStyle(MosaqPanelPalette::inkSecondary()),
                   Spacer(6),
                   message ? Text(*message)
                                 .font(MosaqPanelFonts::detail())
                                 .foregroundStyle(MosaqPanelPalette::accentInk())
                                 .lineLimit(1)
                                 .transition(Transition::opacity())
                           : EmptyView(),
                   hasLayouts ? button : EmptyView()})
        .padding(EdgeInsets{.leading = 6, .trailing = 2})
        .frame(std::nullopt, 26);
}

View PanelLayoutsModule::body() const {
    MosaqPreferences& preferences = controller->preferences();
    // The observed value is a constant 0; what counts is the signal, which arrives on a change of
    // any setting.
    observe(PreferenceChanges{&preferences});
    const std::vector<SavedLayout>& layouts = preferences.layouts();
    std::vector<View> rows;
    std::vector<std::string> ids;
    auto self = *this;
    // The heading hides its plus button in this case, so this row is the only way to save from
    // here.
    if (layouts.empty()) {
        rows.push_back(LayoutPanelRow{"Save this screen’s layout", "Bring every window back in one go", std::nullopt,
                                      std::nullopt, [self] { self.save(); }});
    } else {
        for (const SavedLayout& layout : layouts) {
            auto found = preferences.layout(layout.id);
            // The click handler holds its own shared pointer, which keeps the controller alive for
            // as long as the row can be clicked.
            auto owner = controller;
            auto done = this->done;
            std::string id = layout.id;
            // The explicit id ties a row to its layout rather than to its position in the list.
            rows.push_back(
                View(LayoutPanelRow{layout.name, windowsSummary(layout), found ? found->shortcut : std::nullopt, layout,
                                    [owner, id, done] { restore(*owner, id, done); }})
                    .id("layout:" + layout.id));
            // Collected as the animation's trigger: adding, removing or reordering layouts
            // animates the list, while a mere rename does not.
            ids.push_back(layout.id);
        }
    }
    return VStack(HorizontalAlignment::leading, 0,
                  {heading(!layouts.empty()), VStack(HorizontalAlignment::leading, 0, std::move(rows))})
        .disabled(!enabled)
        .opacity(enabled ? 1 : 0.45)
        .padding(EdgeInsets{.top = 8, .leading = 10, .bottom = 6, .trailing = 10})
        .animation(PellucorMotion::standard(), ids)
        .animation(PellucorMotion::standard(), *saved);
}

}  // namespace pellucor
