/*
 * Builds the General list column and the page of one General topic. The column makes a row for
 * each topic, marks the one equal to the router's general topic, and a row's action writes its
 * topic back to the router. The page reads nothing but its own topic, so showing another one takes
 * a new GeneralInspector.
 */
#include "app/settings/view/general_section_stand_in.h"

#include <vector>

#include "app/settings/components/mosaq_column_row.h"
#include "app/settings/components/mosaq_setting_row.h"
#include "app/settings/mosaq_page_frames.h"
#include "kit/ui/house_environment.h"
#include "platform/ui/state.h"

namespace pellucor {

using namespace platform::ui;

View GeneralColumn::body() const {
    const MosaqSettingsRouter& state = observe(*router);
    std::vector<View> rows;
    // The actions hold the router weakly: the rows don't keep it alive, and an action that runs
    // after it is gone does nothing.
    std::weak_ptr<MosaqSettingsRouter> weak = router;
    for (MosaqGeneralTopic topic : MosaqGeneralTopic::allCases()) {
        rows.push_back(MosaqColumnRow{std::string(topic.symbol()), topic.tint(), std::string(topic.title()),
                                      std::nullopt, state.generalTopic() == topic, true,
                                      [weak, topic] {
                                          if (auto owner = weak.lock()) owner->setGeneralTopic(topic);
                                      },
                                      EmptyView()});
    }
    return MosaqColumnPage{"General",
                           "Pellucor Mosaq and your Mac",
                           {View(MosaqRowModule{std::move(rows)}).padding(EdgeInsets{.top = 14})},
                           router};
}

View GeneralInspector::body() const {
    std::string title(topic.title());
    return View(MosaqInspectorPage{title,
                                   "General",
                                   {MosaqPageHead{std::string(topic.symbol()), topic.tint(), title,
                                                  "This page comes in a later version", EmptyView()}},
                                   EmptyView(),
                                   std::nullopt})
        .environment(settingTint, std::optional<Color>(topic.tint()));
}

}  // namespace pellucor
