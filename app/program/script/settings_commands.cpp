// The settings window: open it on a place, step back and forward through
// its history, and search its sidebar.

#include <optional>
#include <string>

#include "app/core/mosaq_controller.h"
#include "app/program/script/script_command.h"
#include "app/program/script/script_session.h"
#include "app/settings/pages/app_inspector.h"
#include "app/settings/pages/layout_inspector.h"
#include "app/settings/pages/look_inspector.h"
#include "app/settings/pages/snap_area_inspector.h"
#include "app/settings/settings_search.h"
#include "app/settings/settings_window_controller.h"
#include "app/settings/view/about_inspector.h"
#include "platform/desktop/application.h"

namespace pellucor {

namespace {

using Arguments = ScriptCommand::Arguments;
using Outcome = ScriptCommand::Outcome;

// Shows `section` and chooses the entry `choose` gives; false (nothing
// shown) when it gives none.
template <typename Entry>
bool showEntry(SettingsWindowController& controller, MosaqSettingsSection section, std::optional<Entry> entry,
               void (MosaqSettingsRouter::*choose)(Entry)) {
    // Tested before anything is shown, so a place id that names no entry leaves the window and its
    // router as they were.
    if (!entry) return false;
    controller.show(section);
    (controller.router().*choose)(std::move(*entry));
    return true;
}

// Reads the part after "snapAreas/": "portrait-left" splits at its first dash into the orientation
// "portrait" and the edge "left". Both halves must be known raw values, and the empty result
// otherwise makes `showEntry` report false.
std::optional<MosaqSnapTopic> snapTopic(const std::string& id) {
    // The one topic that is not an area. It has no dash, so it has to be recognised before the
    // split.
    if (id == "snapping") return MosaqSnapTopic::snapping();
    const auto dash = id.find('-');
    if (dash == std::string::npos) return std::nullopt;
    auto orientation = ScreenOrientation::fromRawValue(id.substr(0, dash));
    auto edge = SnapDirectional::fromRawValue(id.substr(dash + 1));
    if (!orientation || !edge) return std::nullopt;
    return MosaqSnapTopic::area(*orientation, *edge);
}

// Applies a place id as the router builds them ("list/about",
// "general/access", "snapAreas/portrait-left", "apps/", …); false when the
// text names no place.
bool choosePlace(SettingsWindowController& controller, const std::string& id) {
    using Router = MosaqSettingsRouter;
    // Only the first slash divides the id, so "general/access" gives "general" and "access", and
    // any later slash stays part of the entry. "apps/" is valid and gives an empty entry.
    const auto slash = id.find('/');
    if (slash == std::string::npos) return false;
    const std::string head = id.substr(0, slash);
    const std::string entry = id.substr(slash + 1);
    const std::optional<std::string> optionalEntry = entry.empty() ? std::nullopt : std::optional(entry);
    // "list/about" shows the section and chooses no entry in it. Here the section's name is what
    // follows the slash, while in the other ids it is what comes before.
    if (head == "list") {
        const auto section = MosaqSettingsSection::fromRawValue(entry);
        if (section) controller.show(*section);
        return section.has_value();
    }
    const auto section = MosaqSettingsSection::fromRawValue(head);
    if (!section) return false;
    // Each case turns the entry into its section's own type. The conversions that can fail give an
    // empty optional, which `showEntry` turns into false.
    switch (section->value()) {
        case MosaqSettingsSection::general:
            return showEntry(controller, *section, MosaqGeneralTopic::fromRawValue(entry), &Router::setGeneralTopic);
        case MosaqSettingsSection::shortcuts:
            return showEntry(controller, *section, ShortcutTarget::fromRawValue(entry), &Router::setShortcut);
        case MosaqSettingsSection::snapAreas:
            return showEntry(controller, *section, snapTopic(entry), &Router::setSnapTopic);
        case MosaqSettingsSection::layouts:
            // Two optionals, one in the other. The outer one always holds a value, so `showEntry`
            // never refuses it; the inner one is empty for "layouts/" and is passed to the router
            // that way. The entry's text is not checked against the known layouts here, and the
            // same goes for apps below.
            return showEntry(controller, *section, std::make_optional(optionalEntry), &Router::setLayout);
        case MosaqSettingsSection::apps:
            return showEntry(controller, *section, std::make_optional(optionalEntry), &Router::setApp);
        case MosaqSettingsSection::look:
            return showEntry(controller, *section, MosaqLookTopic::fromRawValue(entry), &Router::setLookTopic);
        case MosaqSettingsSection::about:
            return showEntry(controller, *section, MosaqAboutTopic::fromRawValue(entry), &Router::setAboutTopic);
    }
    return false;
}

// The place's title: the section's, or "Section › entry" on a detail page,
// the entry as its page titles it.
std::string placeTitle(const MosaqSettingsRouter& router, const MosaqPreferences& preferences) {
    std::string title(sectionTitle(router.section()));
    // On a section's list page no entry is open, so the section's title is the whole answer.
    if (!router.isOpen()) return title;
    std::string entry;
    switch (router.section().value()) {
        case MosaqSettingsSection::general:
            entry = topicTitle(router.generalTopic());
            break;
        case MosaqSettingsSection::shortcuts:
            entry = router.shortcut().title();
            break;
        case MosaqSettingsSection::snapAreas:
            entry = SnapAreaInspector::title(router.snapTopic());
            break;
        case MosaqSettingsSection::layouts:
            // Layouts and apps take their titles with the help of the preferences, which is why
            // this function needs them.
            entry = LayoutInspector::title(preferences, router.layout());
            break;
        case MosaqSettingsSection::apps:
            entry = AppInspector::title(preferences, router.app());
            break;
        case MosaqSettingsSection::look:
            entry = LookInspector::title(router.lookTopic());
            break;
        case MosaqSettingsSection::about:
            entry = AboutInspector::title(router.aboutTopic());
            break;
    }
    return title + " \u203A " + entry;
}

// The common ending of the commands here, except `search`. A line ends like "(general/access),
// back; window open, regular with the main menu", where "back" and "forward" appear only when the
// history has somewhere to go.
void printPlace(ScriptSession& session) {
    // Work that the command before this set going has to run first, or the line would describe the
    // state before it.
    session.flush();
    const auto& router = MosaqSettingsRouter::shared();
    const auto& application = platform::Application::shared();
    // The window counts as open as long as the controller has one.
    const bool open = SettingsWindowController::shared().window() != nullptr;
    session.print("settings: " + placeTitle(router, session.controller().preferences()) + " (" + router.placeID() +
                  ")" + (router.canGoBack() ? ", back" : "") + (router.canGoForward() ? ", forward" : "") +
                  "; window " + (open ? "open" : "closed") + ", " +
                  (application.activationPolicy() == platform::ActivationPolicy::regular ? "regular" : "accessory") +
                  (application.mainMenu() ? " with the main menu" : ""));
}

Outcome open(ScriptSession& session, const Arguments& arguments) {
    // Reading the first word without a check relies on the table's minimum of one argument.
    if (arguments[0] != "settings") return ScriptCommand::wrongUsage();
    auto& controller = SettingsWindowController::shared();
    if (arguments.size() == 1) {
        // Without a place no section is given, so the controller is not told where to go.
        controller.show();
    } else if (!choosePlace(controller, arguments[1])) {
        // Returns before `printPlace`, so a place that is not known prints the error and no
        // settings line.
        return platform::fail("no settings place '" + arguments[1] + "' (as list/general or general/access)");
    }
    printPlace(session);
    return {};
}

// Changes nothing itself, though `printPlace` still flushes the session.
Outcome settings(ScriptSession& session, const Arguments&) {
    printPlace(session);
    return {};
}

// The place is printed whether or not there was anything to go back to, so the script's output
// shows where the router ended up.
Outcome back(ScriptSession& session, const Arguments&) {
    MosaqSettingsRouter::shared().goBack();
    printPlace(session);
    return {};
}

Outcome forward(ScriptSession& session, const Arguments&) {
    MosaqSettingsRouter::shared().goForward();
    printPlace(session);
    return {};
}

Outcome search(ScriptSession& session, const Arguments& arguments) {
    auto& router = MosaqSettingsRouter::shared();
    // The words are joined by single spaces, and no words give an empty text, which clears the
    // search. A quoted word keeps the spaces inside it.
    router.setSearch(joinedArguments(arguments));
    // Lets work caused by the new text finish before the sections are read from the router.
    session.flush();
    const auto shown = SettingsSearch::shownSections(router);
    // Finding nothing is still a success: the script gets a line that says so and no error.
    if (shown.empty()) {
        // Printed escaped, so any control the text holds shows as itself.
        session.print("search: " + SettingsSearch::noMatchLine(router.search(), false));
        return {};
    }
    std::string listed;
    for (MosaqSettingsSection section : shown)
        listed += (listed.empty() ? "" : ", ") + std::string(sectionTitle(section));
    session.print("search: " + listed);
    return {};
}

// The handlers trust these counts: `open` reads its first argument unchecked, so its minimum must
// stay at least 1. `search` admits any number, since its text may be several words or none.
const ScriptCommand commands[] = {
    {"open", "settings [PLACE]", ArgumentCount::between(1, 2), open,
     "open the settings window, on a place such as list/about or general/access"},
    {"settings", "", ArgumentCount::none, settings,
     "print the settings window's place, its history and whether it is open"},
    {"back", "", ArgumentCount::none, back, "go one place back in the settings window"},
    {"forward", "", ArgumentCount::none, forward, "go one place forward in the settings window"},
    {"search", "[TEXT]", ArgumentCount::atLeast(0), search,
     "type TEXT into the settings sidebar's search (nothing: clear it)"},
};

}  // namespace

// A view of the table above, which is filled during static initialisation, so it must not be
// called from another file's static initialiser.
std::span<const ScriptCommand> settingsCommands() { return commands; }

}  // namespace pellucor
