/*
 * Builds the settings page for macOS's own edge tiling as one view, evaluated again whenever the
 * observed controller state or preferences change. The body reads the held flag from the state and
 * the handover choice from the preferences, loads the saved values only while tiling is held, and
 * turns each table entry into a row through settingStatus. The switch writes straight to the
 * preferences. When the page appears, refreshShown makes the controller read macOS again, and the
 * state it publishes brings the new values back into the body.
 */
#include "app/settings/general/mac_tiling_page.h"

#include "app/components/mosaq_pill_style.h"
#include "app/components/mosaq_setting_row.h"
#include "app/menubar/preference_changes.h"
#include "app/settings/mosaq_page_frames.h"
#include "app/settings/mosaq_settings_topics.h"
#include "app/settings/pages/page_support.h"
#include "kit/ui/house.h"
#include "platform/ui/state.h"

namespace pellucor {

using namespace platform::ui;

// The table is a function-local static, so the returned reference stays valid for the life of the
// program. Each key serves twice in body: to look up the value and as the row's id.
const std::array<MacTilingPage::Setting, 3>& MacTilingPage::settings() {
    static const std::array<Setting, 3> rows{{
        {MacTilingKey::edgeDrag, "rectangle.lefthalf.inset.filled", "Drag windows to the left or right edge"},
        {MacTilingKey::topEdgeDrag, "rectangle.tophalf.inset.filled", "Drag windows to the top edge"},
        {MacTilingKey::optionAccelerator, "option", "Hold Option while dragging"},
    }};
    return rows;
}

// Held is tested first and wins over macTilingOn: with both flags true the subtitle is "Off while
// snap areas are on".
std::string MacTilingPage::status(const MosaqState& state) {
    if (state.macTilingHeld) return "Off while snap areas are on";
    if (state.macTilingOn) return "On: it tiles windows too";
    return "Off";
}

std::string MacTilingPage::settingStatus(MacTilingKey key, bool held, MacTilingStore& store,
                                         const std::optional<MacTilingSaved>& saved) {
    // A setting with no stored value counts as on, so only an explicit false reads "Off".
    if (!held) return store.value(key).value_or(true) ? "On" : "Off";
    // While held, the live value says nothing about the user's choice, so the answer comes from
    // the saved copy. Only a saved off gives "Yours: off"; a missing copy, a missing key or
    // another saved value gives "on". With only edgeDrag saved as off, its row ends in "off" and
    // topEdgeDrag's in "on".
    bool userHadItOff = false;
    if (saved) {
        auto found = saved->find(key);
        userHadItOff = found != saved->end() && found->second == MacTilingSavedValue::off;
    }
    return std::string("Off for now. Yours: ") + (userHadItOff ? "off" : "on");
}

// The refresh comes last because it publishes: run earlier, it would send out the state from
// before the two reads.
void MacTilingPage::refreshShown(MosaqController& controller) {
    controller.system().recheck();
    controller.readMacTiling();
    controller.refresh();
}

View MacTilingPage::body() const {
    auto owner = pageController(controller);
    // A raw pointer that the binding's closures also capture, so the preferences must outlive the
    // view made here.
    MosaqPreferences* shown = &pagePreferences(preferences, *owner);
    const MosaqState& state = observe(owner->state());
    // The preferences are not part of the controller's state, so they need their own subscription;
    // without it, flipping the switch would not evaluate this body again.
    observe(PreferenceChanges{shown});
    const MosaqGeneralTopic topic = MosaqGeneralTopic::macTiling;
    const bool handover = shown->macTilingHandover();

    Binding<bool> allowed([shown] { return shown->macTilingHandover(); },
                          [shown](bool value) { shown->setMacTilingHandover(value); });
    std::vector<View> content{
        MosaqPageHead{.symbol = std::string(topicSymbol(topic)),
                      .color = topicTint(topic),
                      .title = "Hand edge tiling to Pellucor Mosaq",
                      .detail = "macOS tiles a window you drag to a screen’s edge too, which fights snap areas. "
                                "Pellucor Mosaq can turn that "
                                "off while snap areas are on, and put it back when you quit.",
                      .control = MosaqSwitch{.title = "Hand edge tiling to Pellucor Mosaq", .isOn = allowed}}};

    MosaqMacTiling& handedOver = owner->macTiling();
    // Loaded once for the three rows, and only while held, since settingStatus ignores it
    // otherwise.
    const std::optional<MacTilingSaved> saved =
        state.macTilingHeld ? handedOver.loadSavedMacTiling() : std::optional<MacTilingSaved>();
    for (const Setting& setting : settings())
        content.push_back(View(MosaqSettingRow{.symbol = setting.symbol,
                                               .title = setting.title,
                                               .subtitle = settingStatus(setting.key, state.macTilingHeld,
                                                                         handedOver.store(), saved)})
                              .id(std::string(setting.key.rawValue())));

    auto shownRouter = router ? router : MosaqSettingsRouter::sharedPointer();
    // The button's closure holds the router weakly, so it does not keep it alive; once the router
    // is gone a click does nothing.
    std::weak_ptr<MosaqSettingsRouter> weakRouter = shownRouter;
    // Explains the one combination that could puzzle the user: handover allowed, yet macOS still
    // tiling because snap areas are off. In other cases an empty view takes its place in the list.
    content.push_back(!shown->snapAreasOn() && handover
                          ? View(MosaqSettingRow{.symbol = "info.circle",
                                                 .title = "Snap areas are off",
                                                 .subtitle = "So macOS’s own tiling is on, as you had it",
                                                 .control = Button("Snap Areas…",
                                                                   [weakRouter] {
                                                                       // The list of the section, with no detail open.
                                                                       if (auto target = weakRouter.lock())
                                                                           target->setSection(
                                                                               MosaqSettingsSection::snapAreas);
                                                                   })
                                                                .buttonStyle(mosaqPillStyle())})
                                .transition(Transition::opacity())
                          : EmptyView());
    content.push_back(
        MosaqNote{"Your own settings come back when you quit Pellucor Mosaq or turn snap areas off, and "
                  "if it ever stops by accident. You can also change them in System Settings › Desktop "
                  "& Dock"});

    // Weak for the same reason as the router: the appear handler must not own the controller, and
    // it skips the refresh if the controller is gone.
    std::weak_ptr<MosaqController> weakController = owner;
    return View(MosaqInspectorPage{.title = "macOS tiling",
                                   .subtitle = status(state),
                                   .content = std::move(content),
                                   .router = shownRouter})
        .animation(PellucorMotion::standard(), state.macTilingHeld)
        .animation(PellucorMotion::standard(), handover)
        .onAppear([weakController] {
            if (auto shownBy = weakController.lock()) refreshShown(*shownBy);
        });
}

}  // namespace pellucor
