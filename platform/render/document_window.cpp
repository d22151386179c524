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
    saved = saved.standardized();
    const Size least = minimum.value_or(Size(0, 0));
    if (screens.empty()) {
        // Nowhere to hold it to: only raised to the minimum, its top edge kept.
        const double top = saved.maxY();
        saved.size = Size(std::max(saved.width(), least.width), std::max(saved.height(), least.height));
        saved.origin.y = top - saved.height();
        return saved;
    }
    // The screen whose visible frame holds the most of it; none holding any,
    // the first screen, which takes it whole.
    const Screen* home = nullptr;
    double most = 0;
    for (const Screen& screen : screens) {
        const Rect common = screen.visibleFrame.intersection(saved);
        const double area = common.isNull() ? 0 : common.width() * common.height();
        if (area > most) most = area, home = &screen;
    }
    const Rect room = (home ? *home : screens.front()).visibleFrame;
    // Cut to the room, then raised to the minimum as far as the room goes,
    // its top edge kept.
    const double top = saved.maxY();
    const Size size(std::min(std::max(std::min(saved.width(), room.width()), least.width), room.width()),
                    std::min(std::max(std::min(saved.height(), room.height()), least.height), room.height()));
    Rect frame(saved.minX(), top - size.height, size.width, size.height);
    // What was raised grows within the room, and a frame on no screen comes
    // wholly into it.
    if (!home || size.width > saved.width())
        frame.origin.x = std::clamp(frame.minX(), room.minX(), room.maxX() - size.width);
    if (!home || size.height > saved.height())
        frame.origin.y = std::clamp(frame.minY(), room.minY(), room.maxY() - size.height);
    // The title bar lies whole on the room, so the window can be dragged.
    frame.origin.x = std::clamp(frame.minX(), room.minX(), room.maxX() - size.width);
    frame.origin.y =
        std::clamp(frame.maxY(), std::min(room.minY() + titleBarHeight, room.maxY()), room.maxY()) - size.height;
    return frame;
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
