/*
 * Builds the About list from one table of rows. rows() works out the texts from the updater's
 * present state, and body() turns each row into a view whose click sets the topic on the router.
 * body() observes the router and two of the updater's values, so a new choice, a found update or a
 * finished check redraws the column with fresh texts.
 */
#include "app/settings/view/about_column.h"

#include "app/components/mosaq_column_row.h"
#include "app/components/mosaq_setting_row.h"
#include "app/settings/mosaq_page_frames.h"
#include "app/settings/view/about_inspector.h"
#include "app/settings/view/mosaq_settings_view.h"
#include "kit/ui/house.h"
#include "platform/ui/state.h"

namespace pellucor {

using namespace platform::ui;

namespace {

// Built on first use and kept until the program ends, so the returned reference stays valid.
const Color& appSquare() {
    static const Color colour = House::dynamic(Color::sRGB(0.11, 0.11, 0.11), Color::sRGB(0.3, 0.3, 0.3));
    return colour;
}

}  // namespace

// The version serves two rows: the product itself, and the updates row whenever the updater isn't
// configured and so has no status to report. The tints are borrowed from general topics, so
// changing one there changes it here too.
std::vector<AboutColumn::Row> AboutColumn::rows(const MosaqUpdater& updater) {
    const std::string version = "Version " + MosaqSettingsView::appVersion();
    using Topic = MosaqAboutTopic;
    // Each row reads as its page's title.
    auto title = [](Topic topic) { return std::string(AboutInspector::title(topic)); };
    return {
        {Topic::app, "info.circle.fill", appSquare(), title(Topic::app), version},
        {Topic::updates, "arrow.down.circle.fill", topicTint(MosaqGeneralTopic::repeats), title(Topic::updates),
         MosaqUpdater::isConfigured() ? updater.statusText() : version},
        {Topic::privacy, "lock.shield.fill", topicTint(MosaqGeneralTopic::startup), title(Topic::privacy),
         "Nothing is collected"},
        {Topic::software, "heart.text.square.fill", topicTint(MosaqGeneralTopic::todo), title(Topic::software),
         "Licenses, with thanks"},
        {Topic::family, "square.stack.3d.up.fill", topicTint(MosaqGeneralTopic::access), title(Topic::family),
         "Vesk, Talmir and Kestrin"},
    };
}

View AboutColumn::body() const {
    const MosaqSettingsRouter& state = observe(*router);
    // A null updater stands for the shared one; a caller can set its own instead.
    MosaqUpdater& shown = updater ? *updater : MosaqUpdater::shared();
    // The results aren't used here. rows() reads the updater without observing it, so these two
    // lines are what ties its subtitles to later changes.
    observe(shown.pendingVersion);
    observe(shown.lastChecked);

    std::vector<View> columnRows;
    // The row closures hold the router weakly, so they don't keep it alive, and a click after it
    // is gone does nothing.
    std::weak_ptr<MosaqSettingsRouter> weak = router;
    // The rows live in a temporary that ends with this loop, so the closure copies the topic
    // instead of keeping a reference to the row.
    for (const Row& row : rows(shown)) {
        columnRows.push_back(MosaqColumnRow{.symbol = row.symbol,
                                            .color = row.color,
                                            .title = row.title,
                                            .subtitle = row.subtitle,
                                            .selected = state.aboutTopic() == row.topic,
                                            .choose = [weak, topic = row.topic] {
                                                if (auto owner = weak.lock()) owner->setAboutTopic(topic);
                                            }});
    }
    return MosaqColumnPage{.title = "About",
                           .subtitle = "Version " + MosaqSettingsView::appVersion(),
                           .content = {VStack(HorizontalAlignment::center, 8, {MosaqRowModule{std::move(columnRows)}})
                                           .padding(EdgeInsets{.top = 14})},
                           .router = router};
}

}  // namespace pellucor
