#include "app/settings/general/todo_page.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/components/mosaq_app_icon.h"
#include "app/components/mosaq_pill_style.h"
#include "app/components/mosaq_segmented.h"
#include "app/components/mosaq_setting_row.h"
#include "app/components/screen_scene.h"
#include "app/components/setting_module.h"
#include "app/menubar/preference_changes.h"
#include "app/settings/mosaq_page_frames.h"
#include "app/settings/mosaq_settings_topics.h"
#include "app/settings/pages/application_panel.h"
#include "app/settings/pages/page_support.h"
#include "app/settings/pages/running_regular_apps.h"
#include "kit/ui/house.h"
#include "kit/ui/house_environment.h"
#include "platform/desktop/screen.h"
#include "platform/foundation/utf8.h"
#include "platform/ui/state.h"

namespace pellucor {

using namespace platform::ui;

namespace {

// The largest finite double prints as 309 digits, so 400 characters hold any finite value with its
// sign and terminator.
std::string wholeNumber(double value) {
    char text[400];
    std::snprintf(text, sizeof text, "%.0f", value);
    return text;
}

// A width that is not a number never came from the page; it reads as the standard strip.
double readableWidth(double width) { return std::isfinite(width) ? width : TodoStrip::standardWidth; }

const MosaqGeneralTopic todoTopic = MosaqGeneralTopic::todo;

}  // namespace

// ---- The application menu

std::vector<MenuItem> TodoAppMenu::menuItems() const {
    auto owner = pageController(controller);
    // A pointer, because the item closures copy it and run after this call has returned. The
    // preferences must therefore outlive the menu.
    MosaqPreferences* chosenBy = &pagePreferences(preferences, *owner);
    std::vector<MenuItem> items;
    std::vector<MenuItem> running;
    for (const RunningRegularApp& app : runningRegularApps()) {
        std::string bundleID = app.bundleID;
        running.push_back(MenuItem::button(app.name, [chosenBy, bundleID] { chosenBy->setTodoApp(bundleID); }));
    }
    if (!running.empty()) items.push_back(MenuItem::section("Open now", std::move(running)));
    // Holds the controller and preferences already settled above, and is copied into the closure,
    // so the panel's choice goes to the same preferences as the other items even when this menu
    // value is gone.
    TodoAppMenu self{owner, chosenBy};
    items.push_back(MenuItem::button("Choose from Applications…", [self] { self.chooseFromApplications(); }));
    if (chosenBy->todoApp()) {
        items.push_back(MenuItem::divider());
        items.push_back(MenuItem::button("None", [chosenBy] { chosenBy->setTodoApp(std::nullopt); }));
    }
    return items;
}

void TodoAppMenu::chooseFromApplications() const {
    auto owner = pageController(controller);
    MosaqPreferences& chosenBy = pagePreferences(preferences, *owner);
    const std::optional<std::string> identifier = ApplicationPanel{panelTitle}.chooseBundleIdentifier();
    if (identifier) chosenBy.setTodoApp(*identifier);
}

View TodoAppMenu::body() const {
    auto owner = pageController(controller);
    MosaqPreferences& shown = pagePreferences(preferences, *owner);
    // Ties the view to the preferences, so that the icon and the button's title follow a choice
    // made in the menu.
    observe(PreferenceChanges{&shown});
    const std::optional<std::string>& app = shown.todoApp();
    View icon = app ? View(MosaqAppIcon{*app, 22}) : EmptyView();
    View menu = Menu(Text(app ? "Change App" : "Choose App"), menuItems())
                    .buttonStyle(mosaqPillStyle({.prominent = !app}))
                    .fixedSize();
    return HStack(VerticalAlignment::center, 8, {icon, menu, Spacer()});
}

// ---- The page's rules

std::string TodoPage::summary(const MosaqPreferences& preferences) {
    // The missing application is tested before the switch, so a mode left on without one still
    // reads "Not set up". The last line also relies on this test when it dereferences the
    // application.
    if (!preferences.todoApp()) return "Not set up";
    if (!preferences.todoOn()) return "Off";
    std::string side(preferences.todoStrip().side.title());
    // tolower accepts only values an unsigned char can hold, or EOF; a plain char may be negative,
    // hence the parameter's type.
    std::transform(side.begin(), side.end(), side.begin(), [](unsigned char c) { return std::tolower(c); });
    // An application's name may be written right to left; isolating it keeps the English words
    // after it in their order.
    return platform::directionIsolated(MosaqAppIcon::displayName(*preferences.todoApp())) + " on the " + side;
}

std::optional<std::string> TodoPage::shortcutText(const MosaqPreferences& preferences, TodoCommand command) {
    const ShortcutTarget target(command);
    const auto& overrides = preferences.shortcutOverrides();
    auto entry = overrides.find(target);
    // An entry counts even when it holds no shortcut: the user removed that one, and it must not
    // come back as the default. Only a command without an entry falls back to its default.
    std::optional<KeyShortcut> shortcut = entry != overrides.end() ? entry->second : target.defaultShortcut();
    if (!shortcut) return std::nullopt;
    return shortcut->modifiers.glyphs() + shortcut->key.name();
}

std::string TodoPage::shortcutHint(const MosaqPreferences& preferences, TodoCommand command) {
    auto text = shortcutText(preferences, command);
    return text ? " (" + *text + ")" : std::string();
}

std::string TodoPage::widthLabel(double width) {
    // Beyond the slider's ends the label shows the nearer end: -5 reads "240 pt" and 5000 reads
    // "900 pt". A width from above 1 up to 240 is not raised, so 100 reads "100 pt".
    width = readableWidth(width);
    // A damaged stored width reads as the end of the slider it lies beyond.
    if (width < 0 || width > sliderUpper) width = width < 0 ? sliderLower : sliderUpper;
    // Exactly 1 is still a fraction and reads "100 %", the same boundary as in widthPoints.
    // Percentages are rounded and points cut off: 0.333 reads "33 %", 400.9 reads "400 pt".
    if (width <= 1) return wholeNumber(std::round(width * 100)) + " %";
    return wholeNumber(std::trunc(width)) + " pt";
}

double TodoPage::widthPoints(double width, double screenWidth) {
    width = readableWidth(width);
    // Points leave before the half-screen limit, which holds for fractions only: on a screen 1440
    // wide, 900 stays 900, while 0.3 gives 432 and 0.8 gives 1152, cut to 720.
    if (width > 1) return width;
    // Written as a negated test so that NaN, infinity, zero and negative widths all take the
    // fallback; the limit of half the screen is then never negative.
    if (!(std::isfinite(screenWidth) && screenWidth > 0)) screenWidth = fallbackScreenWidth;
    // Zero or a negative width is not multiplied, and the next line brings it to 0.
    double points = std::round(width > 0 ? width * screenWidth : width);
    points = std::max(points, 0.0);
    return std::min(points, std::floor(screenWidth / 2));
}

double TodoPage::sliderValue(double width, double screenWidth) {
    // Only the shown position is moved into range: 0.1 of 1440 is 144 points and shows as 240,
    // while the stored 0.1 is not touched here.
    return std::clamp(widthPoints(width, screenWidth), sliderLower, sliderUpper);
}

// Both ends of the slider are multiples of 10, so rounding a value within its range never leaves
// it: 244 stores as 240, 437 as 440, 896 as 900. The results lie far above 1 and so cannot be
// mistaken for a fraction.
double TodoPage::storedWidth(double sliderValue) { return std::round(sliderValue / 10) * 10; }

double TodoPage::firstScreenWidth() {
    const auto screens = platform::Screen::screens();
    // front() must not be called on an empty list, so having no screen is settled first.
    if (screens.empty()) return fallbackScreenWidth;
    return screens.front().visibleFrame.width();
}

void TodoPage::fitNow(MosaqController& controller) {
    if (!controller.currentState().mayAct()) return;
    controller.engine().todoCommand(TodoCommand::reflowTodo);
}

// ---- The page

ScreenScene TodoPage::picture(const std::optional<std::string>& appName, TodoStrip::Side side, double aspect) {
    const bool right = side == TodoStrip::Side::right;
    // The strip is listed first on either side and the rest second, in fractions of the screen.
    // The two widths add up to 1, so they meet without gap or overlap.
    return ScreenScene{right ? std::vector<Rect>{Rect(0.75, 0, 0.25, 1), Rect(0, 0, 0.75, 1)}
                             : std::vector<Rect>{Rect(0, 0, 0.25, 1), Rect(0.25, 0, 0.75, 1)},
                       aspect,
                       appName ? *appName : "Todo app",
                       std::nullopt,
                       std::nullopt,
                       10,
                       14};
}

View TodoPage::widthSlider() const {
    auto owner = pageController(controller);
    MosaqPreferences* changed = &pagePreferences(preferences, *owner);
    const TodoStrip strip = changed->todoStrip();
    // The closure reads the side again when the slider moves, so a side changed since this view
    // was built is not written back. Moving the slider also turns a stored fraction into points
    // for good.
    return PointsSlider{
        .title = "Width",
        .value = sliderValue(strip.width, firstScreenWidth()),
        .lower = sliderLower,
        .upper = sliderUpper,
        .low = "minus",
        .high = "plus",
        .set = [changed](double value) { changed->setTodoStrip(changed->todoStrip().side, storedWidth(value)); }};
}

View TodoPage::body() const {
    auto owner = pageController(controller);
    MosaqPreferences* shown = &pagePreferences(preferences, *owner);
    // Two sources are observed: the state supplies the displays that give the picture its
    // proportions, the preferences supply the application, side, width and switch.
    const MosaqState& state = observe(owner->state());
    observe(PreferenceChanges{shown});

    const std::optional<std::string>& app = shown->todoApp();
    const std::optional<std::string> name =
        app ? std::optional<std::string>(MosaqAppIcon::displayName(*app)) : std::nullopt;
    const std::string appOrPlaceholder = name ? *name : "Todo app";
    const TodoStrip strip = shown->todoStrip();
    const bool on = shown->todoOn();

    View picture = pageScene(TodoPage::picture(name, strip.side, firstDisplayAspect(state.displays)));

    // Reads the preferences at each use and not the copy in `on`, which dates from this build of
    // the page. The switch itself is disabled until an application is chosen.
    Binding<bool> mode([shown] { return shown->todoOn(); }, [shown](bool value) { shown->setTodoOn(value); });
    View head =
        MosaqPageHead{.symbol = std::string(topicSymbol(todoTopic)),
                      .color = topicTint(todoTopic),
                      .title = "Keep an app at the side",
                      .detail = name ? *name +
                                           " stays in a strip at the side of its screen. Every other window snaps in "
                                           "the rest."
                                     : "Choose an app, and it stays in a strip at the side of its screen. Every other "
                                       "window snaps in the rest.",
                      .control = View(MosaqSwitch{.title = "Todo mode", .isOn = mode}).disabled(!app)};

    // The menu receives the controller and preferences settled above, so it changes the same ones
    // the page shows.
    View appModule = SettingModule{.symbol = "app",
                                   .title = "App",
                                   .detail = name ? *name : "None yet",
                                   .control = View(TodoAppMenu{owner, shown}).padding(EdgeInsets{.leading = 46})};

    View sideModule = SettingModule{.symbol = "sidebar.right",
                                    .title = "Side",
                                    .detail = "Where its strip goes.",
                                    .control = MosaqSegmented<TodoStrip::SideCase>{
                                        .selection = strip.side.value(),
                                        .options = {{.value = TodoStrip::SideCase::left, .title = "Left"},
                                                    {.value = TodoStrip::SideCase::right, .title = "Right"}},
                                        .choose = [shown](const TodoStrip::SideCase& side) {
                                            // Side and width are stored in one call, so the
                                            // current width is passed along unchanged; a fraction
                                            // stays a fraction here, unlike after a move of the
                                            // slider.
                                            shown->setTodoStrip(side, shown->todoStrip().width);
                                        }}};

    // The label gives the width in its stored form, the slider its points within range: 0.3 reads
    // "30 %" while the slider stands at 432 on a screen 1440 wide.
    View widthModule = SettingModule{.symbol = "arrow.left.and.right",
                                     .title = "Width",
                                     .detail = "How wide its strip is.",
                                     .value = widthLabel(strip.width),
                                     .control = widthSlider().padding(EdgeInsets{.leading = 46})};

    // The button is disabled while the mode is off; whether the engine may act is tested
    // separately in fitNow, at the moment of the click. The closure keeps its own copy of the
    // controller's handle for that.
    View fitRow = MosaqSettingRow{
        .symbol = "arrow.left.and.right.square",
        .title = "Fit windows around Todo",
        .subtitle = "Puts " + appOrPlaceholder + " back in its strip and moves other windows out of it" +
                    shortcutHint(*shown, TodoCommand::reflowTodo),
        .control = Button("Fit Now", [owner] { fitNow(*owner); }).buttonStyle(mosaqPillStyle()).disabled(!on)};

    const auto toggle = shortcutText(*shown, TodoCommand::toggleTodo);
    View note = MosaqNote{(toggle ? *toggle : "A shortcut") +
                          " turns it on or off once an app is chosen. Change both in Shortcuts"};

    return View(MosaqInspectorPage{.title = "Todo mode",
                                   .subtitle = summary(*shown),
                                   .content = {picture, head, appModule, sideModule, widthModule, fitRow, note}})
        .environment(settingTint, std::optional<Color>(topicTint(todoTopic)))
        .animation(PellucorMotion::standard(), strip)
        .animation(PellucorMotion::standard(), on);
}

}  // namespace pellucor
