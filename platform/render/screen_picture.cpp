#include "platform/render/screen_picture.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <mutex>

#include "platform/desktop/application.h"
#include "platform/desktop/desktop.h"
#include "platform/desktop/menu.h"
#include "platform/desktop/window_list.h"
#include "platform/foundation/date.h"
#include "platform/render/image_source.h"
#include "platform/render/menu_bar_menus.h"
#include "platform/render/renderer.h"
#include "platform/render/scaled_png_reader.h"
#include "platform/render/symbols.h"
#include "platform/render/text_engine.h"
#include "platform/render/window.h"

namespace pellucor::platform::render {

namespace {

constexpr double cornerRadius = 10;
// How far beyond a window its shadow can show: the blur and its offset.
constexpr double shadowReach = 48;

// The desktop picture scaled to fill the screen (cropped, not stretched),
// read at the size it is drawn at.
bool drawDesktopPicture(Canvas& canvas, const std::string& path) {
    // The error code keeps a missing or unreachable path from throwing; false sends the caller to
    // the fallback.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    const Size size = canvas.size();
    Size source;
    auto image = ScaledPngReader::read(path, [&](Size full) {
        // Kept because the reader returns only the scaled picture, while the placing below needs
        // the full size. For a 1440×900 canvas and a 3000×2000 file the factor is max(0.48, 0.45)
        // = 0.48: the picture is read at 1440×960 and drawn at y = -30, losing 30 points at the
        // top and at the bottom.
        source = full;
        const double factor = std::max(size.width / full.width, size.height / full.height);
        return Size{std::ceil(full.width * factor), std::ceil(full.height * factor)};
    });
    // Must come before `source` is used: for a file refused by its header the callback never ran.
    if (!image) return false;
    const double factor = std::max(size.width / source.width, size.height / source.height);
    const double w = source.width * factor, h = source.height * factor;
    canvas.drawImage(image.get(), Rect((size.width - w) / 2, (size.height - h) / 2, w, h));
    return true;
}

// Held for each read or write of the function that `desktopBackdrop` returns.
std::mutex backdropLock;
std::function<ui::View()>& desktopBackdrop() {
    static std::function<ui::View()> backdrop;
    return backdrop;
}

void drawFallbackPicture(Canvas& canvas) {
    std::function<ui::View()> backdrop;
    {
        // Copied under the lock but called after it is released, so a backdrop that itself sets a
        // new one does not deadlock, and a slow layout does not hold up other threads.
        std::lock_guard lock(backdropLock);
        backdrop = desktopBackdrop();
    }
    if (backdrop) {
        ui::ViewHost host(backdrop(), canvas.size());
        // The layout has to run before the root is drawn.
        host.update();
        if (const ui::Element* root = host.root()) Renderer(canvas).draw(*root);
        return;
    }
    Size s = canvas.size();
    canvas.fill(Path().addRect({0, 0, s.width, s.height}),
                Paint::linear({{{0.04, 0.09, 0.26, 1}, 0}, {{0.07, 0.22, 0.52, 1}, 0.6}, {{0.11, 0.32, 0.66, 1}, 1}},
                              {0, 0}, {1, 1}));
}

// Another application's window: its frame, a title bar with its title, and
// an empty body (we never read other windows' contents).
void drawPlainWindow(Canvas& canvas, const WindowInfo& w, const Rect& r) {
    Path outline = Path().addRoundedRect(r, cornerRadius);
    canvas.save();
    // The fills below are square-cornered; this clip rounds them. It is lifted before the border
    // is stroked, since the border lies outside the outline and would be cut away.
    canvas.clip(outline);
    canvas.fill(Path().addRect(r), Paint::solid({0.985, 0.985, 0.985, 1}));
    // A window lower than a title bar gets a bar of its own height.
    Rect bar(r.minX(), r.minY(), r.width(), std::min(r.height(), Window::titleBarHeight));
    canvas.fill(Path().addRect(bar),
                Paint::linear({{{0.92, 0.92, 0.93, 1}, 0}, {{0.87, 0.87, 0.88, 1}, 1}}, {0.5, 0}, {0.5, 1}));
    canvas.fill(Path().addRect({r.minX(), bar.maxY() - 0.5, r.width(), 0.5}), Paint::solid({0, 0, 0, 0.14}));
    std::string title = w.title.empty() ? w.ownerName : w.title;
    if (!title.empty() && r.width() > 40) {
        FontSpec font;
        font.size = 13;
        font.weight = 600;
        auto& engine = TextEngine::shared();
        // The 40 points held back leave at least 20 on either side of the centred title; the width
        // check above keeps this positive.
        double room = r.width() - 40;
        std::string shown =
            engine.lineWidth(title, font) <= room ? title : engine.ellipsized(title, font, room, Truncation::tail);
        double tw = engine.lineWidth(shown, font);
        engine.drawLine(canvas, shown, font, {0.25, 0.25, 0.27, 1}, {r.midX() - tw / 2, bar.minY() + 18.5});
    }
    canvas.restore();
    // Grown by a quarter point, the half-point line runs from the window's edge to half a point
    // outside it and covers none of the body.
    canvas.stroke(Path().addRoundedRect(r.insetBy(-0.25, -0.25), cornerRadius), StrokeStyle{0.5},
                  Paint::solid({0, 0, 0, 0.22}));
}

std::string clockText() {
    // The time shown is UTC. Unix time 0, for one, gives "Thu 00:00".
    std::time_t t = static_cast<std::time_t>(std::floor(Date::now().unixTime()));
    std::tm tm{};
    gmtime_r(&t, &tm);
    static const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%s %02d:%02d", days[tm.tm_wday % 7], tm.tm_hour, tm.tm_min);
    return buffer;
}

// A drawn status-item image at `origin` (points, snapped to whole pixels so
// that it stays as sharp as it was drawn); a template in `ink`.
void drawStatusImage(Canvas& canvas, const StatusItemImage& image, Point origin, RGBA ink) {
    auto pixels = image.draw(canvas.scale());
    if (!pixels) return;
    cairo_surface_t* surface = surfaceFromPixels(pixels->rgba, pixels->width, pixels->height);
    if (!surface) return;
    const double scale = canvas.scale();
    // The drawn image is measured in device pixels, hence the division. At scale 2 an x of 10.3
    // becomes round(20.6) / 2 = 10.5, and 36 pixels take 18 points.
    const Rect place(std::round(origin.x * scale) / scale, std::round(origin.y * scale) / scale, pixels->width / scale,
                     pixels->height / scale);
    // The inner layer's solid colour survives only where the template has coverage. The outer
    // layer is needed so that sourceIn meets the template alone and not the bar beneath; the ink's
    // alpha is applied once, at the end.
    if (image.isTemplate) {
        canvas.beginLayer();
        canvas.drawImage(surface, place);
        canvas.beginLayer();
        canvas.fill(Path().addRect(place), Paint::solid({ink.red, ink.green, ink.blue, 1}));
        canvas.endLayer(1, BlendMode::sourceIn);
        canvas.endLayer(ink.alpha);
    } else {
        canvas.drawImage(surface, place, ink.alpha);
    }
    cairo_surface_destroy(surface);
}

void drawMenuBar(Canvas& canvas, const WindowList& list, const Rect& bar) {
    // Frosted: a blur of the picture under the bar, lightened.
    canvas.blur(bar, 20);
    canvas.fill(Path().addRect(bar), Paint::solid({0.96, 0.96, 0.97, 0.72}));
    auto& engine = TextEngine::shared();
    RGBA ink{0.1, 0.1, 0.12, 1};
    FontSpec bold;
    bold.size = 13;
    bold.weight = 700;
    FontSpec regular;
    regular.size = 13;
    double baseline = bar.minY() + bar.height() / 2 + 4.5;
    // Title and item frames are in the screens' space, while `bar` is in the picture's.
    // Subtracting this origin and adding the bar's rebases x: on a display starting at 1440, a
    // title at 1500 is drawn at 60 + 10 = 70.
    Rect screenBar = list.menuBarFrame();
    for (const MenuBarTitle& title : menuBarTitles()) {
        const double x = title.frame.minX() - screenBar.minX() + bar.minX() + 10;
        engine.drawLine(canvas, title.title, title.bold ? bold : regular, ink, {x, baseline});
    }
    std::string clock = clockText();
    engine.drawLine(canvas, clock, regular, ink, {bar.maxX() - 12 - engine.lineWidth(clock, regular), baseline});

    for (const auto& item : list.statusItems()) {
        Rect f = list.statusItemFrame(item.identifier);
        if (f.isNull()) continue;
        Rect r(f.minX() - screenBar.minX() + bar.minX(), bar.minY(), f.width(), bar.height());
        if (item.highlighted) {
            canvas.fill(Path().addRoundedRect(r.insetBy(0, 2), 4), Paint::solid({0, 0, 0, 0.12}));
        }
        RGBA color = item.appearsDisabled ? RGBA{0.1, 0.1, 0.12, 0.35} : ink;
        // A drawn image wins over a symbol name. Either is centred when it stands alone; beside a
        // title it sits 4 points in and the text starts at 24.
        const bool hasImage = item.image.draw || !item.image.symbolName.empty();
        if (item.image.draw) {
            const Size& size = item.image.size;
            double x = item.title.empty() ? r.midX() - size.width / 2 : r.minX() + 4;
            drawStatusImage(canvas, item.image, {x, r.midY() - size.height / 2}, color);
        } else if (!item.image.symbolName.empty()) {
            // A 24-point bar gives 16 points, a 20-point bar 14.
            double side = std::min(16.0, bar.height() - 6);
            double x = item.title.empty() ? r.midX() - side / 2 : r.minX() + 4;
            Symbols::draw(canvas, item.image.symbolName, {x, r.midY() - side / 2, side, side}, color);
        }
        if (!item.title.empty()) {
            double x = hasImage ? r.minX() + 24 : r.minX() + 4;
            engine.drawLine(canvas, item.title, regular, color, {x, baseline});
        }
    }
}

}  // namespace

// Takes effect the next time a fallback is painted; an empty function brings the gradient back.
void setDesktopBackdrop(std::function<ui::View()> backdrop) {
    std::lock_guard lock(backdropLock);
    desktopBackdrop() = std::move(backdrop);
}

std::unique_ptr<Canvas> pictureOfScreen(const ScreenPictureOptions& options) {
    const auto& desktop = Desktop::current();
    const auto& displays = desktop.displays();
    if (displays.empty()) return nullptr;
    // An unknown identifier gives null here, and so no picture.
    const DisplayConfig* display = options.display ? desktop.display(*options.display) : &displays.front();
    if (!display) return nullptr;
    const Rect screen = display->frame;
    auto canvas = std::make_unique<Canvas>(screen.size, options.scale);
    // From the screens' space (y up) to the picture's (y down from the top).
    auto local = [&](const Rect& r) {
        // On a 900-point-high screen at y 0, a window at y 100 and 200 high has its top at 900 -
        // 300 = 600.
        return Rect(r.minX() - screen.minX(), screen.maxY() - r.maxY(), r.width(), r.height());
    };

    if (!options.desktopPicture || !drawDesktopPicture(*canvas, *options.desktopPicture)) drawFallbackPicture(*canvas);

    auto& list = WindowList::current();
    // Copies: other applications' windows may be moving under a connection.
    auto windows = list.snapshot();
    std::reverse(windows.begin(), windows.end());  // back to front
    Rect bar = list.menuBarFrame();
    bool barHere = !bar.isNull() && &displays.front() == display;
    bool barDrawn = false;
    for (const WindowInfo& window : windows) {
        const WindowInfo* w = &window;
        // Relies on levels rising through the reversed list: the bar goes in before the first
        // window above its level. It is tested before hidden windows are skipped, and if no window
        // is above it, the bar is drawn after the loop.
        if (barHere && !barDrawn && w->level > WindowLevel::mainMenu) {
            drawMenuBar(*canvas, list, local(bar));
            barDrawn = true;
        }
        if (w->alpha <= 0 || w->frame.intersection(screen).isEmpty()) continue;
        Rect r = local(w->frame);
        // A window larger than the screen is drawn as far as the screen and
        // its shadow's reach show it: whole it may be too large to draw at all.
        const bool larger = r.width() > screen.width() || r.height() > screen.height();
        // On a 1000×800 screen, a window 3000 wide starting at x = -1000 is cut to -48…1048.
        const Rect shown =
            larger ? r.intersection(Rect(0, 0, screen.width(), screen.height()).insetBy(-shadowReach, -shadowReach))
                   : r;
        // Null for a window with no delegate or one of another type, which is then drawn as a
        // plain window.
        auto* ours = dynamic_cast<Window*>(w->delegate);
        double corners = ours ? ours->_cornerRadius() : cornerRadius;
        if (w->hasShadow) {
            // Painted before the window so that it lies beneath, and faded with it: at alpha 0.5
            // the shadow has 0.175.
            canvas->shadow(Path().addRoundedRect(shown, corners), {0, 0, 0, 0.35 * w->alpha}, 14, {0, 10});
        }
        if (!ours) {
            // The layer fades the finished window as one, so its overlapping fills do not show
            // through each other.
            canvas->beginLayer();
            drawPlainWindow(*canvas, *w, r);
            canvas->endLayer(w->alpha);
            continue;
        }
        Canvas picture(shown.size, options.scale);
        // Shifts the window's origin to where it falls on the cut canvas, -952 in a case where r
        // starts at -1000 and the cut at -48. The backdrop takes the uncut origin, because that is
        // where the window's own coordinates begin on the screen.
        picture.translate(r.minX() - shown.minX(), r.minY() - shown.minY());
        ours->draw(picture, Backdrop{canvas.get(), r.origin});
        canvas->drawCanvas(picture, shown.origin, w->alpha);
    }
    if (barHere && !barDrawn) drawMenuBar(*canvas, list, local(bar));
    return canvas;
}

Result<void, std::string> writeScreenPicture(const std::string& path, const ScreenPictureOptions& options) {
    // Looked up here as well as in `pictureOfScreen`, which answers only null and could not say
    // which reason applied.
    const auto& desktop = Desktop::current();
    if (desktop.displays().empty()) return fail("no display is connected");
    const DisplayConfig* display = options.display ? desktop.display(*options.display) : &desktop.displays().front();
    if (!display) return fail("no such display");
    // Cairo's images hold at most this many pixels a side.
    constexpr double mostPixels = 32767;
    const double width = std::ceil(display->frame.width() * options.scale);
    const double height = std::ceil(display->frame.height() * options.scale);
    // Written as a negation so that a NaN scale is refused too. A display 2560 wide passes at
    // scale 12 (30720) and fails at 13 (33280).
    if (!(std::max(width, height) <= mostPixels)) {
        char size[96];
        std::snprintf(size, sizeof size, "%.0f\u00D7%.0f pixels, more than %.0f a side", width, height, mostPixels);
        return fail("too large to make: " + std::string(size));
    }
    auto canvas = pictureOfScreen(options);
    if (!canvas || !canvas->writePng(path)) return fail("the file cannot be written");
    return {};
}

}  // namespace pellucor::platform::render
