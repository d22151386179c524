#pragma once

// The About section's list column: the product with its version, updates,
// privacy, the open-source notices and the maker's other applications.
// Choosing a row opens its page through the router.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/lifecycle/mosaq_updater.h"
#include "app/settings/mosaq_settings_router.h"
#include "app/settings/mosaq_settings_topics.h"
#include "platform/ui/view.h"

namespace pellucor {

struct AboutColumn {
    std::shared_ptr<MosaqSettingsRouter> router;
    MosaqUpdater* updater = nullptr;

    struct Row {
        MosaqAboutTopic topic;
        std::string symbol;
        platform::ui::Color color;
        std::string title;
        std::string subtitle;
    };
    // In column order, with the subtitles as they read now.
    static std::vector<Row> rows(const MosaqUpdater& updater);

    platform::ui::View body() const;
};

}  // namespace pellucor
