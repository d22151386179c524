// A stand-in for the panel's root view until the panel's own views arrive:
// the status line and the commands, inside the window's margin.

#include "app/core/mosaq_controller.h"
#include "app/menubar/menu_bar_panel_view.h"
#include "platform/foundation/run_loop.h"

namespace pellucor {

namespace ui = platform::ui;

ui::View MenuBarPanelView::body() const {
    const MosaqState& state = ui::observe(MosaqController::shared().state());
    auto resizedLater = resized;
    return ui::VStack(ui::HorizontalAlignment::leading, 8,
                      {
                          ui::Text(state.statusText()),
                          ui::Button("Settings…", openSettings),
                          ui::Button("Hide Icon…", hideIcon),
                          ui::Button("Quit", quit),
                      })
        .padding(12)
        .frame(364, std::nullopt, ui::Alignment::topLeading())
        .background(ui::ColorView(ui::Color::sRGB(1, 1, 1, 0.92)))
        .fixedSize()
        .onSizeChange([resizedLater](Size) {
            if (resizedLater) platform::RunLoop::main().async(resizedLater);
        })
        .padding(ui::EdgeInsets{24, 48, 84, 48});
}

}  // namespace pellucor
