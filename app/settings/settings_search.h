#pragma once

// The sidebar's search: which sections a search text lists, what Return
// does, and the line shown when nothing matches. Matching picks whole
// sections, never a page inside one.

#include <string>
#include <string_view>
#include <vector>

#include "app/settings/mosaq_settings_router.h"
#include "app/settings/mosaq_settings_section.h"

namespace pellucor {

struct SettingsSearch {
    SettingsSearch() = delete;

    // In sidebar order: every section while the text trimmed of white space
    // and line breaks is empty, otherwise those whose title or one of whose
    // search terms contains it, ignoring case.
    static std::vector<MosaqSettingsSection> shownSections(std::string_view search);
    static std::vector<MosaqSettingsSection> shownSections(const MosaqSettingsRouter& router) {
        return shownSections(router.search());
    }
    // Return in the search field: shows the first listed section's list
    // column; with none listed nothing changes. The text stays as typed.
    static void submit(MosaqSettingsRouter& router);
    // "No page has “…”" with the search text exactly as typed; `isolated`,
    // set apart from the line's direction as the page draws it (a line
    // printed escaped shows the text without).
    static std::string noMatchLine(std::string_view search, bool isolated = true);

    // `term` contains `query`, ignoring case by Unicode case folding.
    static bool contains(std::string_view term, std::string_view query);
};

}  // namespace pellucor
