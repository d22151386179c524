#pragma once

// The About section's detail: the page of the chosen About topic. The
// product's page with its mark and version; updates through the updater
// (its button and automatic checks only in a build configured for updates);
// privacy; the open-source notices; and the maker's other applications,
// each opened when installed or its web page otherwise.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/lifecycle/mosaq_updater.h"
#include "app/settings/mosaq_settings_topics.h"
#include "platform/render/window.h"
#include "platform/ui/view.h"

namespace pellucor {

struct AboutInspector {
    MosaqAboutTopic topic;

    // The title the topic's page shows.
    static std::string_view title(MosaqAboutTopic topic);

    platform::ui::View body() const;
};

struct AboutPage {
    static constexpr const char* blurb =
        "Your windows, where you send them: a shortcut or a drag to an edge, and a window glides to a half, a "
        "third, a corner or the whole screen";

    platform::ui::View body() const;
};

struct UpdatesPage {
    MosaqUpdater* updater = nullptr;

    // The head's title and detail as the updater stands now.
    static std::string title(const MosaqUpdater& updater);
    static std::string detail(const MosaqUpdater& updater);
    // Asks the framework for a check with its own windows; nothing while
    // the updater has not started.
    static void checkNow(MosaqUpdater& updater);

    platform::ui::View body() const;
};

struct PrivacyPage {
    platform::ui::View body() const;
};

struct SoftwarePage {
    // The notices as a sheet on `window`; nothing without a window.
    static void viewLicenses(platform::render::Window* window);

    platform::ui::View body() const;
};

struct FamilyPage {
    struct Entry {
        std::string name;
        std::string bundleID;
        std::string page;
        std::string detail;
    };
    static const std::vector<Entry>& entries();
    // The entry's button: opens the installed application, else its web page.
    static void openEntry(const Entry& entry);

    platform::ui::View body() const;
};

}  // namespace pellucor
