/*
 * Draws a list of topics in grouped modules, each row with a short status text. The body observes
 * the router, the controller's state, the preferences and the user defaults, then gathers the
 * current values into one Summaries that every row reads. A table indexed by topic ordinal turns
 * those values into text, while a separate list decides grouping and display order. Choosing a row
 * only sets the router's topic, and the redraw that follows moves the selection.
 */
#include "app/settings/general/general_column.h"

#include <array>
#include <vector>

#include "app/components/mosaq_column_row.h"
#include "app/components/mosaq_setting_row.h"
#include "app/menubar/preference_changes.h"
#include "app/settings/general/notification_source.h"
#include "app/settings/general/todo_page.h"
#include "app/settings/mosaq_page_frames.h"
#include "kit/menubar/menu_bar_icon.h"
#include "platform/foundation/user_defaults.h"

namespace pellucor {

using namespace platform::ui;
using platform::LoginItemStatus;
using Topic = MosaqGeneralTopic;

namespace {

using Summary = std::string (*)(const GeneralColumn::Summaries&);

// In topic order.
constexpr std::array<Summary, Topic::rawValues.size()> summaries{
    [](const GeneralColumn::Summaries& from) { return from.state.statusText(); },
    [](const GeneralColumn::Summaries& from) -> std::string {
        // Each entry is found by position alone, so a new topic needs its entry at the same place
        // here. The array's size comes from the topic list: too many entries fail to compile, but
        // too few leave null function pointers at the end, and calling one is undefined.
        return from.state.hasAccessibility ? "Allowed" : "Not allowed yet";
    },
    [](const GeneralColumn::Summaries& from) -> std::string {
        return from.state.stageManagerOn ? "On: windows leave room for its strip" : "Off";
    },
    [](const GeneralColumn::Summaries& from) -> std::string {
        // Tested first because it overrides the other flag: with both held and on set, the row
        // says "Off while snap areas are on".
        if (from.state.macTilingHeld) return "Off while snap areas are on";
        return from.state.macTilingOn ? "On: macOS arranges windows as well" : "Off";
    },
    [](const GeneralColumn::Summaries& from) { return std::string(from.preferences.repeatMode().title()); },
    [](const GeneralColumn::Summaries& from) -> std::string {
        const AnywhereSettings& anywhere = from.preferences.anywhere();
        return anywhere.isOn ? "Hold " + anywhere.modifiers.glyphs() + " and drag" : "Off";
    },
    [](const GeneralColumn::Summaries& from) { return TodoPage::summary(from.preferences); },
    [](const GeneralColumn::Summaries& from) -> std::string {
        // There is no default, so a compiler that checks enum switches can point out a status
        // added later. Not registered and not found both leave the switch and read "Off".
        switch (from.loginStatus) {
            case LoginItemStatus::enabled:
                return "On";
            case LoginItemStatus::requiresApproval:
                return "Waiting for your approval";
            case LoginItemStatus::notRegistered:
            case LoginItemStatus::notFound:
                break;
        }
        return "Off";
    },
    [](const GeneralColumn::Summaries& from) -> std::string { return from.showsIcon ? "In the menu bar" : "Hidden"; },
    [](const GeneralColumn::Summaries&) -> std::string { return "Show it again"; },
};

// Built on the first call and kept for the life of the program. Its 1 + 3 + 3 + 3 topics match the
// ten summaries above; a topic left out here would have a summary but no row, and one listed twice
// would give two rows with the same id.
const std::vector<std::vector<Topic>>& modules() {
    static const std::vector<std::vector<Topic>> groups{
        {Topic::mosaq},
        {Topic::access, Topic::stageManager, Topic::macTiling},
        {Topic::repeats, Topic::anywhere, Topic::todo},
        {Topic::startup, Topic::menuBar, Topic::welcome},
    };
    return groups;
}

}  // namespace

// The ordinal is not checked against the table's bounds.
std::string GeneralColumn::subtitle(MosaqGeneralTopic topic, const Summaries& from) {
    return summaries[topic.ordinal()](from);
}

View GeneralColumn::body() const {
    MosaqSettingsRouter& shownRouter = *router;
    observe(shownRouter);
    const MosaqState& state = observe(controller->state());
    MosaqPreferences& shown = preferences ? *preferences : controller->preferences();
    observe(PreferenceChanges{&shown});
    // The icon's visibility comes from a static call and belongs to neither the state nor the
    // preferences object, so changes to the user defaults are observed too.
    observe(NotificationSource{&platform::NotificationCenter::defaultCenter(),
                               std::string(platform::UserDefaults::didChangeNotification)});
    // Holds references to the state and the preferences, so it must not outlive this body; the row
    // closures capture only the router and the topic.
    const Summaries from{state, shown, MenuBarIcon::showsIcon(), loginStatus.value()};

    std::vector<View> stack;
    for (const auto& group : modules()) {
        std::vector<View> rows;
        for (Topic topic : group) {
            // The closure gets its own shared pointer, which keeps the router alive for a click
            // that comes after this body has returned.
            std::shared_ptr<MosaqSettingsRouter> target = router;
            rows.push_back(View(MosaqColumnRow{.symbol = std::string(topicSymbol(topic)),
                                               .color = topicTint(topic),
                                               .title = std::string(topicTitle(topic)),
                                               .subtitle = subtitle(topic, from),
                                               .selected = shownRouter.generalTopic() == topic,
                                               .choose = [target, topic] { target->setGeneralTopic(topic); }})
                               .id(std::string(topic.rawValue())));
        }
        stack.push_back(MosaqRowModule{std::move(rows)});
    }
    View column = MosaqColumnPage{
        .title = "General",
        .subtitle = "Pellucor Mosaq and your Mac",
        .content = {VStack(HorizontalAlignment::center, 8, std::move(stack)).padding(EdgeInsets{.top = 14}),
                    MosaqNote{"Nothing moves by itself: a window goes where you send it, with a "
                              "shortcut, the menu bar or a drag to an edge"}},
        .router = router};
    // Must be called while this body is being evaluated, since it ties its subscriptions to the
    // view storage current at that moment. It refreshes the cached status that the startup row
    // reads.
    return followingLoginStatus(column, loginStatus, *controller);
}

}  // namespace pellucor
