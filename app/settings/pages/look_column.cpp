/*
 * Builds one row for each Look topic from a small table, with the current setting as its subtitle.
 * Clicking a row writes its topic to the router; the column observes the router and the
 * preferences, so both the highlight and the subtitles are worked out from them at each build.
 */
#include "app/settings/pages/look_column.h"

#include <cmath>

#include "app/components/mosaq_column_row.h"
#include "app/components/mosaq_setting_row.h"
#include "app/menubar/preference_changes.h"
#include "app/settings/mosaq_page_frames.h"
#include "app/settings/pages/settings_page_colours.h"

namespace pellucor {

using namespace platform::ui;

std::string LookColumn::gapText(double gap) {
    // Exactly zero reads "None"; other values lose their fraction, so 8.6 reads "8 pt".
    if (gap == 0) return "None";
    return std::to_string(static_cast<long long>(std::trunc(gap))) + " pt";
}

View LookColumn::body() const {
    observe(*router);
    observe(PreferenceChanges{preferences});
    struct Entry {
        MosaqLookTopic topic;
        const char* symbol;
        const Color& colour;
        const char* title;
        std::string subtitle;
    };
    // The table's order is the order of the rows. It is rebuilt with the view, because the
    // subtitles depend on the preferences.
    const Entry entries[] = {
        {MosaqLookTopic::moves, "wind", SettingsPageColours::rose(), "Moves",
         preferences->animates() ? "Glide into place" : "At once"},
        {MosaqLookTopic::preview, "text.below.photo", SettingsPageColours::violet(), "Preview",
         preferences->showsLabel() ? "Glass, with the place’s name" : "Glass"},
        {MosaqLookTopic::gaps, "square.split.2x1", SettingsPageColours::slate(), "Gaps", gapText(preferences->gap())},
    };
    std::vector<View> rows;
    for (const Entry& entry : entries) {
        // The table is gone once this function returns, so the closure keeps copies of the router
        // pointer and the topic.
        auto owner = router;
        MosaqLookTopic topic = entry.topic;
        MosaqColumnRow row;
        row.symbol = entry.symbol;
        row.color = entry.colour;
        row.title = entry.title;
        row.subtitle = entry.subtitle;
        row.selected = router->lookTopic() == topic;
        row.isOn = true;
        row.choose = [owner, topic] { owner->setLookTopic(topic); };
        rows.push_back(View(row).id(std::string("look:") + std::string(topic.rawValue())));
    }
    return MosaqColumnPage{
        .title = "Look",
        .subtitle = "How windows move and sit",
        .content = {VStack(HorizontalAlignment::center, 8, std::move(rows)).padding(EdgeInsets{.top = 14}),
                    MosaqNote{"Moves follow the same calm spring as everything in Pellucor, and never bounce"}},
        .router = router};
}

}  // namespace pellucor
