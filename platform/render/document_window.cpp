#include "platform/render/document_window.h"

#include <cmath>
#include <iomanip>
#include <sstream>

#include "platform/desktop/desktop.h"
#include "platform/foundation/user_defaults.h"

namespace pellucor::platform::render {

void DocumentWindow::miniaturize() {
    if (miniaturized_) return;
    miniaturized_ = true;
    orderOut();
    WindowList::current().withWindow(windowNumber(), [](WindowInfo& info) { info.minimized = true; });
}

void DocumentWindow::deminiaturize() {
    if (!miniaturized_) return;
    miniaturized_ = false;
    WindowList::current().withWindow(windowNumber(), [](WindowInfo& info) { info.minimized = false; });
    makeKeyAndOrderFront();
}

bool DocumentWindow::performAction(const std::string& action) {
    if (action == "performMiniaturize:" && (styleMask() & WindowStyle::miniaturizable)) {
        miniaturize();
        return true;
    }
    if (action == "performZoom:") return isStandardButtonEnabled(StandardWindowButton::zoom);
    if (action == "arrangeInFront:") {
        orderFront();
        return true;
    }
    return Window::performAction(action);
}

void DocumentWindow::center() {
    const auto& desktop = Desktop::current();
    const DisplayConfig* screen = desktop.display(desktop.mainDisplay());
    if (!screen && !desktop.displays().empty()) screen = &desktop.displays().front();
    if (!screen) return;
    const Rect visible = screen->visibleFrame;
    const Rect f = frame();
    setFrame(Rect(std::round(visible.midX() - f.width() / 2), std::round(visible.midY() - f.height() / 2), f.width(),
                  f.height()));
}

std::optional<Rect> DocumentWindow::parseSavedFrame(const std::string& text) {
    std::istringstream in(text);
    double x = 0, y = 0, width = 0, height = 0;
    if (!(in >> x >> y >> width >> height)) return std::nullopt;
    std::string rest;
    if (in >> rest) return std::nullopt;
    for (double v : {x, y, width, height}) {
        if (!std::isfinite(v)) return std::nullopt;
    }
    if (width <= 0 || height <= 0) return std::nullopt;
    return Rect(x, y, width, height);
}

bool DocumentWindow::setFrameUsingName(const std::string& name) {
    const auto text = UserDefaults::standard().string(frameDefaultsKey(name));
    if (!text) return false;
    const auto saved = parseSavedFrame(*text);
    if (!saved) return false;
    setFrame(*saved);
    return true;
}

void DocumentWindow::setFrameAutosaveName(std::string name) {
    autosaveName_ = std::move(name);
    saveFrame();
}

void DocumentWindow::frameDidChange() { saveFrame(); }

void DocumentWindow::saveFrame() const {
    if (!autosaveName_) return;
    const Rect f = frame();
    std::ostringstream out;
    out << std::setprecision(12);
    out << f.minX() << ' ' << f.minY() << ' ' << f.width() << ' ' << f.height();
    UserDefaults::standard().set(frameDefaultsKey(*autosaveName_), PropertyValue(out.str()));
}

}  // namespace pellucor::platform::render
