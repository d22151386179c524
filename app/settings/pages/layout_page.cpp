/*
 * Builds the settings page of one saved layout and carries out what the user asks of it. The page
 * works on its own copy of the layout for display, while actions pass the layout's id to the
 * preferences or the controller, which hold the real one. body observes the controller's state and
 * the preferences, then assembles the name, shortcut and restore rows from them. Renaming is a
 * small state machine over name, renaming and naming, where the order in which the flags are
 * cleared decides whether the typed text is kept. The text helpers turn stored moments and sizes
 * into words, with a plain fallback for values they cannot express.
 */
#include "app/settings/pages/layout_page.h"

#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <cmath>
#include <limits>
#include <memory>

#include "app/components/layout_pictogram.h"
#include "app/components/mosaq_app_icon.h"
#include "app/components/mosaq_pill_style.h"
#include "app/components/mosaq_setting_row.h"
#include "app/components/setting_module.h"
#include "app/menubar/preference_changes.h"
#include "app/settings/mosaq_page_frames.h"
#include "app/settings/pages/layout_scene.h"
#include "app/settings/pages/picture_aspect.h"
#include "app/settings/pages/settings_page_colours.h"
#include "app/settings/pages/shortcut_recorder.h"
#include "app/settings/pages/shortcut_texts.h"
#include "kit/ui/house.h"
#include "kit/ui/house_environment.h"
#include "kit/ui/house_glass.h"
#include "layout/unicode_text.h"
#include "platform/desktop/workspace.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/time_zone_factory.h"
#include "platform/foundation/utf8.h"
#include "platform/ui/text_field_style.h"

namespace pellucor {

using namespace platform::ui;

namespace {

// ICU counts milliseconds since 1970.
UDate icuDate(double secondsSinceReferenceDate) {
    // Moves from the platform's reference date, the start of 2001, to 1970 and from seconds to
    // milliseconds: 0 becomes 978,307,200 seconds and then 978,307,200,000.
    return platform::Date(secondsSinceReferenceDate).unixTime() * 1000.0;
}

// toUTF8String appends to its argument, so the string has to start empty.
std::string utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// The era, year and day of the year a moment falls on in the calendar.
struct CalendarDay {
    // The day number alone repeats yearly, and in calendars such as the Japanese one the year
    // number restarts with a new era, so equality needs the three together.
    int era = 0, year = 0, day = 0;
    friend bool operator==(const CalendarDay&, const CalendarDay&) = default;
};

// Sets the calendar's time before reading it, so one calendar can serve several calls in a row
// whatever the last call left in it.
CalendarDay dayOf(icu::Calendar& calendar, UDate moment, int daysLater = 0) {
    UErrorCode status = U_ZERO_ERROR;
    calendar.setTime(moment, status);
    // Steps by calendar days instead of subtracting 24 hours, so a day of 23 or 25 hours at a
    // clock change still counts as one. From 1 January, -1 gives the last day of the year before.
    if (daysLater) calendar.add(UCAL_DATE, daysLater, status);
    // ICU calls do nothing once status holds a failure, so the single check below covers the whole
    // sequence.
    CalendarDay day{calendar.get(UCAL_ERA, status), calendar.get(UCAL_YEAR, status),
                    calendar.get(UCAL_DAY_OF_YEAR, status)};
    // Days of the year count from 1, so the -1 values cannot equal a day that was read
    // successfully.
    return U_SUCCESS(status) ? day : CalendarDay{-1, -1, -1};
}

// "W" as a whole number toward zero, or "?" when it has none.
std::string wholeText(double value) {
    // Casting a double outside the range of long long is undefined, so the range is checked first.
    // 2^63 is one past the largest long long and is refused, while -2^63 is the smallest and is
    // let through.
    if (!std::isfinite(value) || std::trunc(value) >= 0x1p63 || std::trunc(value) < -0x1p63) return "?";
    return std::to_string(static_cast<long long>(std::trunc(value)));
}

}  // namespace

// Chooses the wording by calendar day, not by hours passed: a layout saved at 23:50 and looked at
// 20 minutes later reads "Saved yesterday at …".
std::string savedText(const SavedLayout& layout, platform::Date now, const std::string& locale,
                      const std::string& timeZone) {
    // The last second of the year 9999: a later moment (a damaged stored
    // value) has no day to name and would not fit the calendar's types.
    constexpr double latestNamedMoment = 252'423'993'599;
    // Written as negated comparisons so that NaN, for which both comparisons are false, also ends
    // here along with zero and negative moments.
    if (!(layout.savedAt > 0) || !(layout.savedAt <= latestNamedMoment)) return "Saved";
    const icu::Locale where = locale.empty() ? icu::Locale::getDefault() : icu::Locale(locale.c_str());
    const std::unique_ptr<icu::TimeZone> zone = platform::TimeZoneFactory::zoneOrHost(timeZone);
    std::unique_ptr<icu::Calendar> calendar = platform::TimeZoneFactory::calendar(timeZone, where);
    std::unique_ptr<icu::DateFormat> time(icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, where));
    std::unique_ptr<icu::DateFormat> date(icu::DateFormat::createDateInstance(icu::DateFormat::kMedium, where));
    // The ICU factories can come back empty, for instance when locale data is lacking; the bare
    // word still makes a correct label.
    if (!calendar || !time || !date) return "Saved";
    // New formatters use the default time zone. They need the zone the calendar was made for, or
    // the printed time could belong to a different day than the one just compared. setTimeZone
    // copies the zone, so one object serves both.
    time->setTimeZone(*zone);
    date->setTimeZone(*zone);
    const UDate saved = icuDate(layout.savedAt);
    const UDate today = icuDate(now.timeIntervalSinceReferenceDate());
    const CalendarDay savedDay = dayOf(*calendar, saved);
    // format appends to this string and returns it. One of the three returns below runs, so the
    // text is filled once.
    icu::UnicodeString text;
    if (savedDay == dayOf(*calendar, today)) return "Saved today at " + utf8(time->format(saved, text));
    if (savedDay == dayOf(*calendar, today, -1)) return "Saved yesterday at " + utf8(time->format(saved, text));
    // Takes whatever is neither today nor yesterday, including a moment later than today, as after
    // the clock was set back.
    return "Saved " + utf8(date->format(saved, text));
}

// Fractions are dropped, not rounded: a frame of 1280.9 by 800 reads "1280 × 800".
std::string LayoutWindowRow::sizeText(const Rect& frame) {
    return wholeText(frame.width()) + " × " + wholeText(frame.height());
}

View LayoutWindowRow::body() const {
    bool running = false;
    // Matches by bundle identifier alone, so "open" speaks of the app; the saved window itself may
    // be closed while its row still shows a size.
    for (const auto& application : platform::Workspace::shared().runningApplications())
        if (application->bundleIdentifier() == window.bundleID) running = true;
    // A missing title and an empty one are treated alike.
    const std::string title = window.title && !window.title->empty() ? *window.title : "Untitled window";
    // The text column takes the free width and is held to one line, while the size keeps its full
    // width, so a long title is shortened before the size is. The combined accessibility element
    // lets the row be read out as one item.
    return HStack(VerticalAlignment::center, 12,
                  {View(MosaqAppIcon{window.bundleID, 28}).opacity(running ? 1 : 0.5),
                   VStack(HorizontalAlignment::leading, 1,
                          {Text(window.appName)
                               .font(Font::system(13, Font::Weight::semibold))
                               .foregroundStyle(running ? House::ink() : House::inkSecondary()),
                           Text(title).font(Font::system(12)).foregroundStyle(House::inkSecondary())})
                       .lineLimit(1)
                       .frame(Frame().maxWidth(infinity).alignment(Alignment::leading())),
                   Text(running ? sizeText(window.frame) : "Not open")
                       .font(Font::system(12, Font::Weight::medium).monospacedDigit())
                       .foregroundStyle(House::inkSecondary())
                       .fixedSize()})
        .padding(EdgeInsets{.leading = 9, .trailing = 12})
        .frame(std::nullopt, 46)
        .accessibilityElement(AccessibilityChildBehavior::combine);
}

// name is seeded from the member, not the parameter, which has been moved from by then. This
// relies on layout being declared before name, since members are initialised in declaration order.
LayoutPage::LayoutPage(SavedLayout layout, MosaqPreferences* preferences, std::shared_ptr<MosaqController> controller,
                       std::shared_ptr<MosaqSettingsRouter> router)
    : layout(std::move(layout)),
      preferences(preferences),
      controller(std::move(controller)),
      router(std::move(router)),
      name(this->layout.name) {}

// Reached from Return, from loss of focus and from the page disappearing, and one rename can set
// off more than one of these. The first call clears renaming, and later ones return at once.
void LayoutPage::commitRename() const {
    if (!*renaming) return;
    // Must come before naming is cleared: the loss of focus calls this method again, and that call
    // has to find the rename already over.
    renaming.set(false);
    // The field goes, and its focus with it.
    naming.set(false);
    std::string trimmed = trimmedWhitespaceAndNewlines(*name);
    // A name with nothing to see is refused and the field's text goes back to the saved name;
    // otherwise the layout would have an empty label in lists.
    if (showsNothing(trimmed)) {
        name.set(layout.name);
        return;
    }
    // An unchanged name is not sent on. With the name "Desk", typing " Desk " trims to the same
    // text and ends here.
    if (trimmed != layout.name) controller->renameLayout(layout.id, trimmed);
}

// Looks the layout up again instead of using the page's copy, so a shortcut recorded a moment ago
// is described. A layout that is gone reads like one without a shortcut.
std::string LayoutPage::shortcutDetail(const MosaqState& state) const {
    auto found = preferences->layout(layout.id);
    if (!found || !found->shortcut) return "None yet. Record one to bring it back from anywhere.";
    const std::string keys = ShortcutTexts::keys(*found->shortcut);
    if (ShortcutTexts::taken(state, ShortcutTarget::layout(layout.id)))
        return ShortcutTexts::holderName(*preferences, ShortcutTarget::layout(layout.id)) + " is using " + keys + ".";
    return keys + " brings it back from anywhere.";
}

// The selection is cleared first, so that whatever reacts to the deletion does not find the router
// still naming the deleted layout.
void LayoutPage::remove() const {
    router->setLayout(std::nullopt);
    preferences->deleteLayout(layout.id);
}

// Checks permission again at the moment of the click, as the button's disabled state dates from
// the last build. The layout is fetched afresh so that the windows go to the latest saved places,
// and nothing happens if it has been deleted.
void LayoutPage::bringBack() const {
    if (!controller->currentState().mayAct()) return;
    if (auto fresh = preferences->layout(layout.id)) controller->engine().restoreLayout(*fresh, std::nullopt, "asked");
}

View LayoutPage::nameRow() const {
    // The handlers run after this function has returned, so they hold a copy of the page instead
    // of a pointer to it.
    auto self = *this;
    View control;
    if (!*renaming) {
        control = Button("Rename…", [self] {
                      // Starts from the saved name, dropping text left over from an earlier
                      // rename, before the field appears.
                      self.name.set(self.layout.name);
                      self.renaming.set(true);
                  }).buttonStyle(mosaqPillStyle());
    } else {
        // The capsule is the field's surface: the field itself draws no border.
        control = textFieldStylePlain(TextField("Name", name.binding()))
                      .font(Font::system(13))
                      .focused(naming.binding())
                      .onSubmit([self] { self.commitRename(); })
                      .onCancel([self] {
                          // Cancelling puts the old name back and ends the rename before giving up
                          // focus. In the other order the loss of focus would commit the typed
                          // text.
                          self.name.set(self.layout.name);
                          self.renaming.set(false);
                          self.naming.set(false);
                      })
                      .onChange<bool>(*naming,
                                      [self](const bool&, const bool& focused) {
                                          // Clicking elsewhere counts as accepting the name, as
                                          // Return does.
                                          if (!focused) self.commitRename();
                                      })
                      .onAppear([self] { self.naming.set(true); })
                      .padding(Edges::horizontal(), 12)
                      .frame(220, 30)
                      .background(HouseModule{Shape::capsule(RoundedCornerStyle::continuous), false, false, false})
                      .overlay(strokeBorder(Shape::capsule(RoundedCornerStyle::continuous),
                                            House::accent().opacity(0.8), 1.5));
    }
    return View(MosaqSettingRow{.symbol = "character.cursor.ibeam",
                                .title = *renaming ? "Name" : layout.name,
                                .subtitle = *renaming ? std::nullopt
                                                      : std::optional<std::string>("Its name in the menu bar and here"),
                                .control = control})
        .onChange<std::string>(layout.name,
                               [self](const std::string&, const std::string& now) {
                                   // Takes over a name changed elsewhere, but leaves the text
                                   // alone while the user is typing.
                                   if (!*self.renaming) self.name.set(now);
                               })
        .onDisappear([self] { self.commitRename(); });
}

// The laptop symbol needs the layout's display to be among those connected now, since that is
// where the built-in flag is read; otherwise the plain display symbol is used.
View LayoutPage::restoreRow(const MosaqState& state) const {
    bool builtIn = false;
    for (const MosaqDisplay& display : state.displays)
        if (display.uuid == layout.display.id && display.isBuiltIn) builtIn = true;
    auto owner = controller;
    MosaqPreferences* settings = preferences;
    std::string id = layout.id;
    // Reads and writes the preferences by id at the time of use, so the switch shows the stored
    // setting, not the page's copy. A deleted layout reads as off.
    Binding<bool> isOn(
        [settings, id] {
            auto l = settings->layout(id);
            return l && l->restoresOnConnect;
        },
        [settings, id](bool on) { settings->setRestoresOnConnect(id, on); });
    // Isolated so that a display name in a right-to-left script does not reorder the English words
    // around it.
    const std::string display = platform::directionIsolated(layout.display.name);
    return MosaqSettingRow{
        .symbol = builtIn ? "laptopcomputer" : "display",
        .symbolOn = layout.restoresOnConnect,
        .title = "When it’s plugged in",
        .subtitle = (layout.restoresOnConnect ? "Comes back by itself when " : "Nothing moves by itself when ") +
                    display + " is connected",
        .control = MosaqSwitch{.title = "Bring back when " + display + " is plugged in", .isOn = isOn}};
}

View LayoutPage::body() const {
    const MosaqState& state = observe(controller->state());
    observe(PreferenceChanges{preferences});
    bool connected = false;
    for (const MosaqDisplay& display : state.displays)
        if (display.uuid == layout.display.id) connected = true;
    // Governs Bring Back and Save Again, which deal with real windows. Renaming and deleting stay
    // available without it.
    const bool usable = state.mayAct();
    auto self = *this;

    std::vector<View> windows;
    // The position serves as the identity, because two windows of a layout may share both app and
    // title.
    for (std::size_t i = 0; i < layout.windows.size(); ++i)
        windows.push_back(View(LayoutWindowRow{layout.windows[i]}).id("window:" + std::to_string(i)));

    View saveAgain =
        Button(Label("Save Again", "arrow.triangle.2.circlepath"),
               [self] {
                   // Disables the button until the recapture reports back, so a second one cannot
                   // be started from here meanwhile. The callback clears the flag whether or not
                   // it succeeded.
                   self.saving.set(true);
                   self.controller->recaptureLayout(self.layout.id, [self](bool) { self.saving.set(false); });
               })
            .buttonStyle(mosaqPillStyle())
            .help("Saves where this layout’s screen’s windows are now, keeping its name and shortcut")
            .disabled(*saving || !usable);
    // Opens the confirmation and nothing more; the deletion itself hangs on the dialog's
    // destructive button.
    View remove = Button("Delete Layout…", [self] { self.confirmsDelete.set(true); }).buttonStyle(mosaqPillStyle());
    View bringBack = Button("Bring Back", [self] { self.bringBack(); })
                         .buttonStyle(mosaqPillStyle({.prominent = true}))
                         .help("Puts every window of this layout back where it was")
                         .disabled(!usable);

    std::vector<View> content{
        PictureAspect::fitted(LayoutScene{layout}, layoutAspect(layout)),
        nameRow(),
        SettingModule{
            .symbol = "keyboard",
            .title = "Shortcut",
            .detail = shortcutDetail(state),
            .control = View(ShortcutRecorder{ShortcutTarget::layout(layout.id), router, preferences, controller})
                           .padding(EdgeInsets{.leading = 46})},
        restoreRow(state),
        MosaqModuleLabel{.title = "Windows", .note = std::to_string(layout.windows.size()), .top = 6},
        MosaqRowModule{std::move(windows)},
        HStack(VerticalAlignment::center, 8, {saveAgain, Spacer(8), remove}).padding(EdgeInsets{.top = 4}),
        MosaqNote{connected ? "Windows are found again by their app, then their title, then their order"
                            : platform::directionIsolated(layout.display.name) +
                                  " isn’t connected: bringing it back puts its windows on this Mac’s main display, "
                                  "each keeping its share of the screen"},
    };
    // The saved-at text is worked out against the clock at each build, so "today" turns into
    // "yesterday" when the page is next built after midnight.
    return View(MosaqInspectorPage{.title = layout.name,
                                   .subtitle = windowsSummary(layout),
                                   .content = std::move(content),
                                   .trailing = bringBack,
                                   .router = router,
                                   .subtitleEnd = savedText(layout, platform::Clock::current().now())})
        .confirmationDialog("Delete “" + platform::directionIsolated(layout.name) + "”?", confirmsDelete.binding(),
                            {DialogButton{"Delete Layout", ButtonRole::destructive, [self] { self.remove(); }}},
                            "Your windows stay where they are. Only the saved layout goes.")
        .environment(settingTint, std::optional<Color>(SettingsPageColours::amber()))
        .animation(PellucorMotion::standard(), layout);
}

}  // namespace pellucor
