#pragma once

// The two frames every settings page stands in, and what they share: the
// detail bar (back and forward through the router's history, the title and
// subtitle, a trailing slot); the column page (the bar over a scrolling
// list); the inspector page (the bar, an optional fixed bar under it, and a
// scrolling stack of modules whose labels and notes know its spacing); and
// the page head, the card that opens a detail page.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/settings/mosaq_settings_router.h"
#include "platform/ui/view.h"

namespace pellucor {

struct MosaqDetailBar {
    std::string title;
    std::optional<std::string> subtitle;
    platform::ui::View trailing;
    // Always the shared router outside tests.
    std::shared_ptr<MosaqSettingsRouter> router = MosaqSettingsRouter::sharedPointer();
    // Said after the subtitle and never cut: the subtitle gives way first.
    std::string subtitleEnd;

    platform::ui::View body() const;
};

struct MosaqColumnPage {
    std::string title;
    std::string subtitle;
    std::vector<platform::ui::View> content;
    std::shared_ptr<MosaqSettingsRouter> router = MosaqSettingsRouter::sharedPointer();

    platform::ui::View body() const;
};

struct MosaqInspectorPage {
    std::string title;
    std::string subtitle;
    std::vector<platform::ui::View> content;
    platform::ui::View trailing;
    // None when the page has no fixed bar.
    std::optional<platform::ui::View> bar;
    std::shared_ptr<MosaqSettingsRouter> router = MosaqSettingsRouter::sharedPointer();
    // Said after the subtitle and never cut: the subtitle gives way first.
    std::string subtitleEnd;

    static constexpr double moduleSpacing = 10;
    platform::ui::View body() const;
};

struct MosaqPageHead {
    std::string symbol;
    platform::ui::Color color;
    std::string title;
    std::string detail;
    platform::ui::View control;

    platform::ui::View body() const;
};

}  // namespace pellucor
