/*
 * Turns a topic into its settings page through a table of small factory functions, indexed by the
 * topic's ordinal. Each factory passes on the controller it is given, except the last, whose page
 * needs none. The body then adds the tint and an identity to whichever page came back.
 */
#include "app/settings/general/general_inspector.h"

#include <array>

#include "app/lifecycle/mosaq_relaunch.h"
#include "app/settings/general/accessibility_page.h"
#include "app/settings/general/anywhere_page.h"
#include "app/settings/general/mac_tiling_page.h"
#include "app/settings/general/menu_bar_icon_page.h"
#include "app/settings/general/mosaq_power_page.h"
#include "app/settings/general/repeats_page.h"
#include "app/settings/general/stage_manager_page.h"
#include "app/settings/general/startup_page.h"
#include "app/settings/general/todo_page.h"
#include "app/settings/general/welcome_again_page.h"
#include "app/settings/mosaq_settings_router.h"
#include "kit/ui/house_environment.h"

namespace pellucor {

using namespace platform::ui;
using Controller = std::shared_ptr<MosaqController>;

namespace {

using PageMaker = View (*)(const Controller&);

// In topic order.
constexpr std::array<PageMaker, MosaqGeneralTopic::rawValues.size()> pages{
    [](const Controller& c) -> View {
        return MosaqPowerPage{c, MosaqSettingsRouter::sharedPointer()};
    },
    [](const Controller& c) -> View {
        return AccessibilityPage{c, MosaqRelaunch::sharedPointer()};
    },
    [](const Controller& c) -> View { return StageManagerPage{c}; },
    [](const Controller& c) -> View {
        // The preferences are passed as a plain pointer obtained from the same controller that the
        // page receives, so both refer to one set of settings.
        return MacTilingPage{c, &c->preferences()};
    },
    [](const Controller& c) -> View {
        return RepeatsPage{c, &c->preferences()};
    },
    [](const Controller& c) -> View {
        return AnywherePage{c, &c->preferences()};
    },
    [](const Controller& c) -> View {
        return TodoPage{c, &c->preferences()};
    },
    [](const Controller& c) -> View { return StartupPage{c}; },
    [](const Controller& c) -> View { return MenuBarIconPage{c}; },
    [](const Controller&) -> View { return WelcomeAgainPage{}; },
};

}  // namespace

// The table's order must follow the topic ordinals, or a topic opens another's page. The id is the
// topic's raw value, so changing topic gives the page a new identity and does not pass for an
// update of the previous one.
View GeneralInspector::body() const {
    return pages[topic.ordinal()](controller)
        .environment(settingTint, std::optional<Color>(topicTint(topic)))
        .id(std::string(topic.rawValue()));
}

}  // namespace pellucor
