#include "platform/render/document_window.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <sstream>
#include <utility>

#include "platform/desktop/desktop.h"
#include "platform/foundation/user_defaults.h"

namespace pellucor::platform::render {

bool DocumentWindow::performAction(const std::string& action) {
    if (action == "performZoom:") {
        if (!isStandardButtonEnabled(StandardWindowButton::zoom)) return false;
        zoom();
        return true;
    }
    if (action == "arrangeInFront:") {
        orderFront();
        return true;
    }
    return Window::performAction(action);
}

namespace {

// The main screen's visible frame, else the first screen's.
std::optional<Rect> mainVisibleFrame() {
    const auto& desktop = Desktop::current();
    const DisplayConfig* screen = desktop.display(desktop.mainDisplay());
    if (!screen && !desktop.displays().empty()) screen = &desktop.displays().front();
    if (!screen) return std::nullopt;
    return screen->visibleFrame;
}

}  // namespace

void DocumentWindow::zoom() {
    if (unzoomedFrame_) {
        setFrame(*std::exchange(unzoomedFrame_, std::nullopt));
        return;
    }
    const auto visible = mainVisibleFrame();
    if (!visible) return;
    unzoomedFrame_ = frame();
    setFrame(*visible);
}

void DocumentWindow::center() {
    const auto screen = mainVisibleFrame();
    if (!screen) return;
    const Rect visible = *screen;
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
    setFrame(restorableFrame(*saved, minSize(), Screen::screens()));
    return true;
}

Rect DocumentWindow::restorableFrame(Rect saved, std::optional<Size> minimum, const std::vector<Screen>& screens) {
    if (minimum) {
        // The top edge stays where it was saved.
        const double top = saved.maxY();
        saved.size.width = std::max(saved.width(), minimum->width);
        saved.size.height = std::max(saved.height(), minimum->height);
        saved.origin.y = top - saved.height();
    }
    if (screens.empty()) return saved;
    for (const Screen& screen : screens) {
        const Rect common = screen.visibleFrame.intersection(saved);
        if (!common.isNull() && common.width() > 0 && common.height() > 0) return saved;
    }
    const Rect room = screens.front().visibleFrame;
    saved.origin.x = std::clamp(saved.minX(), room.minX(), std::max(room.minX(), room.maxX() - saved.width()));
    saved.origin.y =
        std::clamp(saved.minY(), std::min(room.minY(), room.maxY() - saved.height()), room.maxY() - saved.height());
    return saved;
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
