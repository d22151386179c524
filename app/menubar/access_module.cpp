/*
 * Lays out the Accessibility prompt as one row: a hand symbol, a sentence that takes the free
 * width and wraps as needed, and a button. Pressing the button closes the panel if a closer was
 * given and then opens the settings.
 */
#include "app/menubar/access_module.h"

#include "app/core/accessibility_access.h"
#include "app/menubar/mosaq_panel_controls.h"
#include "app/menubar/mosaq_panel_look.h"

namespace pellucor {

using namespace platform::ui;

View AccessModule::body() const {
    // Copied so that the button's action owns its closer and does not reach back into this module,
    // which may be gone by the time of the click.
    auto close = closePanel;
    return HStack(VerticalAlignment::center, 12,
                  {Symbol("hand.raised.fill")
                       .font(Font::system(13, Font::Weight::bold))
                       .foregroundStyle(MosaqPanelPalette::accentInk())
                       .frame(34, 34)
                       .background(fill(Circle(), MosaqPanelPalette::accentWash())),
                   Text("Allow Pellucor Mosaq in Accessibility to move and size your windows.")
                       .font(MosaqPanelFonts::body())
                       .foregroundStyle(MosaqPanelPalette::glyph())
                       .fixedSize(false, true)
                       .frame(Frame().maxWidth(infinity).alignment(Alignment::leading())),
                   View(MosaqPanelButton{"Open…", true,
                                         [close] {
                                             // An empty closer is allowed; the settings open all
                                             // the same.
                                             if (close) close();
                                             AccessibilityAccess::openSettings();
                                         }})
                       .help("Open Accessibility in System Settings")})
        .padding(EdgeInsets{.top = 12, .leading = 16, .bottom = 12, .trailing = 14});
}

}  // namespace pellucor
