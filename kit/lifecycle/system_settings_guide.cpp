/*
 * Keeps a capsule-shaped panel resting on the System Settings window. `show` publishes the texts,
 * builds the panel once and starts a repeating timer; each tick runs `followStep`, which looks the
 * window up afresh and moves, shows or hides the panel. `markGranted` only changes the published
 * texts, which the view observes, and `hide` ends the ticking. The timer and the view hold the
 * guide weakly, so neither keeps it alive. Window bounds arrive with y down and are flipped before
 * `panelFrame` places the panel with y up.
 */
#include "kit/lifecycle/system_settings_guide.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "kit/ui/house.h"
#include "kit/ui/house_glass.h"
#include "layout/space_flip.h"
#include "platform/desktop/desktop.h"
#include "platform/desktop/main_bundle.h"
#include "platform/desktop/screen.h"
#include "platform/desktop/window_server.h"
#include "platform/desktop/workspace.h"
#include "platform/ui/system_colors.h"

namespace pellucor {

using namespace platform::ui;
namespace render = platform::render;
using platform::PropertyDictionary;
using platform::PropertyValue;

// The pointer is allocated and never deleted, so no guide is torn down at exit after things it
// depends on.
SystemSettingsGuide& SystemSettingsGuide::shared() {
    // Kept for the process's life; the follow timer holds it weakly.
    static std::shared_ptr<SystemSettingsGuide>* guide = new std::shared_ptr<SystemSettingsGuide>(make());
    return **guide;
}

std::shared_ptr<SystemSettingsGuide> SystemSettingsGuide::make() {
    // The constructor is private, out of reach of `make_shared`.
    std::shared_ptr<SystemSettingsGuide> guide(new SystemSettingsGuide());
    // Handed on to the timer and the view. It has to be weak: a guide holding itself strongly
    // would never be destroyed.
    guide->self_ = guide;
    return guide;
}

SystemSettingsGuide::~SystemSettingsGuide() {
    // Without this the timer could go on ticking after the guide is gone, each tick finding an
    // expired pointer.
    if (follow_) follow_->invalidate();
}

void SystemSettingsGuide::show(const std::string& appName, const std::string& title, const std::string& detail,
                               const std::string& grantedTitle, const std::string& grantedDetail) {
    // `granted` starts as false again, so showing the guide anew after a grant goes back to the
    // asking state.
    texts_.set(Texts{title, detail, grantedTitle, grantedDetail, false, appName});
    if (!panel_) makePanel();
    // A second `show` without a `hide` between would otherwise leave two timers ticking. Nothing
    // is put on screen here; the panel first appears on a tick that finds the window.
    if (follow_) follow_->invalidate();
    std::weak_ptr<SystemSettingsGuide> weak = self_;
    follow_ = platform::RunLoop::main().every(followInterval, followTolerance, [weak] {
        if (auto guide = weak.lock()) guide->followStep();
    });
}

void SystemSettingsGuide::markGranted() {
    // The texts are published as one value, so the whole is copied, changed and set inside the
    // animation. Following goes on until `hide`.
    withAnimation(PellucorMotion::standard(), [this] {
        Texts texts = *texts_;
        texts.granted = true;
        texts_.set(texts);
    });
}

void SystemSettingsGuide::hide() {
    if (follow_) follow_->invalidate();
    // `isFollowing` asks only whether a timer is held, so invalidating it is not enough. The panel
    // is kept for the next `show`.
    follow_.reset();
    if (panel_) panel_->orderOut();
}

void SystemSettingsGuide::makePanel() {
    // The origin is provisional; `followStep` sets the real frame before showing. The panel must
    // not activate the application when clicked: System Settings would no longer be frontmost, and
    // the next tick would hide the panel.
    panel_ = std::make_unique<render::Panel>(Rect(Point{0, 0}, panelSize), render::WindowStyle::nonactivatingPanel);
    // Not opaque and without a background, so the margin around the capsule stays see-through.
    panel_->setOpaque(false);
    panel_->setBackgroundColor(std::nullopt);
    // The capsule draws its own shadow.
    panel_->setHasShadow(false);
    panel_->setLevel(platform::WindowLevel::floating);
    // The application is inactive whenever System Settings is in front, which is just when the
    // panel has to be visible.
    panel_->setHidesOnDeactivate(false);
    // `panel_` owns the panel; closing it must not release it a second time.
    panel_->setReleasedWhenClosed(false);
    panel_->setBecomesKeyOnlyIfNeeded(true);
    // Follows the user to the active space, stays out of window cycling and may appear beside a
    // full-screen window.
    panel_->setCollectionBehavior(render::WindowCollectionBehavior::moveToActiveSpace |
                                  render::WindowCollectionBehavior::ignoresCycle |
                                  render::WindowCollectionBehavior::fullScreenAuxiliary);
    panel_->setContentView(SystemSettingsGuideView{self_}, false);
}

// For a window at x 100, y 200 and 800 wide, the sidebar ends at 332, which leaves 568 points; the
// panel's 468 are centred there at x 382. Below 640 wide there is no inset: at 600 wide, x is 166.
Rect SystemSettingsGuide::panelFrame(const Rect& f) {
    double inset = f.width() >= sidebarMinWidth ? sidebarInset : 0;
    double left = f.minX() + inset;
    // Centred over the part right of the sidebar; the capsule, drawn inside
    // the panel's margin, rests above the window's bottom edge.
    double x = left + (f.maxX() - left - panelSize.width) / 2;
    // The panel starts 24 points below its capsule. With the window's bottom at 200 the panel sits
    // at 194, so the capsule's lower edge is at 218, 18 above the window's.
    double y = f.minY() + restHeight - capsuleMargin;
    return Rect(Point{x, y}, panelSize);
}

void SystemSettingsGuide::followStep() {
    if (!panel_) return;
    auto front = platform::Workspace::shared().frontmostApplication();
    std::optional<Rect> window;
    // The window list is searched only while System Settings is in front; otherwise `window` stays
    // empty and the panel goes out of sight.
    if (front && front->bundleIdentifier() && *front->bundleIdentifier() == systemSettingsBundleIdentifier)
        window = findSystemSettingsWindow();
    if (!window) {
        // Only hidden: the timer runs on, so the panel returns once the window is found again.
        if (panel_->isVisible()) panel_->orderOut();
        return;
    }
    Rect frame = panelFrame(*window);
    // Set before the panel is shown, so it does not flash up at its old place, and only on a
    // change, since this runs on every tick.
    if (panel_->frame() != frame) panel_->setFrame(frame);
    // Over System Settings without taking the focus from it.
    if (!panel_->isVisible()) panel_->orderFrontRegardless();
}

namespace {

// A number of the bounds dictionary: missing counts as 0, another type (or a
// number that is not finite) makes the entry unusable.
std::optional<double> boundsNumber(const PropertyDictionary& bounds, const char* key) {
    auto found = bounds.find(key);
    // A missing width or height ends up failing the size test; a missing origin places the window
    // at 0.
    if (found == bounds.end()) return 0.0;
    if (auto i = found->second.asInteger()) return double(*i);
    // A NaN has to be stopped here: it compares false with everything and would slip past the
    // least-size test.
    if (auto r = found->second.asReal(); r && std::isfinite(*r)) return *r;
    return std::nullopt;
}

std::optional<std::int64_t> integerEntry(const PropertyDictionary& entry, const char* key) {
    auto found = entry.find(key);
    if (found == entry.end()) return std::nullopt;
    auto value = found->second.asInteger();
    return value ? std::optional(*value) : std::nullopt;
}

}  // namespace

std::optional<Rect> SystemSettingsGuide::findSystemSettingsWindow() {
    platform::RunningApplicationPtr app;
    for (const auto& running : platform::Workspace::shared().runningApplications()) {
        // Compared as optionals, so an application without an identifier simply does not match.
        if (running->bundleIdentifier() == std::optional<std::string>(systemSettingsBundleIdentifier)) {
            app = running;
            break;
        }
    }
    if (!app) return std::nullopt;
    std::int64_t pid = app->processIdentifier();
    auto list = platform::copyWindowListDescriptions(platform::WindowListOption::onScreenOnly |
                                                     platform::WindowListOption::excludeDesktopElements);
    if (!list) return std::nullopt;
    // The window server's bounds are top-left.
    std::optional<TopLeftRect> best;
    double bestArea = 0;
    for (const PropertyDictionary& entry : *list) {
        auto owner = integerEntry(entry, platform::kWindowOwnerPID);
        // Compared at 64 bits, so an oversized number cannot wrap round into a matching process
        // ID.
        if (!owner || *owner < std::numeric_limits<std::int32_t>::min() ||
            *owner > std::numeric_limits<std::int32_t>::max() || *owner != pid)
            continue;
        auto layer = integerEntry(entry, platform::kWindowLayer);
        // Layer 0 holds normal windows; menus and floating panels lie on others.
        if (!layer || *layer != 0) continue;
        auto boundsEntry = entry.find(platform::kWindowBounds);
        const PropertyDictionary* bounds = boundsEntry == entry.end() ? nullptr : boundsEntry->second.asDictionary();
        if (!bounds) continue;
        auto x = boundsNumber(*bounds, "X"), y = boundsNumber(*bounds, "Y");
        auto width = boundsNumber(*bounds, "Width"), height = boundsNumber(*bounds, "Height");
        if (!x || !y || !width || !height) continue;
        // Both sides must exceed the limit: 300 by 900 is skipped, 301 by 201 counts.
        if (*width <= leastWindowSize.width || *height <= leastWindowSize.height) continue;
        // Strictly larger only: among equal areas the frontmost wins.
        double area = *width * *height;
        if (!best || area > bestArea) {
            best = TopLeftRect(*x, *y, *width, *height);
            bestArea = area;
        }
    }
    if (!best) return std::nullopt;
    // The two spaces differ by a flip about the primary screen, so without one the bounds cannot
    // be converted.
    const auto flip = SpaceFlip::primary(platform::Screen::screens());
    if (!flip) return std::nullopt;
    return flip->bottomLeft(*best);
}

std::vector<std::string> applicationDragItems() {
    const std::string& path = platform::MainBundle::current().path;
    // A relative path would put its first component where a file URL has its host.
    if (path.empty() || path.front() != '/') return {};
    static const char* hex = "0123456789ABCDEF";
    std::string url = "file://";
    // Works on bytes, so a UTF-8 "é" becomes "%C3%A9". They must be unsigned: a negative value
    // would index `hex` out of bounds.
    for (unsigned char c : path) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                     std::string_view("/-._~").find(char(c)) != std::string_view::npos;
        if (plain) {
            url += char(c);
        } else {
            url += '%';
            url += hex[c >> 4];
            url += hex[c & 15];
        }
    }
    if (url.back() != '/') url += '/';
    return {url};
}

View SystemSettingsGuideView::body() const {
    // `strong` keeps the guide, and with it the texts referred to below, alive until the body is
    // built.
    auto strong = guide.lock();
    if (!strong) return EmptyView();
    const SystemSettingsGuide::Texts& texts = observe(strong->texts());
    bool granted = texts.granted;
    // The gesture handlers run after this call has returned, so they capture a copy of the view,
    // not `this`.
    auto self = *this;
    View icon =
        ImageView(
            Image::appIcon(platform::Desktop::current().bundleIdentifier().value_or(""), Size{44, 44}).withResizable())
            .frame(44, 44)
            .gesture(DragGesture()
                         .onChanged([self](const DragValue&) {
                             // Changes keep coming while the pointer moves; the flag lets only the
                             // first one begin a drag, until the gesture's end clears it.
                             if (*self.dragging) return;
                             self.dragging.set(true);
                             platform::Desktop::current().beginDrag(applicationDragItems());
                         })
                         .onEnded([self](const DragValue&) { self.dragging.set(false); }))
            .accessibilityLabel(texts.appName + ", drag into the list")
            .help("Drag into the list");
    // The width is fixed so that the change from a 15-point arrow to a 22-point check does not
    // shift the texts.
    View symbol = ImageView(Image::systemName(granted ? "checkmark.circle.fill" : "arrow.up"))
                      .font(Font::system(granted ? 22 : 15, Font::Weight::semibold))
                      .foregroundStyle(granted ? SystemColors::green() : House::accent())
                      .contentTransition(ContentTransition::symbolReplace())
                      .frame(26, std::nullopt);
    Shape capsule = Capsule();
    // The capsule gets its fixed size first, then an unbounded frame centres it in the panel. That
    // yields the 24-point margin `panelFrame` reckons with, and room for the blurred shadow, whose
    // background comes second and so lies behind the glass.
    return HStack(VerticalAlignment::center, 12,
                  {
                      icon,
                      // Each pair of texts is a view of its own, laid out in
                      // its own room, so the cross-fade never lays the
                      // outgoing pair out anew over the incoming one.
                      ZStack(Alignment::leading(), {VStack(HorizontalAlignment::leading, 2,
                                                           {
                                                               Text(granted ? texts.grantedTitle : texts.title)
                                                                   .font(Font::system(13, Font::Weight::semibold)),
                                                               Text(granted ? texts.grantedDetail : texts.detail)
                                                                   .font(Font::system(11))
                                                                   .foregroundStyle(House::inkSecondary()),
                                                           })
                                                        .id(granted ? "granted" : "asking")
                                                        .transition(Transition::opacity())}),
                      Spacer(8),
                      symbol,
                  })
        .padding(EdgeInsets{.top = 0, .leading = 12, .bottom = 0, .trailing = 18})
        .frame(SystemSettingsGuide::capsuleSize.width, SystemSettingsGuide::capsuleSize.height)
        .background(HouseGlass{capsule, false})
        .background(fill(capsule, Color::black().opacity(0.25)).blur(10).offset(0, 3).opacity(0.6))
        .frame(Frame()
                   .maxWidth(std::numeric_limits<double>::infinity())
                   .maxHeight(std::numeric_limits<double>::infinity()))
        .foregroundStyle(House::ink())
        .animation(PellucorMotion::standard(), granted);
}

}  // namespace pellucor
