#include "app/settings/view/general_pages_stand_in.h"

#include "app/settings/components/mosaq_app_icon.h"
#include "app/settings/components/mosaq_setting_row.h"
#include "app/settings/mosaq_page_frames.h"
#include "app/settings/mosaq_settings_topics.h"

namespace pellucor {

using namespace platform::ui;

namespace {

View standInPage(MosaqGeneralTopic topic, std::string subtitle) {
    return MosaqInspectorPage{std::string(topic.title()),
                              std::move(subtitle),
                              {MosaqNote{"This page comes with the next settings pages"}},
                              EmptyView(),
                              std::nullopt};
}

}  // namespace

View MacTilingPage::body() const {
    observe(controller->state());
    return standInPage(MosaqGeneralTopic::macTiling, "");
}

View AnywherePage::body() const {
    observe(controller->state());
    return standInPage(MosaqGeneralTopic::anywhere, "");
}

std::string TodoPage::summary(const MosaqPreferences& preferences) {
    if (!preferences.todoApp()) return "Not set up";
    if (!preferences.todoOn()) return "Off";
    return MosaqAppIcon::displayName(*preferences.todoApp()) + " on the " +
           std::string(preferences.todoStrip().side.rawValue());
}

View TodoPage::body() const {
    observe(controller->state());
    return standInPage(MosaqGeneralTopic::todo, summary(*preferences));
}

View WelcomeAgainPage::body() const { return standInPage(MosaqGeneralTopic::welcome, ""); }

}  // namespace pellucor
