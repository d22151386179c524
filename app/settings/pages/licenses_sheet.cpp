/*
 * Shows the open-source notices as a sheet and closes it again. present loads the notices, builds
 * the content and attaches the sheet to the given window; the view's closure and the Escape key
 * both lead to cancelOperation.
 */
#include "app/settings/pages/licenses_sheet.h"

#include "app/settings/pages/mosaq_acknowledgements.h"
#include "app/settings/pages/open_source_licenses_view.h"
#include "platform/ui/visual_effect.h"

namespace pellucor {

using namespace platform::ui;
namespace WindowStyle = platform::render::WindowStyle;

namespace {
constexpr std::uint16_t escapeKeyCode = 53;
}

LicensesSheet::LicensesSheet()
    : Window(platform::Rect({0, 0}, contentSize),
             WindowStyle::titled | WindowStyle::resizable | WindowStyle::fullSizeContentView) {
    setMinSize(minimumSize);
}

void LicensesSheet::present(platform::render::Window& window) {
    if (window.attachedSheet()) return;
    auto sheet = std::make_shared<LicensesSheet>();
    // The sheet owns its content, and the content owns the closure below. A strong pointer there
    // would form a cycle and keep the sheet alive after it has ended.
    std::weak_ptr<LicensesSheet> weak = sheet;
    auto notices = MosaqAcknowledgements::load(MosaqAcknowledgements::folderURL());
    View content = ZStack({VisualEffect{VisualEffect::Material::popover, VisualEffect::BlendingMode::behindWindow,
                                        VisualEffect::State::active},
                           OpenSourceLicensesView{std::move(notices), [weak] {
                                                      if (auto strong = weak.lock()) strong->cancelOperation();
                                                  }}});
    sheet->setContentView(content, false);
    window.beginSheet(sheet);
}

void LicensesSheet::cancelOperation() {
    if (Window* parent = sheetParent()) {
        parent->endSheet();
    } else {
        orderOut();
    }
}

void LicensesSheet::sendEvent(const platform::DesktopEvent& event) {
    // Escape is taken before normal dispatch, so a focused view cannot swallow it; other events go
    // on to the base window.
    if (event.type == platform::DesktopEvent::Type::keyDown && event.keyCode == escapeKeyCode) {
        cancelOperation();
        return;
    }
    Window::sendEvent(event);
}

}  // namespace pellucor
